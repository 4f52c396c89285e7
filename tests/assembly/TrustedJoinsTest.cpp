#include "assembly/NB_Assembler.h"
#include "assembly/NB_Consensus.h"
#include "assembly/NB_EndMerge.h"
#include "assembly/NB_Join.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include <filesystem>

#include <random>

using namespace ampliko;

using testsupport::RandomLetters;

namespace {
int AddRead(TAssemblyProject& p, const std::string& letters) {
    return testsupport::AddRead(p, letters);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A read's range in its source positions (as annotations count: no inserted gaps, the
// orientation it was read in).
struct TSourceRange {
    int Left = 0, Right = 0;
    bool operator==(const TSourceRange&) const = default;
};

// The bases of a read as it was loaded, and those of its clear range as it stands now, both
// without gaps, in the orientation it was read in.
std::string SourceLetters(const TSample& s) {
    std::string letters;
    for (char code : s.SSSeq)
        if ((static_cast<uint8_t>(code) & 15) != 0) letters += CodeToLetter(static_cast<uint8_t>(code));
    return s.IsReverseComplementary ? ReverseComplementLetters(letters) : letters;
}

std::string ClearLettersInSource(const TSample& s) {
    std::string letters;
    for (size_t k = s.LeftTrim ? s.LeftTrim - 1 : 0; k < s.RightTrim && k < s.SSSeq.size(); ++k)
        if ((static_cast<uint8_t>(s.SSSeq[k]) & 15) != 0) letters += CodeToLetter(static_cast<uint8_t>(s.SSSeq[k]));
    return s.IsReverseComplementary ? ReverseComplementLetters(letters) : letters;
}

std::string Part(const std::string& letters, TSourceRange r) {
    return r.Left < 1 || r.Right < r.Left
               ? std::string()
               : letters.substr(static_cast<size_t>(r.Left - 1), static_cast<size_t>(r.Right - r.Left + 1));
}

// Replays a read's clip annotations in their order from `start`: each must take bases from an
// end of the range or give bases back at one. {0, 0} when one touches neither end.
TSourceRange ReplayClipAnnotations(const TSample& s, TSourceRange range) {
    for (const TAnnotation& a : s.Annotation) {
        if (a.Caption.rfind("Left clip (", 0) != 0 && a.Caption.rfind("Right clip (", 0) != 0) continue;
        const int from = a.Pos, to = a.Pos + a.Length - 1;
        if (from == range.Left)
            range.Left = to + 1;
        else if (to == range.Left - 1)
            range.Left = from;
        else if (to == range.Right)
            range.Right = from - 1;
        else if (from == range.Right + 1)
            range.Right = to;
        else
            return {};
    }
    return range;
}
} // namespace

// A read that joins half of one sequence to half of another is cut at the junction before any
// join; its piece joins its own contig, and neither contig gets a foreign end. Shapes: a plain
// junction; pieces that share 30 bases where they meet (reads of each piece match across the
// junction point of the other); a second piece whose partners the overlap search cannot find
// (a base of it differs every 50), well read by the chimera's own qualities.
TEST(TrustedJoins, AChimericReadIsCutAtItsJunction) {
    enum class TShape { Plain, SharedStretch, OneSided };
    for (const TShape shape : {TShape::Plain, TShape::SharedStretch, TShape::OneSided}) {
        SCOPED_TRACE(static_cast<int>(shape));
        std::mt19937 rng(31);
        const std::string A = RandomLetters(rng, 1200);
        std::string B = RandomLetters(rng, 1200);
        std::string first = A.substr(500, 250), second = B.substr(450, 250);
        if (shape == TShape::SharedStretch) {
            B.replace(450, 30, A.substr(720, 30));
            second = B.substr(480, 220);
        }
        if (shape == TShape::OneSided)
            for (size_t k = 25; k < second.size(); k += 50) second[k] = second[k] == 'A' ? 'C' : 'A';
        TAssemblyProject p;
        const size_t step = shape == TShape::OneSided ? 75 : 150;
        for (size_t k = 0; k + 450 <= 1200; k += step) AddRead(p, A.substr(k, 450));
        for (size_t k = 0; k + 450 <= 1200; k += 150) AddRead(p, B.substr(k, 450));
        const int chimera = AddRead(p, first + second);
        p.Sample[chimera].QualityScores = std::string(first.size() + second.size(), '\x28');
        Bit4kmerAssemble(p, p);
        ASSERT_EQ(p.Contig.size(), 2u);
        EXPECT_TRUE(Contains(p.ProjectComments, "    - Reads cut at a chimeric junction: \t1")) << p.ProjectComments;
        const TSample& c = p.Sample[chimera];
        EXPECT_NE(c.ContigID, 0u) << "its piece joins";
        EXPECT_LE(c.RightTrim - c.LeftTrim + 1, 270u);
        for (const TContig& contig : p.Contig) {
            std::string consensus = RemoveDashes(CodesToLetters(contig.Consensus));
            if (A.find(consensus) == std::string::npos && B.find(consensus) == std::string::npos)
                consensus = ReverseComplementLetters(consensus);
            EXPECT_TRUE(A.find(consensus) != std::string::npos || B.find(consensus) != std::string::npos);
        }
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
    }
}

// What the chimera screen must leave alone: two reads of one sequence that agree at only 86 %
// (no other read spans where their words stop recurring), and a read whose poor end goes on
// where its partner's sequence stops matching.
TEST(TrustedJoins, ReadsThatOnlyLookChimericAreNotCut) {
    std::mt19937 rng(35);
    const std::string ref = RandomLetters(rng, 900);
    std::string noisy = ref.substr(200, 700);
    for (size_t k = 100; k < noisy.size(); k += 7) noisy[k] = noisy[k] == 'A' ? 'C' : 'A'; // 86 % past the first 100
    std::string tail = ref.substr(0, 500) + RandomLetters(rng, 300);                       // garbage 3' end
    for (const std::string& second : {noisy, tail}) {
        TAssemblyProject p;
        p.MinMatchPercent = 70;
        AddRead(p, ref.substr(0, 700));
        AddRead(p, second);
        Bit4kmerAssemble(p, p);
        EXPECT_TRUE(Contains(p.ProjectComments, "    - Reads cut at a chimeric junction: \t0")) << p.ProjectComments;
    }
}

// A whole read lies where coverage dips (the reads before it end 100 bases in, those after begin
// 260 bases in), and a chimera's piece of the same sequence begins in between: the chimera's
// divergence is the only one the read shows, and more partners show the chimera's junction, so
// the chimera alone is cut and the read holds the sequence together.
TEST(TrustedJoins, AReadWhereACoverageDipMeetsAChimeraIsNotCut) {
    std::mt19937 rng(37);
    const std::string A = RandomLetters(rng, 1400), B = RandomLetters(rng, 1200);
    TAssemblyProject p;
    for (size_t start : {0, 100, 150}) AddRead(p, A.substr(start, 450));
    for (size_t start : {760, 850, 950}) AddRead(p, A.substr(start, 450));
    for (size_t k = 0; k + 450 <= 1200; k += 150) AddRead(p, B.substr(k, 450));
    const int whole = AddRead(p, A.substr(500, 500));
    AddRead(p, B.substr(300, 250) + A.substr(700, 250));
    for (TSample& s : p.Sample) s.QualityScores = std::string(s.SSSeq.size(), '\x28');
    Bit4kmerAssemble(p, p);
    EXPECT_TRUE(Contains(p.ProjectComments, "    - Reads cut at a chimeric junction: \t1")) << p.ProjectComments;
    EXPECT_EQ(p.Sample[whole].RightTrim - p.Sample[whole].LeftTrim + 1, 500u);
    EXPECT_EQ(p.Contig.size(), 2u);
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());
}

// Two reads whose Q20 clear ranges end 20 bases apart, while the poorer 3' end of the first
// overlaps the second by 220 bases: they join, the first read keeps only the 20 bridging bases
// of its poorer end, and the consensus is the sequence they come from.
TEST(TrustedJoins, ClippedEndsBridgeAGapAndGiveTheirClipBack) {
    std::mt19937 rng(36);
    const std::string ref = RandomLetters(rng, 1200);
    TAssemblyProject p;
    const int a = AddRead(p, ref.substr(0, 800)), b = AddRead(p, ref.substr(580));
    p.Sample[a].QualityScores = std::string(560, '\x28') + std::string(240, '\x0e'); // Q40, then Q14
    p.Sample[a].RightTrim = 560;
    p.Sample[b].QualityScores = std::string(620, '\x28');
    Bit4kmerAssemble(p, p);
    ASSERT_EQ(p.Contig.size(), 1u);
    std::string consensus = RemoveDashes(CodesToLetters(p.Contig[0].Consensus));
    if (consensus != ref) consensus = ReverseComplementLetters(consensus);
    EXPECT_EQ(consensus, ref);
    const TSample& first = p.Sample[a];
    EXPECT_EQ(first.RightTrim - first.LeftTrim + 1, 580u) << "560 own bases and the 20 that bridge";
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());
}

// Contigs whose clear ranges end 60 bases apart, where only the poor 3' tail of a read at the
// first one's end (Phred 6, a wrong base every 15 from 10 bases past the gap on, so no run of 20
// is shared) reaches over the gap and on into the second: they merge through that tail, the tail
// keeps only the bases that bridge, and the consensus is the sequence they come from.
TEST(TrustedJoins, ContigEndsMergeThroughAReadsPoorTail) {
    std::mt19937 rng(38);
    const std::string ref = RandomLetters(rng, 1400);
    TAssemblyProject p;
    for (size_t start : {0, 150, 250}) AddRead(p, ref.substr(start, 450));
    for (size_t start : {760, 900}) AddRead(p, ref.substr(start, 450));
    AddRead(p, ref.substr(950));
    std::string tailed = ref.substr(400, 500);
    for (size_t k = 370; k < tailed.size(); k += 15) tailed[k] = tailed[k] == 'A' ? 'C' : 'A';
    const int t = AddRead(p, tailed);
    for (TSample& s : p.Sample) s.QualityScores = std::string(s.SSSeq.size(), '\x28');
    p.Sample[t].QualityScores = std::string(300, '\x28') + std::string(200, '\x06');
    p.Sample[t].RightTrim = 300;
    Bit4kmerAssemble(p, p);
    ASSERT_EQ(p.Contig.size(), 1u) << p.ProjectComments;
    std::string consensus = RemoveDashes(CodesToLetters(p.Contig[0].Consensus));
    if (consensus != ref) consensus = ReverseComplementLetters(consensus);
    EXPECT_EQ(consensus, ref);
    EXPECT_EQ(p.Sample[t].RightTrim - p.Sample[t].LeftTrim + 1, 360u) << "300 own bases and the 60 that bridge";
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());
}

// The identity of a join is that of the bases facing each other: a read of 75 % identity is
// refused at 80 % and joined at 70 %.
TEST(TrustedJoins, AReadOf75PercentIdentityIsRefusedAt80) {
    std::mt19937 rng(32);
    const std::string ref = RandomLetters(rng, 700);
    for (float percent : {80.0f, 70.0f}) {
        TAssemblyProject p;
        p.MinMatchPercent = percent;
        AddRead(p, ref.substr(0, 400));
        // 100 identical bases, then every third one differs: 300 of 400 agree, and the exact
        // run of 100 lets the aligner find the overlap.
        std::string second = ref.substr(0, 400);
        for (size_t k = 101; k < second.size(); k += 3) second[k] = second[k] == 'A' ? 'C' : 'A';
        AddRead(p, second);
        TJoinRefusal why = TJoinRefusal::None;
        const bool joined = Bit4AssembleBySeqIDs(p, p, 0, 1, true, true, &why);
        EXPECT_EQ(joined, percent < 75) << percent;
        EXPECT_EQ(joined, why == TJoinRefusal::None);
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
    }
}

// Contigs whose consensus ends overlap are merged; contigs that only share a stretch in their
// middles are not.
TEST(TrustedJoins, ContigsWithOverlappingEndsMerge) {
    std::mt19937 rng(33);
    const std::string ref = RandomLetters(rng, 1600);
    TAssemblyProject p;
    // Two contigs made by hand, overlapping by 200 bases (the second one reverse), and a third
    // that shares only a middle stretch with the first.
    auto contigOf = [&](const std::string& letters) {
        const int id = AddRead(p, letters);
        TContig c;
        c.SeqID = {static_cast<uint32_t>(id)};
        c.Consensus = LettersToCodes(letters);
        p.Sample[id].ContigID = static_cast<uint32_t>(p.Contig.size()) + 1;
        p.Contig.push_back(c);
    };
    contigOf(ref.substr(0, 900));
    contigOf(ReverseComplementLetters(ref.substr(700, 900)));
    contigOf(RandomLetters(rng, 300) + ref.substr(300, 300) + RandomLetters(rng, 300));
    EXPECT_EQ(MergeContigsAtTheirEnds(p, p, 0), 1u);
    ASSERT_EQ(p.Contig.size(), 2u);
    size_t merged = p.Contig[0].SeqID.size() == 2 ? 0 : 1;
    std::string consensus = RemoveDashes(CodesToLetters(p.Contig[merged].Consensus));
    if (consensus != ref) consensus = ReverseComplementLetters(consensus);
    EXPECT_EQ(consensus, ref);
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());
}

// End merges weigh disagreements against the consensus qualities: two noisy ends of one
// sequence (5 % errors at Phred 12) merge, so does an end whose runs are cut by gap columns,
// while unrelated ends read too poorly to tell anything, and two lineages at 85 % identity read
// well, stay apart though they share identical runs of more than 20 bases.
TEST(TrustedJoins, EndMergesTrustQualityNotAPlainIdentity) {
    std::mt19937 rng(37);
    const std::string ref = RandomLetters(rng, 1600);
    auto mutate = [&](std::string s, size_t from, size_t to, unsigned everyNth) {
        for (size_t k = from; k < to; ++k)
            if (rng() % everyNth == 0) s[k] = s[k] == 'A' ? 'G' : 'A';
        return s;
    };
    auto contigOf = [](TAssemblyProject& p, const std::string& letters, const std::string& quality) {
        const int id = AddRead(p, letters);
        p.Sample[id].QualityScores = quality;
        TContig c;
        c.SeqID = {static_cast<uint32_t>(id)};
        c.Consensus = LettersToCodes(letters);
        p.Sample[id].ContigID = static_cast<uint32_t>(p.Contig.size()) + 1;
        p.Contig.push_back(c);
    };
    const std::string good(900, '\x28');
    {
        TAssemblyProject p;
        contigOf(p, mutate(ref.substr(0, 900), 600, 900, 20), std::string(600, '\x28') + std::string(300, '\x0c'));
        contigOf(p, mutate(ref.substr(700), 0, 300, 20), std::string(300, '\x0c') + std::string(600, '\x28'));
        EXPECT_EQ(MergeContigsAtTheirEnds(p, p, 0), 1u) << "noisy ends of one sequence";
    }
    {
        // A gap column every 15 bases (a noisy read's extra bases) leaves no 20-base run of
        // plain columns in the second end, though its bases agree.
        TAssemblyProject p;
        std::string gapped = ref.substr(700, 300);
        for (size_t k = 285; k >= 15; k -= 15) gapped.insert(k, 1, '-');
        contigOf(p, ref.substr(0, 900), good);
        contigOf(p, gapped + ref.substr(1000), std::string(gapped.size() + 600, '\x28'));
        EXPECT_EQ(MergeContigsAtTheirEnds(p, p, 0), 1u) << "an end with gap columns";
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
    }
    {
        // Ends read so poorly (Phred 1) that any disagreement fits their qualities: the one
        // identical run they share is no evidence of an overlap.
        TAssemblyProject p;
        const std::string poor(300, '\x01'), shared = ref.substr(800, 30);
        contigOf(p, ref.substr(0, 600) + RandomLetters(rng, 135) + shared + RandomLetters(rng, 135), good.substr(0, 600) + poor);
        contigOf(p, RandomLetters(rng, 135) + shared + RandomLetters(rng, 135) + ref.substr(1000), poor + good.substr(0, 600));
        EXPECT_EQ(MergeContigsAtTheirEnds(p, p, 0), 0u) << "unrelated ends of no quality";
    }
    {
        TAssemblyProject p;
        std::string lineage = ref.substr(700);
        for (size_t k = 0; k < lineage.size(); k += 7) lineage[k] = lineage[k] == 'A' ? 'G' : 'A'; // 86 %
        for (size_t k = 100; k < 130; ++k) lineage[k] = ref[700 + k];                              // one identical run
        contigOf(p, ref.substr(0, 900), good);
        contigOf(p, lineage, good);
        EXPECT_EQ(MergeContigsAtTheirEnds(p, p, 0), 0u) << "two lineages";
        EXPECT_EQ(p.Contig.size(), 2u);
    }
}

// Two contigs that share a stretch but disagree around it: their merge fails once, and the
// other read pairs that point at the same two contigs do not try it again.
TEST(TrustedJoins, AFailedMergeIsAttemptedOnce) {
    std::mt19937 rng(34);
    const std::string shared = RandomLetters(rng, 250);
    const std::string X = RandomLetters(rng, 175) + shared + RandomLetters(rng, 175);
    const std::string Y = RandomLetters(rng, 175) + shared + RandomLetters(rng, 175);
    TAssemblyProject p;
    p.Do_Fast_Search = false;
    for (const std::string* s : {&X, &Y}) {
        AddRead(p, s->substr(0, 450));
        AddRead(p, s->substr(150, 450));
    }
    Bit4kmerAssemble(p, p);
    EXPECT_EQ(p.Contig.size(), 2u);
    EXPECT_TRUE(Contains(p.ProjectComments, "    - Merges skipped as already failed: \t3")) << p.ProjectComments;
}

// The quality rule: the base with the largest sum of Phred qualities; an ambiguity code only
// where two bases come within the margin.
TEST(TrustedJoins, QualityConsensusTable) {
    struct Case {
        std::vector<std::pair<char, int>> column; // base, Phred
        char expected;
    } cases[] = {
        {{{'A', 40}, {'A', 40}, {'C', 10}, {'C', 10}, {'C', 10}}, 'A'},
        {{{'A', 30}, {'G', 28}}, 'R'}, // within the margin of 5
        {{{'A', 30}, {'G', 20}}, 'A'},
        {{{'A', 20}, {'-', 35}}, '-'},            // a gap weighs the lower of its neighbours
        {{{'T', 12}, {'T', 12}, {'G', 35}}, 'G'}, // one good read against two poor ones
    };
    for (const Case& c : cases) {
        TAssemblyProject p;
        TContig contig;
        contig.ConsensusType = ctQuality;
        for (const auto& [base, phred] : c.column) {
            const int id = AddRead(p, std::string("T") + base + "T");
            p.Sample[id].QualityScores = std::string{char(phred), char(phred), char(phred)};
            p.Sample[id].ContigID = 1;
            contig.SeqID.push_back(static_cast<uint32_t>(id));
        }
        p.Contig.push_back(contig);
        const std::string consensus = CodesToLetters(CreateGlobalConsensusSequence(p, 0));
        EXPECT_EQ(consensus[1], c.expected) << c.column.size() << " reads, first " << c.column[0].first;
    }
}

// Every move of a read's clear range is annotated: on fresh reads after one trim and one
// assembly, replaying the clip annotations from the range the reads were loaded with gives each
// read's final clear range, whether the trimming, a chimera cut or the bases kept to bridge two
// reads moved it. Synthetic: a chimeric read, and two reads whose poor ends bridge a gap; real:
// the barcode reads of the shared data.
TEST(TrustedJoins, AnnotationsExplainEveryClearRange) {
    TAssemblyProject synthetic;
    {
        std::mt19937 rng(31);
        const std::string A = RandomLetters(rng, 1200), B = RandomLetters(rng, 1200);
        for (size_t k = 0; k + 450 <= 1200; k += 150) AddRead(synthetic, A.substr(k, 450));
        for (size_t k = 0; k + 450 <= 1200; k += 150) AddRead(synthetic, B.substr(k, 450));
        const int chimera = AddRead(synthetic, A.substr(450, 300) + B.substr(450, 250));
        for (TSample& s : synthetic.Sample) s.QualityScores = std::string(s.SSSeq.size(), '\x28');
        // Its poor tail lies in the piece the cut takes away: nothing of it is given back.
        synthetic.Sample[chimera].QualityScores = std::string(470, '\x28') + std::string(80, '\x0e');
        const std::string ref = RandomLetters(rng, 1200);
        const int a = AddRead(synthetic, ref.substr(0, 800)), b = AddRead(synthetic, ref.substr(580));
        synthetic.Sample[a].QualityScores = std::string(560, '\x28') + std::string(240, '\x0e'); // Q40, then Q14
        synthetic.Sample[b].QualityScores = std::string(620, '\x28');
    }
    TAssemblyProject real;
    for (const auto& file : std::filesystem::directory_iterator(testsupport::SharedFile("abif/overlap")))
        ASSERT_EQ(testsupport::LoadFile(real, file.path().string()), 1u) << file.path();
    // The synthetic reads' final ranges, known from how they were made: the pieces whole, the
    // chimera its first piece, the poor end its 560 good bases and the 20 that bridge.
    std::vector<TSourceRange> expected(synthetic.Sample.size(), TSourceRange{1, 450});
    expected[12] = {1, 300};
    expected[13] = {1, 580};
    expected[14] = {1, 620};
    for (TAssemblyProject* p : {&synthetic, &real}) {
        SCOPED_TRACE(p == &real ? "real reads" : "synthetic reads");
        std::vector<std::string> sources;
        for (TSample& s : p->Sample) {
            s.IsSelected = true;
            sources.push_back(SourceLetters(s));
        }
        p->DoQualityScoreClipping = true;
        p->QualityScoreClippingType = TQualityScoreForm::Absolute;
        p->ProbabilityClippingValue = 20;
        TrimSequences(*p, *p);
        for (TSample& s : p->Sample) s.IsSelected = true;
        Bit4kmerAssemble(*p, *p);
        size_t moved = 0;
        for (size_t r = 0; r < p->Sample.size(); ++r) {
            const TSample& s = p->Sample[r];
            SCOPED_TRACE(s.Name);
            // Fresh reads: the whole read was clear when loaded.
            const TSourceRange replayed = ReplayClipAnnotations(s, {1, static_cast<int>(sources[r].size())});
            if (p == &synthetic) {
                EXPECT_EQ(replayed, expected[r]);
            }
            EXPECT_EQ(ClearLettersInSource(s), Part(sources[r], replayed)) << "the annotations give the clear bases";
            moved += s.ContigID != 0 && std::any_of(s.Annotation.begin(), s.Annotation.end(), [](const TAnnotation& a) {
                         return Contains(a.Caption, "(bridged)") || Contains(a.Caption, "(chimera cut)");
                     });
        }
        if (p == &synthetic) {
            EXPECT_EQ(moved, 2u) << "the chimera's cut and the bridging bases of the poor end";
            EXPECT_TRUE(Contains(p->ProjectComments, "chimeric junction: \t1")) << p->ProjectComments;
        }
    }
}
