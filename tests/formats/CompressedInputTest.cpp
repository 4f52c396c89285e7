// Text files read the same whether plain, gzip or BGZF compressed, recognised by their first
// bytes whatever the name says; a cut-short stream names the file and adds nothing.
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_Project.h"
#include "support/TestSupport.h"

#include <htslib/bgzf.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ampliko;

using testsupport::SharedFile;
using testsupport::TTempDir;

namespace {
// Flattens an import into one string, a line of name, bases and qualities per sample, so that two
// imports compare with a single equality. The bases stay in their stored encoding, which is enough
// for comparing. Each call uses a fresh project, so nothing carries over from an earlier import.
std::string ReadsOf(const std::string& file, const std::string& data) {
    TAssemblyProject p(nullptr, data);
    AddAnyReadableFile(p, file);
    std::string all;
    for (const TSample& s : p.Sample) all += s.Name + "|" + s.SSSeq + "|" + s.QualityScores + "\n";
    return all;
}

// Writes `text` gzip-compressed: BGZF blocks, or (plain) one deflate stream as gzip writes it.
void WriteCompressed(const std::string& path, const std::string& text, bool bgzf) {
    // In htslib, "w" writes BGZF blocks and the added "g" switches to ordinary gzip.
    BGZF* out = bgzf_open(path.c_str(), bgzf ? "w" : "wg");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(bgzf_write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closing flushes what is still buffered, so the file is complete only after this returns 0.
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
        // Without this, a format that gave no samples would pass below by comparing empty with
        // empty.
        ASSERT_FALSE(expected.empty());
        const std::string text = testsupport::ReadFile(plain.string());
        for (bool bgzf : {true, false}) {
            // The name keeps the format's own ending, with .gz after it.
            const std::string packed = dir.File(std::string(bgzf ? "b-" : "g-") + plain.filename().string() + ".gz");
            WriteCompressed(packed, text, bgzf);
            // Names are part of the compared string, so neither the "b-" or "g-" prefix nor the
            // .gz ending may reach a read's name.
            EXPECT_EQ(ReadsOf(packed, dir.File("data")), expected) << (bgzf ? "BGZF" : "gzip");
        }
    }
}

TEST(CompressedInput, ACutShortStreamIsNamedAndAddsNothing) {
    TTempDir dir;
    std::string text;
    // The records total 848,890 bytes, more than twelve BGZF blocks of at most 64 KiB each. A cut
    // in the middle therefore leaves whole blocks that decompress well before the damage is met.
    for (int i = 0; i < 20000; ++i) text += "@read" + std::to_string(i) + "\nACGTACGTACGTAC\n+\nIIIIIIIIIIIIII\n";
    for (bool bgzf : {true, false}) {
        const std::string whole = dir.File("whole.fastq.gz");
        WriteCompressed(whole, text, bgzf);
        const std::string bytes = testsupport::ReadFile(whole);
        // Cut in its middle, and within its first block.
        for (size_t keep : {bytes.size() / 2, size_t{40}}) {
            const std::string cut = dir.Write("cut.fastq.gz", bytes.substr(0, keep));
            // A new project for each cut, so the check for no samples sees this import alone.
            TAssemblyProject p(nullptr, dir.File("data"));
            try {
                AddAnyReadableFile(p, cut);
                ADD_FAILURE() << "a cut-short stream was read as whole";
            } catch (const EFileError& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find("cut.fastq.gz"), std::string::npos) << message;
                EXPECT_NE(message.find("damaged or cut short near byte"), std::string::npos) << message;
            }
            // Checked after the exception: reads decoded ahead of the cut must not stay in the
            // project.
            EXPECT_TRUE(p.Sample.empty());
        }
    }
}

// Compressions the readers do not take are named with what to do, never read as text.
TEST(CompressedInput, OtherCompressionsAreNamed) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    // The first element spells out std::pair so that the list's type can be deduced. The xz and
    // Zstandard strings need their lengths, 8 and 6, because they hold zero bytes at which a plain
    // C string would end. The xz literal is split after \xfd, as the 7 would otherwise be taken as
    // another hex digit.
    for (const auto& [bytes, name] : {std::pair<std::string, std::string>{"BZh91AY&SY", "bzip2"},
                                      {std::string("\xfd"
                                                   "7zXZ\0\0\x04",
                                                   8),
                                       "xz"},
                                      {std::string("\x28\xb5\x2f\xfd\x24\x00", 6), "Zstandard"}}) {
        try {
            // The ending .x says nothing about compression, so the bytes alone must lead to the
            // name in the message.
            AddAnyReadableFile(p, dir.Write("reads.fastq.x", bytes));
            ADD_FAILURE() << name;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find("is compressed with " + name), std::string::npos) << e.what();
        }
    }
}
