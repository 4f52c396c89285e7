// Text files read the same whether plain, gzip or BGZF compressed, recognised by their first
// bytes whatever the name says; a cut-short stream names the file, and the reads before the
// damage stay.
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_Project.h"
#include "formats/NB_TextOutput.h"
#include "support/TestSupport.h"

#include <htslib/bgzf.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ampliko;

using testsupport::SharedFile;
using testsupport::TTempDir;

namespace {
std::string ReadsOf(const std::string& file, const std::string& data) {
    TAssemblyProject p(nullptr, data);
    AddAnyReadableFile(p, file);
    std::string all;
    for (const TSample& s : p.Sample) all += s.Name + "|" + s.SSSeq + "|" + s.QualityScores + "\n";
    return all;
}

// Writes `text` gzip-compressed: BGZF blocks, or (plain) one deflate stream as gzip writes it.
void WriteCompressed(const std::string& path, const std::string& text, bool bgzf) {
    BGZF* out = bgzf_open(path.c_str(), bgzf ? "w" : "wg");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(bgzf_write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(bgzf_close(out), 0);
}
} // namespace

TEST(CompressedInput, EveryTextFormatReadsTheSameCompressed) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    const char* files[] = {"fasta/E3MFGYR02_random_10_reads.fasta",
                           "fastq/wrapping_original_sanger.fastq",
                           "fastq/illumina_full_range_original_illumina.fastq",
                           "genbank/NC_005816.gb",
                           "embl/U87107.embl",
                           "sam/samspec1.4example.sam",
                           "illumina/s_1_sequence.txt",
                           "illumina/s_1_1_0001_qseq.txt",
                           "illumina/s_1_0001_seq.txt",
                           "solid/F3-unique-3.v2.gff",
                           "solid/solid.csfasta"};
    for (const char* relative : files) {
        SCOPED_TRACE(relative);
        const std::filesystem::path plain = SharedFile(relative);
        const std::string expected = ReadsOf(plain.string(), dir.File("data"));
        ASSERT_FALSE(expected.empty());
        const std::string text = testsupport::ReadFile(plain.string());
        for (bool bgzf : {true, false}) {
            // The name keeps the format's own ending, with .gz after it.
            const std::string packed = dir.File(std::string(bgzf ? "b-" : "g-") + plain.filename().string() + ".gz");
            WriteCompressed(packed, text, bgzf);
            EXPECT_EQ(ReadsOf(packed, dir.File("data")), expected) << (bgzf ? "BGZF" : "gzip");
        }
    }
}

// A read named after its file is named alike whether the file is compressed or not.
TEST(CompressedInput, NamesFromFilesLeaveTheCompressionOut) {
    TTempDir dir;
    const std::string text = "ACGTACGT\n";
    for (const std::string file : {"reads.txt", "reads.txt.GZ", "reads.txt.bgz"}) {
        const std::string path = dir.File(file);
        if (file == "reads.txt")
            dir.Write(file, text);
        else
            WriteCompressed(path, text, file.ends_with("bgz"));
        TAssemblyProject p(nullptr, dir.File("data"));
        ASSERT_EQ(AddAnyReadableFile(p, path), TImportOutcome::Read) << file;
        ASSERT_EQ(p.Sample.size(), 1u) << file;
        EXPECT_EQ(p.Sample[0].Name, "reads") << file;
    }
}

TEST(CompressedInput, ACutShortStreamIsNamedAndKeepsTheReadsBefore) {
    TTempDir dir;
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "@read" + std::to_string(i) + "\nACGTACGTACGTAC\n+\nIIIIIIIIIIIIII\n";
    for (bool bgzf : {true, false}) {
        const std::string whole = dir.File("whole.fastq.gz");
        WriteCompressed(whole, text, bgzf);
        const std::string bytes = testsupport::ReadFile(whole);
        // Cut in its middle, within its first block, after the header alone, and (BGZF) at a
        // block's border, its closing empty block gone.
        std::vector<size_t> cuts{bytes.size() / 2, size_t{40}, size_t{12}};
        if (bgzf) cuts.push_back(bytes.size() - 28);
        for (size_t keep : cuts) {
            const std::string cut = dir.Write("cut.fastq.gz", bytes.substr(0, keep));
            TAssemblyProject p(nullptr, dir.File("data"));
            try {
                AddAnyReadableFile(p, cut);
                ADD_FAILURE() << "a cut-short stream was read as whole";
            } catch (const EFileError& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find("cut.fastq.gz"), std::string::npos) << message;
                EXPECT_NE(message.find("damaged or cut short near byte"), std::string::npos) << message;
            }
            // What the reader had appended before the damage stays, in the file's order (this
            // reader looks ahead, so here that is nothing).
            EXPECT_LE(p.Sample.size(), keep + 28 == bytes.size() ? 20000u : 19999u);
            for (size_t k = 0; k < p.Sample.size(); ++k) ASSERT_EQ(p.Sample[k].Name, "read" + std::to_string(k));
        }
    }
}

// Compressions the readers do not take are named with what to do, never read as text.
TEST(CompressedInput, OtherCompressionsAreNamed) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    for (const auto& [bytes, name] : {std::pair<std::string, std::string>{"BZh91AY&SY", "bzip2"},
                                      {std::string("\xfd"
                                                   "7zXZ\0\0\x04",
                                                   8),
                                       "xz"},
                                      {std::string("\x28\xb5\x2f\xfd\x24\x00", 6), "Zstandard"}}) {
        try {
            AddAnyReadableFile(p, dir.Write("reads.fastq.x", bytes));
            ADD_FAILURE() << name;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find("is compressed with " + name), std::string::npos) << e.what();
        }
    }
}

// A compressed export is written the one safe way: a link planted at the name such exports once
// used for their temporary file is not followed, a link given as the output is written through
// to its target, and the file reads back.
TEST(CompressedOutput, WrittenTheSafeWay) {
    TTempDir dir;
    const std::string victim = dir.Write("victim", "keep me");
    const std::string out = dir.File("reads.fasta.gz");
    std::filesystem::create_symlink(victim, out + ".ampliko-save-" + std::to_string(::getpid()));
    WriteExportFile(out, ">r\nACGT\n");
    EXPECT_EQ(testsupport::ReadFile(victim), "keep me");
    EXPECT_EQ(ReadsOf(out, dir.File("data")), "r|" + testsupport::Seq("ACGT") + "|\n");

    const std::string target = dir.File("target.fasta.gz"), link = dir.File("link.fasta.gz");
    std::filesystem::create_symlink(target, link);
    WriteExportFile(link, ">s\nGG\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadsOf(target, dir.File("data")), "s|" + testsupport::Seq("GG") + "|\n");
}

// A compressed file may expand only as far as real reads do: a small file that unpacks to far
// more is refused with the file and the limit named, before it takes the machine's memory; the
// project's limits (the batch tool's --max-expansion and --max-input-size) let a real one in.
TEST(CompressedInput, ExpansionIsBounded) {
    TTempDir dir;
    const std::string bomb = dir.File("bomb.fasta.gz");
    WriteCompressed(bomb, ">r\n" + std::string(4 << 20, 'A') + "\n", false);
    ASSERT_LT(std::filesystem::file_size(bomb), 40000u);
    struct {
        double Expansion;
        uint64_t Size;
        const char* Refusal; // empty: read
    } cases[] = {
        {kDefaultMaxInputExpansion, kDefaultMaxInputSize, "expands to more than 1.0 MiB uncompressed (the limits are 100 times"},
        {1e6, kDefaultMaxInputSize, ""},
        {1e6, 2 << 20, "expands to more than 2.0 MiB uncompressed"},
    };
    for (const auto& c : cases) {
        TAssemblyProject p(nullptr, dir.File("data"));
        p.MaxInputExpansion = c.Expansion;
        p.MaxInputSize = c.Size;
        if (*c.Refusal == 0) {
            EXPECT_EQ(AddAnyReadableFile(p, bomb), TImportOutcome::Read);
            EXPECT_EQ(p.Sample.size(), 1u);
            continue;
        }
        try {
            AddAnyReadableFile(p, bomb);
            ADD_FAILURE() << "read " << c.Refusal;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(bomb), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Refusal), std::string::npos) << e.what();
        }
        EXPECT_LE(p.Sample.size(), 1u) << "at most the record cut short";
    }
}
