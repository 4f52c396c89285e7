// Random sequences of the operations a user can run on a project, each followed by a save and a
// reload: whatever layout an operation leaves, the saved file must reopen as the same project
// (save → load → save gives the same bytes) and the project must hold together.
//
// AMPLIKO_PROPERTY_RUNS sets how many sequences run (default 200); AMPLIKO_PROPERTY_SEED the first
// seed. A failing sequence names its seed and steps, to be kept as a fixed case below.
#include "assembly/NB_ContigEditing.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_EndMerge.h"
#include "commands/NB_ProjectCommands.h"
#include "core/NB_Invariants.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_ProjectXML.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"
#include "undo/NB_UndoManager.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace ampliko;

using testsupport::TTempDir;

namespace {
enum class TStep {
    Load,
    Trim,
    Untrim,
    Assemble,
    AssembleSelected,
    RemoveFromContig,
    Dissolve,
    InsertColumn,
    DeleteColumn,
    EditBase,
    ReverseComplement,
    Join,
    TrimWithMouse,
    Undo,
    Redo,
    Count
};

const char* StepName(TStep s) {
    static const char* names[] = {"load",
                                  "trim",
                                  "untrim",
                                  "assemble",
                                  "assemble selected",
                                  "remove from contig",
                                  "dissolve",
                                  "insert column",
                                  "delete column",
                                  "edit base",
                                  "reverse complement",
                                  "join",
                                  "trim with the mouse",
                                  "undo",
                                  "redo"};
    return names[static_cast<int>(s)];
}

class TRandomSession {
public:
    TRandomSession(uint64_t seed, const TTempDir& dir)
        : Rng(seed), Dir(dir), P(nullptr, dir.File("data")), Undo(P, nullptr, dir.File("history")) {
        Genome = testsupport::RandomLetters(Rng, 3000);
    }

    // Runs one step; returns what it did, for the report of a failing sequence.
    std::string Run(TStep step) {
        switch (step) {
        case TStep::Load:
            Load();
            break;
        case TStep::Trim:
            Trim();
            break;
        case TStep::Untrim:
            SelectSome(), UnTrimSequences(P);
            break;
        case TStep::Assemble:
            SelectAllLoose(), Follow(AssembleSelected(P, false));
            break;
        case TStep::AssembleSelected:
            SelectSome(), Follow(AssembleSelected(P, false));
            break;
        case TStep::RemoveFromContig:
            ContigEdit(
                "Sample removal",
                [&](int c) {
                    const auto rows = static_cast<int>(P.Contig[static_cast<size_t>(c)].SeqID.size());
                    RemoveSamplesFromContig(P, c, {Pick(rows)});
                },
                TAffectsProject);
            break;
        case TStep::Dissolve:
            if (!P.Contig.empty()) Undo.FollowIndexMaps({}, DissolveContig(P, Pick(static_cast<int>(P.Contig.size()))));
            break;
        case TStep::InsertColumn:
            ContigEdit("Insert column", [&](int c) { InsertColumn(P, c, AColumn(c)); });
            break;
        case TStep::DeleteColumn:
            ContigEdit("Delete column", [&](int c) { DeleteColumn(P, c, AColumn(c)); });
            break;
        case TStep::EditBase:
            ContigEdit("Set all", [&](int c) {
                const TContig& contig = P.Contig[static_cast<size_t>(c)];
                SetBase(P, c, static_cast<int>(contig.SeqID[static_cast<size_t>(Pick(static_cast<int>(contig.SeqID.size())))]),
                        AColumn(c), static_cast<uint8_t>(1 << Pick(4)));
            });
            break;
        case TStep::ReverseComplement:
            ContigEdit("Reverse complementary", [&](int c) { ReverseComplementContig(P, c); });
            break;
        case TStep::Join:
            // Merges renumber contigs without a map; no window runs them on their own, so no
            // history has to follow them.
            MergeContigsAtTheirEnds(P, P, 0);
            Undo.ClearList();
            break;
        case TStep::TrimWithMouse:
            ContigEdit("Left trimming", [&](int c) {
                const TContig& contig = P.Contig[static_cast<size_t>(c)];
                SetLeftTrimAt(P, static_cast<int>(contig.SeqID[0]), static_cast<int>(AColumn(c)));
            });
            break;
        case TStep::Undo:
            Undo.UnDo();
            break;
        case TStep::Redo:
            Undo.ReDo();
            break;
        case TStep::Count:
            break;
        }
        return StepName(step);
    }

    // The saved bytes of the project, and of the same file read back and saved again.
    std::pair<std::string, std::string> SaveLoadSave() {
        SaveXMLFile(P, Dir.File("a.ampliko"));
        TAssemblyProject again(nullptr, Dir.File("data"));
        AddXMLFile(again, Dir.File("a.ampliko"));
        SaveXMLFile(again, Dir.File("b.ampliko"));
        return {testsupport::ReadFile(Dir.File("a.ampliko")), testsupport::ReadFile(Dir.File("b.ampliko"))};
    }

    TStep RandomStep() { return static_cast<TStep>(Pick(static_cast<int>(TStep::Count))); }
    TAssemblyProject& Project() { return P; }

private:
    int Pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(Rng); }

    void Load() {
        // Reads of the genome, on either strand, some with long ends that other reads lack.
        for (int k = Pick(6) + 2; k > 0; --k) {
            const int length = 200 + Pick(500), start = Pick(static_cast<int>(Genome.size()) - length);
            std::string read = Genome.substr(static_cast<size_t>(start), static_cast<size_t>(length));
            if (Pick(2)) read = ReverseComplementLetters(read);
            const int id = testsupport::AddRead(P, read);
            std::string quality;
            for (size_t i = 0; i < read.size(); ++i) quality += static_cast<char>(i < 30 ? Pick(15) : 20 + Pick(40));
            P.Sample[static_cast<size_t>(id)].QualityScores = quality;
        }
    }

    void Trim() {
        SelectSome();
        P.DoQualityScoreClipping = Pick(2);
        P.QualityScoreClippingType = Pick(2) ? TQualityScoreForm::Absolute : TQualityScoreForm::ErrorProbability;
        P.ProbabilityClippingValue = 20;
        P.DoSequenceQualityClipping = Pick(2);
        P.DoLengthClipping = Pick(2);
        P.MaximumLengthClippingValue = static_cast<uint32_t>(150 + Pick(400));
        TrimSequences(P, P);
    }

    void Follow(const TProjectChange& change) { Undo.FollowIndexMaps(change.SampleMap, change.ContigMap); }

    void SelectSome() {
        for (TSample& s : P.Sample) s.IsSelected = Pick(3) > 0;
    }
    void SelectAllLoose() {
        for (TSample& s : P.Sample) s.IsSelected = s.ContigID == 0;
    }

    int64_t AColumn(int c) {
        const TContig& contig = P.Contig[static_cast<size_t>(c)];
        return contig.Offset + 1 + Pick(static_cast<int>(contig.Consensus.size()));
    }

    // An edit of one contig as an editor makes it: its undo step first.
    template <class Edit> void ContigEdit(const char* caption, Edit edit, TSnapshotAffects scope = TAffectsContig) {
        if (P.Contig.empty()) return;
        const int c = Pick(static_cast<int>(P.Contig.size()));
        if (P.Contig[static_cast<size_t>(c)].SeqID.empty() || P.Contig[static_cast<size_t>(c)].Consensus.empty()) return;
        Undo.SaveCurrentState(caption, scope, kAllSampleData, scope == TAffectsContig ? static_cast<uint32_t>(c) : 0, 0);
        edit(c);
    }

    std::mt19937 Rng;
    const TTempDir& Dir;
    TAssemblyProject P;
    TUndoManager Undo;
    std::string Genome;
};

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Runs one seeded sequence of `steps` steps; "" when every step saved and reopened as it was.
// The first steps may be given; with `drawn`, the random choice of each given step is drawn all
// the same, so a recorded sequence replays with the same choices inside its steps.
std::string RunSequence(uint64_t seed, int steps, const std::vector<TStep>& fixed = {}, bool drawn = false) {
    TTempDir dir;
    TRandomSession session(seed, dir);
    std::string done;
    session.Run(TStep::Load);
    for (int i = 0; i < steps; ++i) {
        const bool given = i < static_cast<int>(fixed.size());
        if (given && drawn) session.RandomStep();
        const TStep step = given ? fixed[static_cast<size_t>(i)] : session.RandomStep();
        done += std::string(done.empty() ? "" : ", ") + session.Run(step);
        const std::vector<std::string> broken = ProjectInvariantViolations(session.Project(), true);
        if (!broken.empty()) return "seed " + std::to_string(seed) + " after " + done + ": " + broken.front();
        try {
            const auto [first, second] = session.SaveLoadSave();
            if (first != second) {
                // AMPLIKO_PROPERTY_KEEP=FOLDER keeps both files of a failing sequence to compare.
                if (const char* keep = std::getenv("AMPLIKO_PROPERTY_KEEP"))
                    for (const char* name : {"a.ampliko", "b.ampliko"})
                        std::filesystem::copy_file(dir.File(name), std::string(keep) + "/" + name,
                                                   std::filesystem::copy_options::overwrite_existing);
                return "seed " + std::to_string(seed) + " after " + done + ": the reopened project saves differently";
            }
        } catch (const std::exception& e) {
            return "seed " + std::to_string(seed) + " after " + done + ": " + e.what();
        }
    }
    return {};
}
} // namespace

TEST(ProjectProperty, EverySequenceOfOperationsSavesAndReopens) {
    const uint64_t first = EnvNumber("AMPLIKO_PROPERTY_SEED", 1), runs = EnvNumber("AMPLIKO_PROPERTY_RUNS", 200);
    for (uint64_t seed = first; seed < first + runs; ++seed) {
        const std::string failure = RunSequence(seed, 12);
        ASSERT_EQ(failure, "");
    }
}

// Sequences that once failed, kept as they were found: the seed and every step, so a change to
// how steps are drawn does not turn them into other sequences.
TEST(ProjectProperty, FixedCases) {
    using enum TStep;
    // An undone column insertion left base states of the longer consensus.
    EXPECT_EQ(RunSequence(19, 12,
                          {Load, Undo, AssembleSelected, Trim, Untrim, Assemble, Undo, Trim, InsertColumn, Redo, Load, Undo},
                          true),
              "");
    // Reads joined a contig in a later assembly; undoing an older step of the contig stranded them.
    EXPECT_EQ(RunSequence(121, 12,
                          {Join, Trim, TrimWithMouse, Redo, Assemble, Trim, Trim, RemoveFromContig, DeleteColumn,
                           AssembleSelected, Assemble, Undo},
                          true),
              "");
    // A trim that gave bases back stored a clip annotation of negative length.
    EXPECT_EQ(RunSequence(145, 12,
                          {Trim, Assemble, Dissolve, Trim, RemoveFromContig, Assemble, InsertColumn, RemoveFromContig, Redo, Trim,
                           DeleteColumn, Redo},
                          true),
              "");
    // A long read leaves its contig; undo after the contig was dissolved.
    EXPECT_EQ(RunSequence(7, 4, {TStep::Assemble, TStep::RemoveFromContig, TStep::Dissolve, TStep::Undo}), "");
}
