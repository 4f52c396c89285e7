/*
 * Runs the k-mer assembler on generated reads and on real read pairs, and checks the contigs, the
 * sample flags, the report text and the messages it leaves in the project. The tests that assemble
 * follow one path: fill a TAssemblyProject with samples, run Bit4kmerAssemble or its threaded twin
 * with the project as both arguments, then read the result back from that same project. Generated
 * reads come from fixed seeds, so a failure repeats. Where strands are mixed, a consensus may come
 * out on either strand, and the checks accept both. The first tests look at the k-mer keys and the
 * lookup schedule by themselves.
 */
#include "assembly/NB_Assembler.h"
#include "core/NB_Invariants.h"
#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace ampliko;

using testsupport::RandomLetters;
using testsupport::TRecordingHost;

namespace {
// Returns the new sample's index in p.Sample. With quality, every base gets the score 40 (0x28),
// so no base outweighs another by its score.
int AddRead(TAssemblyProject& p, const std::string& letters, bool withQuality = false) {
    const int id = testsupport::AddRead(p, letters);
    if (withQuality) p.Sample[id].QualityScores = std::string(letters.size(), '\x28');
    return id;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
} // namespace

// A key packs eight bases at two bits each, the first base in the highest bits, with T=0, G=1,
// C=2, A=3. GATTACAG is 1,3,0,0,3,2,3,1, which is 0x70ED = 28909. A complement is 3 minus the
// code, so its reverse complement CTGTAATC is 0x84F2 = 34034.
TEST(Assembler, KmerKeys) {
    struct Case {
        const char* kmer;
        uint16_t key, rc;
    };
    // ACGTACGT is its own reverse complement, hence the equal keys. An N counts as 0, like T: in
    // GATTNCAG it takes the place of an A whose share is 3 * 64, so the key drops by that much.
    for (const Case& c : {Case{"AAAAAAAA", 65535, 0}, Case{"GATTACAG", 28909, 34034}, Case{"ACGTACGT", 58596, 58596},
                          Case{"GATTNCAG", 28909 - 3 * 64, 0}}) {
        const uint16_t key = KmerKey(EncodeSequence(c.kmer), 0);
        EXPECT_EQ(key, c.key) << c.kmer;
        // An rc of 0 in the table means that no reverse key is compared for this case.
        if (c.rc) {
            EXPECT_EQ(ReverseComplementKeys()[key], c.rc) << c.kmer;
        }
    }
    // The second argument is the 0-based start of the 8-mer: two letters are skipped here, and the
    // flanking TT on either side must not leak into the key.
    EXPECT_EQ(KmerKey(EncodeSequence("GATTACAG"), 0), KmerKey(EncodeSequence("TTGATTACAGTT"), 2));
}

TEST(Assembler, FastSearchLooksUpEveryTenthOfTheRead) {
    std::vector<uint32_t> starts{1}; // the first 8-mer is always looked up
    TFastSearchSchedule schedule(350);
    // p is the 1-based last letter of an 8-mer, so p - 7 is its first. A tenth of 350 is 35: the
    // 35th call, at p = 43, is the first to answer true and gives start 36, then 71 and 106.
    for (uint32_t p = 9; p <= 350; ++p)
        if (schedule.SearchNext()) starts.push_back(p - 7);
    // An assertion, not an expectation, because the next lines index up to starts[3].
    ASSERT_GE(starts.size(), 4u);
    EXPECT_EQ(starts[1], 36u);
    EXPECT_EQ(starts[2], 71u);
    EXPECT_EQ(starts[3], 106u);
    TFastSearchSchedule tiny(9);
    EXPECT_FALSE(tiny.SearchNext()) << "below 10 only the first 8-mer is looked up";
}

// Shotgun reads with errors, vector ends, chimeras and reverse reads: the threaded run gives
// exactly what one thread gives, contig by contig and sample by sample.
TEST(Assembler, ThreadedEqualsSingleThreaded) {
    std::mt19937 rng(8);
    const std::string ref = RandomLetters(rng, 30000), vector = RandomLetters(rng, 60);
    std::vector<std::string> reads;
    // Starts lie 30 to 79 letters apart and reads are 350 to 749 long before the reference's end
    // cuts them, so neighbours overlap widely.
    for (size_t start = 0; start + 300 <= ref.size(); start += 30 + rng() % 50) {
        std::string read = ref.substr(start, std::min<size_t>(350 + rng() % 400, ref.size() - start));
        // One letter in a hundred is redrawn from all four, so about a quarter of the redraws
        // change nothing.
        for (auto& c : read)
            if (rng() % 100 == 0) c = "ACGT"[rng() % 4];
        if (rng() % 5 == 0) read = vector.substr(0, 20 + rng() % 40) + read;
        // A chimera: the second half is replaced by a stretch from elsewhere. The start stays
        // below 20000 and half a read is at most 404 letters, so the substring fits in the 30000.
        if (rng() % 40 == 0) read = read.substr(0, read.size() / 2) + ref.substr(rng() % 20000, read.size() / 2);
        reads.push_back(rng() % 2 ? ReverseComplementLetters(read) : read);
    }
    // Each call builds a new project from the same reads, so no state passes from one run to the
    // next.
    auto assemble = [&](bool threaded, bool fast) {
        TAssemblyProject p;
        p.Do_Fast_Search = fast;
        for (const auto& r : reads) AddRead(p, r, true);
        threaded ? Bit4kmerAssembleThreaded(p, p) : Bit4kmerAssemble(p, p);
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
        // The text holds the consensus and each member's id and offset in contig order, so a
        // different order of contigs or members fails the comparison too, not only different
        // bases.
        std::string layout;
        for (const auto& c : p.Contig) {
            layout += CodesToLetters(c.Consensus) + "|";
            for (uint32_t id : c.SeqID) layout += std::to_string(id) + "@" + std::to_string(p.Sample[id].Offset) + ",";
        }
        return layout;
    };
    for (bool fast : {true, false}) EXPECT_EQ(assemble(true, fast), assemble(false, fast)) << fast;
}

// Letters 0-299 and 200-499 share 100, so the joined contig must be the 500-letter reference
// exactly, without gap columns.
TEST(Assembler, SharedStretchGivesOneNamedContig) {
    for (bool threaded : {false, true}) {
        std::mt19937 rng(1);
        TAssemblyProject p;
        const std::string ref = RandomLetters(rng, 500);
        AddRead(p, ref.substr(0, 300), true);
        AddRead(p, ref.substr(200, 300), true);
        threaded ? Bit4kmerAssembleThreaded(p, p) : Bit4kmerAssemble(p, p);
        ASSERT_EQ(p.Contig.size(), 1u) << threaded;
        EXPECT_EQ(p.Contig[0].Name, "Contig 1");
        EXPECT_EQ(CodesToLetters(p.Contig[0].Consensus), ref);
        // BaseState has one entry more than the consensus has columns.
        EXPECT_EQ(p.Contig[0].BaseState.size(), 501u);
        for (const auto& s : p.Sample) {
            // Joining a contig clears a sample's selection; samples left over keep it, as the
            // tests below check.
            EXPECT_FALSE(s.IsSelected);
            EXPECT_EQ(s.QualityScores.size(), s.SSSeq.size());
        }
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
        // The expected text stops before the seconds, which vary from run to run.
        EXPECT_TRUE(Contains(p.ProjectComments, "\r\n  Preparing/Sorting:\r\n    - Number of remaining samples: \t2"
                                                "\r\n    - Elapsed time: \t0h : 0m : "));
        EXPECT_TRUE(Contains(p.ProjectComments, "\r\n  Indexing:\r\n    - Number of overlaps: \t"));
        EXPECT_TRUE(Contains(p.ProjectComments, "\r\n  Assembly:\r\n    - Number of contigs found: \t1"));
    }
}

// The shared stretch is 79 letters, one short of the 80 an overlap needs, so this pins the limit
// from below.
TEST(Assembler, MotifShorterThanMinOverlapGivesNoContig) {
    std::mt19937 rng(2);
    TAssemblyProject p;
    const std::string shared = RandomLetters(rng, 79);
    AddRead(p, RandomLetters(rng, 200) + shared);
    AddRead(p, shared + RandomLetters(rng, 200));
    Bit4kmerAssemble(p, p);
    EXPECT_TRUE(p.Contig.empty());
    EXPECT_TRUE(Contains(p.ProjectComments, "    - Number of contigs found: \t0"));
    EXPECT_TRUE(p.Sample[0].IsSelected);
}

TEST(Assembler, OppositeStrandOverlapIsFlipped) {
    for (bool full : {false, true}) {
        std::mt19937 rng(3);
        TAssemblyProject p;
        p.Do_Fast_Search = !full;
        const std::string ref = RandomLetters(rng, 700);
        AddRead(p, ref.substr(0, 450));
        AddRead(p, ReverseComplementLetters(ref.substr(250, 450)));
        Bit4kmerAssemble(p, p);
        ASSERT_EQ(p.Contig.size(), 1u) << full;
        // Exactly one of the two reads must be flipped; which one is left open, and so is the
        // strand of the consensus.
        EXPECT_NE(p.Sample[0].IsReverseComplementary, p.Sample[1].IsReverseComplementary);
        std::string consensus = CodesToLetters(p.Contig[0].Consensus);
        if (consensus != ref) consensus = ReverseComplementLetters(consensus);
        EXPECT_EQ(consensus, ref);
    }
}

TEST(Assembler, ShortClearRangeTakesNoPartAndKeepsSelection) {
    std::mt19937 rng(4);
    TAssemblyProject p;
    const std::string ref = RandomLetters(rng, 500);
    AddRead(p, ref.substr(0, 300));
    AddRead(p, ref.substr(200, 300));
    // By its letters this read overlaps both others. Only its trims keep it out: they are
    // inclusive, so 100 to 170 leaves 170 - 100 + 1 = 71 bases.
    const int shortRead = AddRead(p, ref.substr(100, 300));
    p.Sample[shortRead].LeftTrim = 100;
    p.Sample[shortRead].RightTrim = 170; // 71 bases < 80
    Bit4kmerAssemble(p, p);
    ASSERT_EQ(p.Contig.size(), 1u);
    EXPECT_EQ(p.Contig[0].SeqID.size(), 2u);
    EXPECT_TRUE(p.Sample[shortRead].IsSelected);
    // ContigID 0 means in no contig; contigs count from 1.
    EXPECT_EQ(p.Sample[shortRead].ContigID, 0u);
}

TEST(Assembler, MessagesWhenThereIsNothingToAssemble) {
    TRecordingHost host;
    TAssemblyProject p(&host);
    Bit4kmerAssemble(p, p);
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0], "No sequences are in the project. Please load some sequences first!");
    AddRead(p, std::string(100, 'A'));
    // Two samples are loaded, but the 10-letter one is too short to count, so fewer than two
    // remain.
    AddRead(p, std::string(10, 'A'));
    Bit4kmerAssemble(p, p);
    EXPECT_EQ(host.Messages.back(), "Less than two sequences remain for assembly. Therefore, an assembly cannot be carried out.");
    // A run that ends with one of these messages adds nothing to the project's comments.
    EXPECT_TRUE(p.ProjectComments.empty());
}

// The plain run says the same whether one thread or several search the overlaps (the desktop
// runs it on every core).
TEST(Assembler, CancelInIndexingStillJoinsWhatWasFound) {
    for (const unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        std::mt19937 rng(5);
        TRecordingHost host;
        TAssemblyProject p(&host);
        const std::string ref = RandomLetters(rng, 2000);
        // Starts 0, 200, ... 1600 give nine reads, each sharing 200 letters with the next. The
        // nine enters both the cancel count below and the expected "Laying out 9 samples".
        for (size_t start = 0; start + 400 <= ref.size(); start += 200) AddRead(p, ref.substr(start, 400));
        // Step 1 and the sort, then one sample laid out (several workers: the first look).
        host.CancelAfterUpdates = static_cast<int>(p.Sample.size()) + (workers == 1 ? 3 : 2);
        Bit4kmerAssemble(p, p, workers);
        EXPECT_TRUE(Contains(p.ProjectComments, ">>>>> Indexing aborted by user! <<<<<"));
        if (workers == 1) {
            EXPECT_TRUE(Contains(p.ProjectComments, ">>>>> Assembly aborted by user! <<<<<"))
                << "the recording host keeps answering cancel, so joining stops too";
        }
        EXPECT_TRUE(std::count(host.ProgressSteps.begin(), host.ProgressSteps.end(), "Step 2/4: Laying out 9 samples") > 0);
        // The cancel falls within step 2, so step 3 must never be announced.
        EXPECT_TRUE(std::count(host.ProgressSteps.begin(), host.ProgressSteps.end(), "Step 3/4: Indexing") == 0);
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
    }
}

// Generated shotgun reads: single-threaded and threaded runs rebuild the reference.
TEST(Assembler, ShotgunReadsRebuildTheReference) {
    std::mt19937 rng(6);
    const std::string ref = RandomLetters(rng, 20000);
    std::vector<std::string> reads;
    for (size_t start = 0; start + 300 <= ref.size(); start += 20 + rng() % 60) {
        // The last start is at least 19622, from where even the shortest length of 400 runs past
        // the end. The final read therefore reaches the last letter, and the whole reference can
        // be rebuilt.
        const size_t len = std::min<size_t>(400 + rng() % 400, ref.size() - start);
        std::string read = ref.substr(start, len);
        reads.push_back(rng() % 2 ? ReverseComplementLetters(read) : read);
    }
    ASSERT_GT(reads.size(), 300u);
    for (bool threaded : {false, true}) {
        TAssemblyProject p;
        for (const auto& r : reads) AddRead(p, r);
        threaded ? Bit4kmerAssembleThreaded(p, p) : Bit4kmerAssemble(p, p);
        ASSERT_EQ(p.Contig.size(), 1u) << threaded;
        // Gap columns are taken out first, as they would make an otherwise equal consensus differ.
        std::string consensus = RemoveDashes(CodesToLetters(p.Contig[0].Consensus));
        if (consensus != ref) consensus = ReverseComplementLetters(consensus);
        EXPECT_EQ(consensus, ref) << threaded;
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
    }
}

namespace {
// The fewest edits (substitutions, insertions, deletions) that put the whole of `pattern` somewhere
// in `text`: a plain dynamic program, independent of the assembler's own matching.
size_t EditsToFindWithin(const std::string& text, const std::string& pattern) {
    // row[j] is the fewest edits that match the first j pattern letters to text ending at the
    // current letter. Only the previous row is needed, so two rows are swapped. For text ACGT and
    // pattern CT the last cell runs 2, 2, 1, 1, 1, so the result is 1.
    std::vector<size_t> row(pattern.size() + 1), next(pattern.size() + 1);
    for (size_t j = 0; j <= pattern.size(); ++j) row[j] = j;
    // Before any text is read, the whole pattern counts as missing; this is also the result for an
    // empty text.
    size_t best = row[pattern.size()];
    for (size_t i = 1; i <= text.size(); ++i) {
        next[0] = 0; // the pattern may start anywhere in the text
        for (size_t j = 1; j <= pattern.size(); ++j)
            next[j] = std::min({row[j - 1] + (text[i - 1] == pattern[j - 1] ? 0 : 1), row[j] + 1, next[j - 1] + 1});
        // Taking the minimum over all rows lets the match end anywhere, so text after the pattern
        // costs nothing.
        best = std::min(best, next[pattern.size()]);
        std::swap(row, next);
    }
    return best;
}
} // namespace

// Forward and reverse Sanger reads of one amplicon, trimmed with -tqp 20, assemble into the
// contig published for them.
TEST(Assembler, RealReadPairsGiveThePublishedContig) {
    REQUIRE_SHARED_DATA();
    // The second value is the exact number of edits expected, not an upper limit: a closer match
    // fails as well.
    for (const auto& [set, edits] : {std::pair<std::string, size_t>{"Achl_ACHLO006-09", 0}, {"Achl_RBNII384-13", 1}}) {
        TAssemblyProject p;
        const std::string reads = testsupport::SharedFile("abif/overlap/" + set);
        for (const char* end : {"_1_F.ab1", "_2_R.ab1"}) testsupport::LoadFile(p, reads + end);
        p.DoSequenceQualityClipping = true;
        p.QualityClippingScanWidth = 20;
        // Trimming has to come before assembly, which takes only the clear ranges into account.
        TrimSequences(p, p);
        Bit4kmerAssemble(p, p);
        ASSERT_EQ(p.Contig.size(), 1u) << set;
        EXPECT_EQ(p.Contig[0].SeqID.size(), 2u);
        TSampleArray published;
        ReadFASTAFile(testsupport::SharedFile("fasta/" + set + "_contig.fa"), published);
        const std::string reference = CodesToLetters(EditNibbles(published[0].SSSeq));
        // Gaps are removed so that they don't count as edits against the published sequence.
        const std::string consensus = CodesToLetters(RemoveGapBytes(p.Contig[0].Consensus));
        // The published contig stands whole in the consensus (which reaches further into the
        // reads' ends): base for base, and for the second set but for one edit.
        EXPECT_EQ(
            std::min(EditsToFindWithin(consensus, reference), EditsToFindWithin(ReverseComplementLetters(consensus), reference)),
            edits)
            << set;
    }
}
