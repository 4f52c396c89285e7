// Contigs as BAM: reads aligned to their consensus, with insertions, deletions and soft clips,
// read back with htslib and checked by samtools where it is installed.
#include "assembly/NB_Assembler.h"
#include "assembly/NB_BamExport.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include <htslib/sam.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ampliko;

using testsupport::TTempDir;

namespace {
std::string CigarText(const TAlignedRead& a) {
    std::string text;
    for (const auto& [op, n] : a.Cigar) text += std::to_string(n) + op;
    return text;
}

// What a shell command prints; empty when it cannot run.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buf{};
        for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) out.append(buf.data(), n);
        ::pclose(pipe);
    }
    return out;
}

// Consensus positions (the contig starts at column 3), with a gap column at 5:
//   consensus    ACGT-ACGTACGT
//   r0         TTACGT-ACGTA      two trimmed bases, then the clear range
//   r1             GTTACG        a T where the consensus has its gap column
//   r2                -CGTACGT   read reversed; a gap where the consensus has A
struct TBamFixture {
    explicit TBamFixture(const std::string& data, TProjectHost* host = nullptr) : P(host, data) {
        Add(EncodeSequence("TTACGT") + '\0' + EncodeSequence("ACGTA"), 0, 3);
        Add(EncodeSequence("GTTACG"), 4, 1);
        Add('\0' + EncodeSequence("CGTACGT"), 7, 1);
        P.Sample[2].IsReverseComplementary = true;
        TContig c;
        c.Name = "Contig 1";
        c.SeqID = {0, 1, 2};
        c.Offset = 2;
        c.Consensus = LettersToCodes("ACGT") + '\0' + LettersToCodes("ACGTACGT");
        P.Contig.push_back(c);
        testsupport::AddRead(P, "GGGGCCCC"); // in no contig
    }
    void Add(const std::string& bytes, uint32_t offset, uint32_t left) {
        TSample s = testsupport::ReadSample("A");
        s.Name = "r" + std::to_string(P.Sample.size());
        s.SSSeq = bytes;
        s.Offset = offset;
        s.LeftTrim = left;
        s.RightTrim = static_cast<uint32_t>(bytes.size());
        s.QualityScores.assign(bytes.size(), '\x1e');
        s.SrcFile = "/runs/plate 1/" + s.Name + ".ab1";
        s.ContigID = 1;
        P.Sample.push_back(s);
    }
    TAssemblyProject P;
};
} // namespace

TEST(BamExport, ReadsAlignedToTheConsensus) {
    TTempDir dir;
    TBamFixture f(dir.File("data"));
    ASSERT_EQ(ReferenceOfContig(f.P.Contig[0]), "ACGTACGTACGT");
    const std::vector<TAlignedRead> reads = AlignedReadsOfContig(f.P, 0);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].Position, 0);
    EXPECT_EQ(CigarText(reads[0]), "2S9M") << "a gap against the gap column is no operation";
    EXPECT_EQ(reads[0].Bases, "TTACGTACGTA");
    EXPECT_EQ(reads[0].Phred, std::string(11, '\x1e'));
    EXPECT_EQ(reads[1].Position, 2);
    EXPECT_EQ(CigarText(reads[1]), "2M1I3M");
    EXPECT_EQ(reads[2].Position, 5);
    EXPECT_EQ(CigarText(reads[2]), "7M") << "a deletion before the first aligned base is no part of it";
    EXPECT_TRUE(reads[2].Reverse);
    EXPECT_EQ(ReferenceNames(f.P), std::vector<std::string>{"Contig_1"});
}

// Written with htslib, the file reads back: sorted, indexed, a read group per source file, the
// read in no contig unmapped at the end, and the consensus FASTA beside it.
TEST(BamExport, TheFileReadsBackAndPassesSamtools) {
    TTempDir dir;
    TBamFixture f(dir.File("data"));
    const std::string bam = dir.File("contigs.bam");
    ExportBAM(f.P, bam);
    EXPECT_TRUE(std::filesystem::exists(bam + ".bai"));
    EXPECT_EQ(testsupport::ReadFile(dir.File("contigs.fasta")), ">Contig_1\nACGTACGTACGT\n");
    std::unique_ptr<samFile, int (*)(samFile*)> in(sam_open(bam.c_str(), "r"), hts_close);
    ASSERT_TRUE(in);
    std::unique_ptr<sam_hdr_t, void (*)(sam_hdr_t*)> header(sam_hdr_read(in.get()), sam_hdr_destroy);
    ASSERT_TRUE(header);
    EXPECT_EQ(sam_hdr_nref(header.get()), 1);
    EXPECT_EQ(sam_hdr_tid2len(header.get(), 0), 12);
    std::unique_ptr<bam1_t, void (*)(bam1_t*)> b(bam_init1(), bam_destroy1);
    std::vector<std::string> seen;
    while (sam_read1(in.get(), header.get(), b.get()) >= 0) {
        const uint8_t* rg = bam_aux_get(b.get(), "RG");
        seen.push_back(std::string(bam_get_qname(b.get())) + " " + std::to_string(b->core.pos) + " " +
                       std::to_string(b->core.flag) + " " + (rg ? bam_aux2Z(rg) : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"r0 0 0 r0.ab1", "r1 2 0 r1.ab1", "r2 5 16 r2.ab1", "read3 -1 4 pasted"}));
    REQUIRE_TOOL("samtools");
    EXPECT_EQ(std::system(("samtools quickcheck '" + bam + "'").c_str()), 0);
    EXPECT_EQ(Output("samtools view -c '" + bam + "' Contig_1"), "3\n");
}

// Real pairs assembled by specimen: samtools counts the reads of each contig and the depth at
// three places as the project has them.
TEST(BamExport, SamtoolsAgreesWithTheProject) {
    REQUIRE_SHARED_DATA();
    REQUIRE_TOOL("samtools");
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    const std::string reads = testsupport::SharedFile("abif/overlap/Achl_ACHLO006-09");
    for (const char* end : {"_1_F.ab1", "_2_R.ab1"}) testsupport::LoadFile(p, reads + end);
    p.DoQualityScoreClipping = true;
    p.ProbabilityClippingValue = 20;
    TrimSequences(p, p);
    Bit4kmerAssemble(p, p);
    ASSERT_EQ(p.Contig.size(), 1u);
    const std::string bam = dir.File("pair.bam");
    ExportBAM(p, bam);
    const std::string name = ReferenceNames(p)[0];
    EXPECT_EQ(Output("samtools view -c '" + bam + "' '" + name + "'"), "2\n");
    EXPECT_EQ(Output("samtools view -H '" + bam + "' | grep -c '^@SQ'"), "1\n");
    // Depth at reference positions: reads whose clear range holds a base in that column.
    const TContig& c = p.Contig[0];
    for (int64_t wanted : {20, 300, 600}) {
        int64_t column = 0, reference = 0;
        for (int64_t k = 1; k <= static_cast<int64_t>(c.Consensus.size()) && reference < wanted; ++k)
            if (c.Consensus[static_cast<size_t>(k - 1)] != 0) ++reference, column = k + c.Offset;
        int depth = 0;
        for (uint32_t id : c.SeqID) {
            const TSample& s = p.Sample[id];
            const int64_t pos = column - s.Offset;
            const int64_t first = std::max<uint32_t>(s.LeftTrim, 1), last = s.RightTrim;
            depth += pos >= first && pos <= last && s.SSSeq[static_cast<size_t>(pos - 1)] != 0;
        }
        const std::string region = name + ":" + std::to_string(wanted) + "-" + std::to_string(wanted);
        EXPECT_EQ(Output("samtools depth -a -r '" + region + "' '" + bam + "'"),
                  name + "\t" + std::to_string(wanted) + "\t" + std::to_string(depth) + "\n");
    }
}

TEST(BamExport, WellsInReadNames) {
    const struct {
        const char* name;
        const char* well;
    } cases[] = {
        {"plate3_A01_F", "A01"}, {"P24-rev", "P24"}, {"x.h7.ab1", "H07"},          {"B12", "B12"}, {"Q01_F", ""},
        {"A25_F", ""},           {"A00_F", ""},      {"Achl_ACHLO006-09_1_F", ""}, {"CA01_F", ""}, {"plate 1 C3 fwd", "C03"}};
    for (const auto& c : cases) EXPECT_EQ(WellOfName(c.name), c.well) << c.name;
}

// Outputs go through the safe writer: a link planted at the name the export once used for its
// temporary file leads nowhere, a link given as the output is written through, and a pipe is
// written in place with nothing made beside it (there is no folder of its own to put it in).
TEST(BamExport, WritesNeitherThroughPlantedLinksNorOverPipes) {
    TTempDir dir;
    testsupport::TRecordingHost host;
    TBamFixture f(dir.File("data"), &host);
    const TAssemblyProject& p = f.P;
    const std::string victim = dir.Write("victim", "keep me");
    const std::string bam = dir.File("out.bam");
    for (const std::string& planted :
         {bam + ".ampliko-save-" + std::to_string(::getpid()), bam + ".bai.ampliko-save-" + std::to_string(::getpid())})
        std::filesystem::create_symlink(victim, planted);
    ExportBAM(p, bam);
    EXPECT_EQ(testsupport::ReadFile(victim), "keep me");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(bam + ".bai")));

    const std::string target = dir.File("real.bam"), link = dir.File("link.bam");
    std::filesystem::create_symlink(target, link);
    ExportBAM(p, link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_GT(std::filesystem::file_size(target), 0u);

    const std::string pipe = dir.File("pipe.bam");
    testsupport::TPipeReader reader(pipe);
    ExportBAM(p, pipe);
    const std::string drained = reader.Wait();
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(drained.substr(0, 2), "\x1f\x8b") << "BGZF data came through the pipe";
    EXPECT_FALSE(std::filesystem::exists(pipe + ".bai"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("pipe.fasta")));
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find("no index and no consensus FASTA"), std::string::npos) << host.Messages[0];
}

// Reference names follow SAM's rule for them; a changed name keeps its original as DS, and the
// same name stands in the header, the records and the FASTA beside the file.
TEST(BamExport, ReferenceNamesFollowTheRuleForThem) {
    TTempDir dir;
    TBamFixture f(dir.File("data"));
    TContig second = f.P.Contig[0];
    second.SeqID.clear();
    f.P.Contig[0].Name = "=x (a), {b}";
    for (const char* name : {"a b", "a(b", "Contig@1|ok"}) {
        second.Name = name;
        f.P.Contig.push_back(second);
    }
    EXPECT_EQ(ReferenceNames(f.P), (std::vector<std::string>{"contig_1=x__a____b_", "a_b", "a_b_2", "Contig@1|ok"}));
    const std::string bam = dir.File("names.bam");
    ExportBAM(f.P, bam);
    const std::string fasta = testsupport::ReadFile(dir.File("names.fasta"));
    EXPECT_EQ(fasta.substr(0, fasta.find('\n')), ">contig_1=x__a____b_");
    std::unique_ptr<samFile, int (*)(samFile*)> in(sam_open(bam.c_str(), "r"), hts_close);
    ASSERT_TRUE(in);
    std::unique_ptr<sam_hdr_t, void (*)(sam_hdr_t*)> header(sam_hdr_read(in.get()), sam_hdr_destroy);
    ASSERT_TRUE(header);
    const std::string text = sam_hdr_str(header.get());
    EXPECT_NE(text.find("@SQ\tSN:contig_1=x__a____b_\tLN:12\tDS:=x (a), {b}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@SQ\tSN:Contig@1|ok\tLN:12\n"), std::string::npos) << text;
    REQUIRE_TOOL("samtools");
    EXPECT_EQ(std::system(("samtools quickcheck '" + bam + "'").c_str()), 0);
    EXPECT_EQ(Output("samtools view -F 4 '" + bam + "' | cut -f3 | sort -u"), "contig_1=x__a____b_\n");
}
