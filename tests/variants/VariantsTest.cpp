#include "assembly/NB_Assembler.h"
#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Heterozygous.h"
#include "assembly/NB_Specimens.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "support/NB_HetTraceMaker.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "variants/NB_ReferenceVariants.h"
#include "variants/NB_VariantExport.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/wait.h>

using namespace ampliko;
using namespace ampliko::hettraces;
using namespace testsupport;

namespace {
// The contig's consensus over its clear span, as plain letters.
std::string ConsensusLetters(const TAssemblyProject& p) {
    const TContig& c = p.Contig.at(0);
    const TSpan span = ConsensusClearSpan(p, 0, p.ConsensusEnds);
    std::string out;
    for (int64_t k = span.First; k <= std::min<int64_t>(span.Last, static_cast<int64_t>(c.Consensus.size())); ++k)
        if (const auto code = static_cast<uint8_t>(c.Consensus[static_cast<size_t>(k - 1)]); code != 0)
            out += std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
    return out;
}

int AddReference(TAssemblyProject& p, const std::string& name, const std::string& letters) {
    TSample s = ReadSample(letters);
    s.Name = name;
    s.SampleType = stReference;
    s.IsSelected = false;
    p.Sample.push_back(s);
    return static_cast<int>(p.Sample.size()) - 1;
}

// The shared forward and reverse chromatograms the made specimens start from.
TPairMaker SharedPair() {
    return TPairMaker(SharedFile("abif/overlap/Achl_ACHLO006-09_1_F.ab1"), SharedFile("abif/overlap/Achl_ACHLO006-09_2_R.ab1"));
}

std::string Body(const std::string& vcf) {
    std::string out;
    std::istringstream in(vcf);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out += line + "\n";
    return out;
}
} // namespace

// A heterozygous specimen against a reference that differs from it by a base, an insertion and a
// deletion: each difference found with its coordinates, alleles and genotype, and the VCF is one
// that bcftools reads and finds already normalised against the reference.
TEST(Variants, EveryDifferenceFromTheReferenceWithItsGenotype) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    const size_t slot = maker.Pair().Columns.size() / 2;
    const uint8_t called = maker.Pair().Bases[slot], second = called == 8 ? 1 : 8;
    auto p = maker.Make({{slot, second, 0.5}}, nullptr);
    ASSERT_EQ(p->Contig.size(), 1u);
    p->ConsensusEnds = {};
    std::string consensus = ConsensusLetters(*p);
    ASSERT_GT(consensus.size(), 600u);
    // Where the two reads call different bases the consensus shows a code; the reference has the
    // base first called there (codes the traces do not explain give no variant whatever it has).
    std::replace(consensus.begin(), consensus.end(), 'N', CodeToLetter(called));
    // The reference: the consensus with base 150 changed, "CAT" added after 200 (the consensus
    // lacks it) and bases 541-542 taken out (the consensus has two more), behind five Ns.
    std::string ref = consensus;
    ref[149] = ref[149] == 'A' ? 'C' : 'A';
    ref = ref.substr(0, 540) + ref.substr(542);
    ref = ref.substr(0, 200) + "CAT" + ref.substr(200);
    AddReference(*p, "ref1 a reference gene", "NNNNN" + ref);
    p->Sample.back().CodingRegions = {{"gene1", "6.." + std::to_string(ref.size() + 5), 1, 1}};
    const TVariantCall call = CallVariants(*p);
    ASSERT_EQ(call.Placements.size(), 1u);
    EXPECT_FALSE(call.Placements[0].Reverse);
    std::vector<std::string> found;
    for (const TVariant& v : call.Variants) found.push_back(v.Hgvs + " " + v.Genotype());
    ASSERT_EQ(call.Variants.size(), 4u) << ::testing::PrintToString(found);
    EXPECT_EQ(call.Variants[0].Position, 155);
    EXPECT_EQ(call.Variants[0].Genotype(), "1/1");
    EXPECT_EQ(call.Variants[0].Hgvs, "g.155" + std::string(1, ref[149]) + ">" + consensus[149]);
    EXPECT_EQ(call.Variants[0].Coding.rfind("gene1 c.150" + std::string(1, ref[149]) + ">" + consensus[149] + " p.(", 0), 0u)
        << call.Variants[0].Coding;
    auto one = [&](auto is) { return *std::find_if(call.Variants.begin(), call.Variants.end(), is); };
    const TVariant lacks = one([](const TVariant& v) { return v.Ref.size() == 4; }); // the base before and CAT
    EXPECT_EQ(lacks.Genotype(), "1/1");
    EXPECT_EQ(lacks.Alt.size(), 1u);
    EXPECT_NE(lacks.Hgvs.find("del"), std::string::npos);
    const TVariant adds = one([](const TVariant& v) { return v.Alt.size() == 3; }); // the base before and two more
    EXPECT_EQ(adds.Genotype(), "1/1");
    const TVariant het = one([](const TVariant& v) { return v.Heterozygous; });
    EXPECT_EQ(het.Genotype(), "0/1");
    EXPECT_EQ(LetterToCode(het.Ref[0]) | LetterToCode(het.Alt[0]), called | second);
    EXPECT_GT(het.AltForward, 0);
    EXPECT_GT(het.AltReverse, 0);
    for (const TVariant& v : call.Variants) EXPECT_EQ(v.DepthForward + v.DepthReverse, 2) << v.Hgvs;

    const TTempDir dir;
    const std::string vcf = VariantsVCF(*p, call);
    dir.Write("ref.fa", ">ref1\nNNNNN" + ref + "\n");
    dir.Write("calls.vcf", vcf);
    EXPECT_NE(vcf.find("##contig=<ID=ref1,length=" + std::to_string(ref.size() + 5) + ">"), std::string::npos);
    EXPECT_NE(VariantsTSV(*p, call).find("\thet\tboth\t"), std::string::npos);
    EXPECT_NE(vcf.find(";CODING=gene1_c.150"), std::string::npos) << "the coding change, without blanks";
    REQUIRE_TOOL("bcftools");
    const std::string cd = "cd '" + dir.Path.string() + "' && ";
    ASSERT_EQ(std::system((cd + "bcftools view calls.vcf >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((cd + "bcftools norm -c e -f ref.fa calls.vcf -o normed.vcf 2>/dev/null").c_str()), 0);
    EXPECT_EQ(Body(ReadFile(dir.File("normed.vcf"))), Body(vcf)) << "bcftools would move or change a record";
}

TEST(Variants, ContigsWithoutAReferenceOrFarFromItHaveNoVariants) {
    TAssemblyProject p;
    std::mt19937 rng(7);
    const std::string genome = RandomLetters(rng, 400);
    AddRead(p, genome);
    p.Sample[0].ContigID = 1;
    TContig c;
    c.SeqID = {0};
    c.Consensus = Codes(genome);
    p.Contig.push_back(c);
    EXPECT_TRUE(CallVariants(p).Variants.empty());
    AddReference(p, "unrelated", RandomLetters(rng, 400));
    const TVariantCall call = CallVariants(p);
    EXPECT_TRUE(call.Variants.empty());
    EXPECT_EQ(call.Placements[0].Reference, -1);
    ASSERT_EQ(call.Notes.size(), 1u);
    // Turned round, the same genome is found on the reference's other strand.
    AddReference(p, "turned", ReverseComplementLetters(genome.substr(0, 200) + "G" + genome.substr(201)));
    const TVariantCall turned = CallVariants(p);
    ASSERT_EQ(turned.Variants.size(), 1u);
    EXPECT_TRUE(turned.Placements[0].Reverse);
    EXPECT_EQ(turned.Variants[0].Position, 200);
    EXPECT_EQ(turned.Variants[0].Ref, "C");
    EXPECT_EQ(turned.Variants[0].Alt, std::string(1, ComplementLetter(genome[200])));
}

TEST(Variants, VCFNamesKeepToWhatTheFormatAllows) {
    EXPECT_EQ(VCFName("NC_012920.1 Homo sapiens mitochondrion"), "NC_012920.1");
    EXPECT_EQ(VCFName("a,b<c>"), "a_b_c_");
    EXPECT_EQ(VCFName(""), "unnamed");
}

TEST(Variants, TheBatchToolWritesVariantsOnlyAgainstAReference) {
    REQUIRE_SHARED_DATA();
    const TTempDir dir;
    const std::string cli = std::string("'") + AMPLIKO_CLI_PATH + "' --quiet --data-dir '" + dir.Path.string() + "' -f '" +
                            SharedFile("abif/overlap/Achl_ACHLO006-09_1_F.ab1") + "' -f '" +
                            SharedFile("abif/overlap/Achl_ACHLO006-09_2_R.ab1") +
                            "' -amo 30 --quality-score-clipping 20 -a --consensus mixed --het-ratio 0.4 ";
    const int without = std::system((cli + "--vcf '" + dir.File("a.vcf") + "' 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(without), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.vcf")));
    const std::string consensusFile = dir.File("consensus.fa");
    ASSERT_EQ(std::system((cli + "--export-consensus '" + consensusFile + "'").c_str()), 0);
    // The consensus itself as the reference: a VCF with its header and no record.
    ASSERT_EQ(std::system((cli + "--reference '" + consensusFile + "' --vcf '" + dir.File("b.vcf") + "' --variants '" +
                           dir.File("b.tsv") + "'")
                              .c_str()),
              0);
    const std::string vcf = ReadFile(dir.File("b.vcf"));
    EXPECT_EQ(vcf.rfind("##fileformat=VCFv4.2", 0), 0u);
    EXPECT_EQ(Body(vcf), "");
    EXPECT_EQ(ReadFile(dir.File("b.tsv")).find('\n'), ReadFile(dir.File("b.tsv")).size() - 1) << "only the heading";
    EXPECT_EQ(WEXITSTATUS(std::system((cli + "--het-ratio 2 2>/dev/null").c_str())), 2);
}

// One trace and a reference: the read is genotyped on its own, whether its file holds quality
// values or not and whether the instrument called the mixed peak N; its homozygous original
// shows nothing.
TEST(Variants, OneTraceAndAReferenceGiveItsGenotype) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    const size_t slot = maker.Pair().Columns.size() / 2;
    const uint8_t called = maker.Pair().Bases[slot], second = called == 8 ? 1 : 8;
    const std::string reference = OwnLetters(maker.Forward(*maker.Make({}, nullptr)));
    enum class TForm { Homozygous, AsCalled, NoQualityValues, CalledN };
    for (const TForm form : {TForm::Homozygous, TForm::AsCalled, TForm::NoQualityValues, TForm::CalledN}) {
        auto p = form == TForm::Homozygous ? maker.Make({}, nullptr) : maker.Make({{slot, second, 0.5}}, nullptr);
        const uint32_t read = KeepForwardAlone(*p, maker);
        TSample& s = p->Sample[read];
        if (form == TForm::NoQualityValues) std::fill(s.QualityScores.begin(), s.QualityScores.end(), '\0');
        if (form == TForm::CalledN) CallMixedAsN(s, maker.Pair().ForwardIndex[slot], 0.33);
        AddReference(*p, "ref", reference);
        const TVariantCall call = CallVariants(*p);
        const std::string name = std::to_string(static_cast<int>(form));
        ASSERT_EQ(ReadsGenotypedAlone(*p, call), std::vector<std::string>{maker.ForwardName()}) << name;
        if (form == TForm::Homozygous) {
            EXPECT_TRUE(call.Variants.empty()) << name << ": " << VariantsTSV(*p, call);
            continue;
        }
        ASSERT_EQ(call.Variants.size(), 1u) << name << ": " << VariantsTSV(*p, call);
        const TVariant& v = call.Variants[0];
        EXPECT_EQ(v.Read, static_cast<int>(read));
        EXPECT_EQ(v.Genotype(), "0/1") << name;
        EXPECT_EQ(v.Ref + v.Alt, std::string({CodeToLetter(called), CodeToLetter(second)})) << name;
        EXPECT_GE(v.Quality, 20) << name;
        // The read shows both peaks: it counts for both alleles; the sample is the read.
        const std::string body = Body(VariantsVCF(*p, call));
        EXPECT_NE(body.find("\t0/1:" + std::to_string(v.Quality) + ":1:1,1:"), std::string::npos) << name << body;
        EXPECT_NE(VariantsVCF(*p, call).find("\t" + VCFSampleName(maker.ForwardName()) + "\n"), std::string::npos);
    }
}

// A heterozygous indel in one trace: one indel record of its length, both alleles with their
// shares, and no homozygous call from the mixed stretch past it, N-called or not.
TEST(Variants, OneTraceWithAHeterozygousIndelGivesBothAllelesAndNoFalseCalls) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    const std::string reference = OwnLetters(maker.Forward(*maker.Make({}, nullptr)));
    struct TCase {
        int Shift;
        double Fraction; // of the second allele
        bool CalledN;
    };
    for (const TCase& c : {TCase{7, 0.5, false}, TCase{7, 0.3, true}, TCase{-3, 0.3, false}, TCase{-3, 0.5, true}}) {
        const int shift = c.Shift;
        const bool calledN = c.CalledN;
        const TIndelTruth indel{maker.Pair().Columns.size() / 3, shift, c.Fraction};
        auto p = maker.Make({}, &indel);
        const uint32_t read = KeepForwardAlone(*p, maker);
        if (calledN) CallMixedAsN(p->Sample[read], maker.Pair().ForwardIndex[indel.Slot], 0.33);
        AddReference(*p, "ref", reference);
        const TVariantCall call = CallVariants(*p);
        const std::string name = std::to_string(shift) + (calledN ? " N" : "");
        ASSERT_EQ(call.Variants.size(), 1u) << name << ": " << VariantsTSV(*p, call);
        const TVariant& v = call.Variants[0];
        EXPECT_TRUE(v.Heterozygous) << name;
        EXPECT_EQ(static_cast<int>(v.Ref.size()) - static_cast<int>(v.Alt.size()), shift) << name;
        EXPECT_EQ((v.Ref + v.Alt).find('N'), std::string::npos) << name;
        ASSERT_EQ(call.Alleles.size(), 1u) << name;
        const TReadAlleles& a = call.Alleles[0];
        EXPECT_EQ(a.Read, static_cast<int>(read));
        EXPECT_EQ(std::set<int>({a.First.Change, a.Second.Change}), std::set<int>({0, -shift})) << name;
        // The reference's allele carries the larger share of the signal, as mixed in.
        EXPECT_NEAR(a.First.Share, 1 - c.Fraction, 0.12) << name;
        if (c.Fraction < 0.5) {
            EXPECT_EQ(a.First.Change, 0) << name;
        }
        EXPECT_NEAR(a.First.Share + a.Second.Share, 1.0, 1e-9);
        EXPECT_EQ(static_cast<int>(a.First.Letters.size()) - static_cast<int>(a.Second.Letters.size()),
                  a.First.Change - a.Second.Change)
            << name;
        const std::string fasta = AllelesFASTA(*p, call);
        EXPECT_EQ(fasta.rfind(">" + VCFSampleName(maker.ForwardName()) + " allele=1 share=", 0), 0u) << fasta;
    }
}

// A reference inside a contig gives coordinates only: the same variants on its own strand, and
// reads alone make the depth.
TEST(Variants, AReferenceInsideAContigIsNoEvidence) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    auto p = maker.Make({}, nullptr);
    p->ConsensusEnds = {};
    std::string consensus = ConsensusLetters(*p);
    std::replace(consensus.begin(), consensus.end(), 'N', 'A');
    consensus[300] = consensus[300] == 'C' ? 'G' : 'C';
    // Given on the other strand, it joins the contig turned round.
    const int ref = AddReference(*p, "ref", ReverseComplementLetters(consensus));
    auto positions = [&] {
        std::vector<std::string> out;
        for (const TVariant& v : CallVariants(*p).Variants) {
            out.push_back(std::to_string(v.Position) + v.Ref + ">" + v.Alt);
            EXPECT_EQ(v.DepthForward + v.DepthReverse, 2) << out.back();
            EXPECT_EQ(v.Read, -1);
        }
        return out;
    };
    const std::vector<std::string> outside = positions();
    ASSERT_EQ(outside.size(), 1u);
    while (!p->Contig.empty()) DissolveContig(*p, 0);
    for (TSample& s : p->Sample) s.IsSelected = true;
    Bit4kmerAssemble(*p, *p);
    ASSERT_EQ(p->Contig.size(), 1u);
    ASSERT_NE(p->Sample[static_cast<size_t>(ref)].ContigID, 0u) << "the reference joined the contig";
    EXPECT_EQ(positions(), outside);
}

TEST(Variants, SampleNamesKeepTheirNumbers) {
    EXPECT_EQ(VCFSampleName("Contig 1"), "Contig_1");
    EXPECT_EQ(VCFSampleName("A01 F,R"), "A01_F_R");
}

// One chromatogram and a reference on the batch tool: its heterozygous indel comes out with both
// alleles, the read named as genotyped on its own; a reference it does not match ends with 1.
TEST(Variants, TheBatchToolGenotypesASingleTrace) {
    REQUIRE_SHARED_DATA();
    const TTempDir dir;
    const std::string cli = std::string("'") + AMPLIKO_CLI_PATH + "' --quiet --data-dir '" + dir.Path.string() + "' ";
    const std::string trace = SharedFile("abif/sangerseqR_heterozygous.ab1");
    // The read's own calls as the reference: past the indel they are a mixture of both alleles,
    // and the trace still tells the two apart.
    ASSERT_EQ(std::system((cli + "-f '" + trace + "' --export-reads '" + dir.File("read.fa") + "'").c_str()), 0);
    dir.Write("unrelated.fa", ">unrelated\n" + std::string(300, 'A') + std::string(300, 'C') + "\n");
    const std::string run = cli + "-f '" + trace + "' --quality-score-clipping 20 -a --variants '" + dir.File("v.tsv") +
                            "' --alleles '" + dir.File("alleles.fa") + "' 2>'" + dir.File("err") + "' --reference ";
    EXPECT_EQ(WEXITSTATUS(std::system((run + "'" + dir.File("read.fa") + "'").c_str())), 0) << ReadFile(dir.File("err"));
    EXPECT_NE(ReadFile(dir.File("err")).find("genotyped on its own (in no contig): sangerseqR_heterozygous"), std::string::npos);
    const std::string tsv = ReadFile(dir.File("v.tsv"));
    EXPECT_NE(tsv.find("sangerseqR_heterozygous\tsangerseqR_heterozygous\t"), std::string::npos) << tsv;
    EXPECT_NE(tsv.find("\t0/1\thet\t"), std::string::npos) << tsv;
    const std::string alleles = ReadFile(dir.File("alleles.fa"));
    EXPECT_NE(alleles.find(" allele=2 share="), std::string::npos) << alleles;
    EXPECT_EQ(WEXITSTATUS(std::system((run + "'" + dir.File("unrelated.fa") + "'").c_str())), 1);
    EXPECT_NE(ReadFile(dir.File("err")).find("no variants could be called: no contig or read matches a reference"),
              std::string::npos)
        << ReadFile(dir.File("err"));
}

// A stretch of double peaks no indel explains (two templates, a mixed tail left unclipped) gives
// no call, heterozygous or not, and a note naming the read; the read's other bases are called.
TEST(Variants, AStretchMixedBeyondAnIndelIsLeftOutWithANote) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    const TPairLayout& pair = maker.Pair();
    std::vector<TSnvTruth> mixed;
    for (size_t slot = 100; slot < 180; ++slot)
        if (std::popcount(pair.Bases[slot]) == 1)
            mixed.push_back({slot, static_cast<uint8_t>(pair.Bases[slot] == 8 ? 4 : 8), 0.5});
    const size_t lone = 300; // a heterozygous base well away from it
    const uint8_t second = pair.Bases[lone] == 8 ? 1 : 8;
    mixed.push_back({lone, second, 0.5});
    auto p = maker.Make(mixed, nullptr);
    const uint32_t read = KeepForwardAlone(*p, maker);
    AddReference(*p, "ref", OwnLetters(maker.Forward(*maker.Make({}, nullptr))));
    const TVariantCall call = CallVariants(*p);
    const int64_t from = PositionOfBase(p->Sample[read], pair.ForwardIndex[100]),
                  to = PositionOfBase(p->Sample[read], pair.ForwardIndex[179]);
    ASSERT_EQ(call.Variants.size(), 1u) << VariantsTSV(*p, call);
    EXPECT_EQ(call.Variants[0].ContigColumn, PositionOfBase(p->Sample[read], pair.ForwardIndex[lone]));
    EXPECT_TRUE(call.Variants[0].Heterozygous);
    ASSERT_EQ(call.Notes.size(), 1u);
    EXPECT_EQ(call.Notes[0].rfind(maker.ForwardName() + ": bases ", 0), 0u) << call.Notes[0];
    EXPECT_NE(call.Notes[0].find("beyond what a heterozygous indel explains"), std::string::npos);
    // It names about the stretch (the windows reach a little past its ends).
    long first = 0, last = 0;
    ASSERT_EQ(std::sscanf(call.Notes[0].c_str() + maker.ForwardName().size(), ": bases %ld to %ld", &first, &last), 2);
    EXPECT_NEAR(static_cast<double>(first), static_cast<double>(from), 25);
    EXPECT_NEAR(static_cast<double>(last), static_cast<double>(to), 25);
}

// A clone against its expected sequence: what both strands cover and agrees matches; a changed
// base differs; sequence past the reads, or read by one strand only, is incomplete, with where.
TEST(Variants, TheCloneCheckGivesEachSpecimenAVerdict) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    auto p = maker.Make({}, nullptr);
    p->ConsensusEnds = {TConsensusEndsKind::BothStrands, 0};
    std::string both = ConsensusLetters(*p);
    std::replace(both.begin(), both.end(), 'N', 'A');
    p->ConsensusEnds = {};
    std::string whole = ConsensusLetters(*p);
    std::replace(whole.begin(), whole.end(), 'N', 'A');
    std::string changed = both;
    changed[100] = changed[100] == 'A' ? 'G' : 'A';
    struct TCase {
        std::string Expected, Verdict, Detail;
    };
    for (const TCase& c :
         {TCase{both, "matches", ""}, TCase{changed, "differs", "g.101"},
          TCase{whole + "ACGTACGTACGTACGTACGT", "incomplete", " not covered"}, TCase{whole, "incomplete", " one strand"}}) {
        TSample expected = ReadSample(c.Expected);
        expected.Name = "clone";
        TSpecimenResult r;
        r.Name = "S1";
        r.Contig = 0;
        CheckClone(*p, r, expected);
        EXPECT_EQ(r.CloneVerdict, c.Verdict) << c.Detail;
        EXPECT_NE(CloneCheckText(r).find(c.Detail), std::string::npos) << CloneCheckText(r);
    }
    // Several expected records: the sample sheet names each specimen's; one it does not name is
    // left unchecked, and said so.
    TSpecimenResultArray results(1);
    results[0].Name = "S1";
    results[0].Contig = 0;
    results[0].Samples = {0, 1};
    TSample a = ReadSample(both), b = ReadSample(changed);
    a.Name = "cloneA";
    b.Name = "cloneB another record";
    EXPECT_EQ(CheckClones(*p, results, {a, b}).size(), 1u);
    EXPECT_EQ(results[0].CloneVerdict, "");
    b.Name = "S1"; // a record named as the specimen is its own
    EXPECT_TRUE(CheckClones(*p, results, {a, b}).empty());
    EXPECT_EQ(results[0].CloneVerdict, "differs");
    b.Name = "cloneB another record";
    p->SpecimenTableIn[p->Sample[0].Name] = {"S1", "", 'F', "cloneB"};
    EXPECT_TRUE(CheckClones(*p, results, {a, b}).empty());
    EXPECT_EQ(results[0].CloneVerdict, "differs");
}

// The batch tool's clone check: the verdict in the specimen table and in the report's JSON; a
// file that holds no sequence ends with status 1.
TEST(Variants, TheBatchToolChecksClonesAgainstTheirExpectedSequence) {
    REQUIRE_SHARED_DATA();
    const TTempDir dir;
    const std::string cli = std::string("'") + AMPLIKO_CLI_PATH + "' --quiet --data-dir '" + dir.Path.string() + "' -f '" +
                            SharedFile("abif/overlap/Achl_ACHLO006-09_1_F.ab1") + "' -f '" +
                            SharedFile("abif/overlap/Achl_ACHLO006-09_2_R.ab1") + "' --quality-score-clipping 20 -a ";
    ASSERT_EQ(std::system((cli + "--export-consensus '" + dir.File("expected.fa") + "'").c_str()), 0);
    ASSERT_EQ(std::system((cli + "--expect '" + dir.File("expected.fa") + "' --specimen-table '" + dir.File("s.tsv") +
                           "' --report-json '" + dir.File("r.json") + "'")
                              .c_str()),
              0);
    const std::string table = ReadFile(dir.File("s.tsv"));
    EXPECT_NE(table.find("\theterozygous\tclone_check\n"), std::string::npos) << table;
    // The consensus's ends are read by one strand only.
    EXPECT_NE(table.find("\tincomplete: 1-"), std::string::npos) << table;
    EXPECT_NE(ReadFile(dir.File("r.json")).find("\"verdict\": \"incomplete\""), std::string::npos);
    dir.Write("empty.fa", "");
    EXPECT_EQ(WEXITSTATUS(std::system((cli + "--expect '" + dir.File("empty.fa") + "' 2>/dev/null").c_str())), 1);
}

// The mixed-bases consensus of a read with a het indel shows both decomposed alleles' bases past
// the breakpoint (the original's base among them), not a first choice between them.
TEST(Variants, TheMixedConsensusFollowsBothAllelesPastAHetIndel) {
    REQUIRE_SHARED_DATA();
    const TPairMaker maker = SharedPair();
    ASSERT_TRUE(maker.Ok());
    const TIndelTruth indel{maker.Pair().Columns.size() / 3, 9, 0.5};
    auto p = maker.Make({}, &indel);
    const uint32_t read = KeepForwardAlone(*p, maker);
    const std::string original = OwnLetters(maker.Forward(*maker.Make({}, nullptr)));
    TSample& s = p->Sample[read];
    s.ContigID = 1;
    s.Offset = 0;
    TContig c;
    c.SeqID = {read};
    c.ConsensusType = ctMixedBases;
    p->Contig.push_back(c);
    p->Contig[0].Consensus = CreateGlobalConsensusSequence(*p, 0);
    const TContig& contig = p->Contig[0];
    const int64_t from = PositionOfBase(s, maker.Pair().ForwardIndex[indel.Slot]) + 5;
    size_t compared = 0, holding = 0, twoBases = 0;
    for (int64_t position = from; position < from + 150; ++position) {
        const int64_t k = position - contig.Offset;
        if (k < 1 || k > static_cast<int64_t>(contig.Consensus.size())) break;
        const auto code = static_cast<uint8_t>(contig.Consensus[static_cast<size_t>(k - 1)]);
        ++compared;
        holding += (code & LetterToCode(original[static_cast<size_t>(position - 1)])) != 0;
        twoBases += std::popcount(code) == 2;
    }
    ASSERT_GT(compared, 100u);
    EXPECT_GT(static_cast<double>(holding), 0.97 * static_cast<double>(compared));
    EXPECT_GT(static_cast<double>(twoBases), 0.6 * static_cast<double>(compared));
}

// Reads in no contig that match no reference are named in one note, not one note each: a project
// of thousands of unassembled reads keeps its notes readable.
TEST(Variants, LoneReadsThatMatchNothingShareOneNote) {
    TAssemblyProject p;
    for (int i = 0; i < 12; ++i) {
        p.Sample.push_back(ReadSample("ACGTTGCAAGGCTTACGATCGATTACGGATCCATGCATGCAAGTCCGATAGCTAGGCTAACGT"));
        p.Sample.back().Name = "read" + std::to_string(i + 1);
    }
    AddReference(p, "ref", std::string(200, 'A'));
    const TVariantCall call = CallVariants(p);
    ASSERT_EQ(call.Notes.size(), 1u);
    EXPECT_EQ(call.Notes[0].rfind("12 reads in no contig match no reference at least 80 % over half their length: read1, "
                                  "read2,",
                                  0),
              0u)
        << call.Notes[0];
    EXPECT_NE(call.Notes[0].find("read10 and 2 more"), std::string::npos) << call.Notes[0];
}
