/*
 * Runs the batch tool on small inputs and checks what a user would see: exit status, standard
 * output, error text and the files written. RunCli takes the arguments and a temporary folder and
 * hands back a TRun with Status, Out and Err; the output files are then read back from that
 * folder. Status 0 stands for a finished run, 1 for a file, record or table that could not be
 * used, and 2 for a command line that is itself wrong. A few tests call the library directly, to
 * compare its results with the tool's or to feed it data that no input file supplies here.
 */
#include "assembly/NB_Specimens.h"
#include "cli/NB_Summary.h"
#include "commands/NB_CommandLine.h"
#include "commands/NB_ExportTable.h"
#include "commands/NB_ImportDispatcher.h"
#include "commands/NB_ProjectCommands.h"
#include "core/NB_Project.h"
#include "core/NB_TestDataSet.h"
#include "formats/NB_LineReader.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

using testsupport::RunCli;
using testsupport::SharedFile;
using testsupport::TRun;
using testsupport::TTempDir;

namespace {
// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa". The patterns used below cannot overlap themselves, so for them this is the plain
// number of occurrences.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}
} // namespace

TEST(Cli, DemoSummaryListsNineSamples) {
    TTempDir dir;
    TRun r = RunCli({"--demo", "--summary"}, dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Count(r.Out, "\"name\":\"Sequence No. "), 9u) << r.Out;
    // Trim positions count from 1 and include both ends, so 1 to 829 on a read of 829 bases means
    // that nothing is clipped.
    EXPECT_NE(r.Out.find("\"length\":829,\"left_trim\":1,\"right_trim\":829"), std::string::npos);
    // No -a was given, so nothing is assembled, yet the key must still be there with an empty
    // list.
    EXPECT_NE(r.Out.find("\"contigs\":[]"), std::string::npos);
}

TEST(Cli, ReadsSharedFilesAndExportsReads) {
    // The macro comes first because the paths from SharedFile below are of use only when the
    // shared data is present.
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    const std::string out = dir.File("reads.fa");
    TRun r = RunCli({"-f", SharedFile("fastq/tricky.fastq"), "-f", SharedFile("fasta/Achl_ACHLO006-09_contig.fa"), "--summary",
                     "--export-reads", out},
                    dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // One "index" entry per sample: both -f files must have been loaded into the same project to
    // reach five. The exported FASTA below has to hold the same five reads.
    EXPECT_EQ(Count(r.Out, "\"index\":"), 5u);
    EXPECT_NE(r.Out.find("\"src_type\":6"), std::string::npos);
    EXPECT_NE(r.Out.find("\"length\":639"), std::string::npos);
    const std::string fasta = testsupport::ReadFile(out);
    EXPECT_EQ(Count(fasta, ">"), 5u);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // the first read of the first file must also be the first one exported.
    EXPECT_EQ(fasta.rfind(">071113_EAS56_0053:1:1:998:236", 0), 0u);
}

TEST(Cli, BadInputGivesMessagesAndExitCodes) {
    TTempDir dir;
    const std::string unknown = dir.Write("reads.seq", "ACGT\n");
    TRun r = RunCli({"-f", unknown, "--summary"}, dir);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(unknown + ": This file format is not recoqnized!"), std::string::npos) << r.Err;

    r = RunCli({"-f", dir.File("missing.fasta")}, dir);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("missing.fasta: no such file"), std::string::npos) << r.Err;

    // The value cannot be parsed as a number, which is a usage error and gives 2, unlike the two
    // file problems above, which give 1.
    r = RunCli({"-amo", "many"}, dir);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("'many' is not a valid integer value"), std::string::npos) << r.Err;

    r = RunCli({"--no-such-option"}, dir);
    EXPECT_EQ(r.Status, 2);

    // The arguments are well formed and only the folder of the output file is missing, so the
    // status is 1 and not 2. The message has to name the path.
    r = RunCli({"--demo", "--export-reads", dir.File("no/folder/out.fa")}, dir);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("no/folder/out.fa"), std::string::npos) << r.Err;
}

// Each bad input ends with a message naming what was wrong and the documented exit code; none
// blocks or takes the machine's memory.
TEST(Cli, BadInputTable) {
    TTempDir dir;
    const std::string fifo = dir.File("pipe.fasta");
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does so here. The tool must look at the kind of file before it opens it, or this test would
    // hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero never reaches an end, so reading it whole would use up memory. The link has a
    // .fasta name so that the name alone does not turn it away.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.fasta"));
    std::filesystem::create_directory(dir.File("folder.fasta"));
    // The length 8 is needed because the literal holds zero bytes; without it the string would
    // stop after ".sff".
    std::string sff(".sff\0\0\0\1", 8);
    // 8 + 22 + 1 = 31 bytes, the fixed part of an SFF header. The zeros cover the read count among
    // other fields, so the file is recognized as SFF but holds no reads.
    sff += std::string(22, '\0') + '\2'; // header of no reads, flowgram format code 2
    const std::string badSff = dir.Write("bad.sff", sff + std::string(64, '\0'));
    // Header lines only: a valid SAM file without a single alignment, which must be reported as
    // empty and not pass as a successful load.
    const std::string empty = dir.Write("empty.sam", "@HD\tVN:1.4\n@SQ\tSN:ref\tLN:45\n");
    const std::string emptyFasta = dir.Write("empty.fasta", ""), blankFasta = dir.Write("blank.fasta", "\n  \r\n");
    // The statuses differ on purpose. A trailing -f only warns and keeps 0, unusable files and
    // unknown records give 1, and values out of range give 2. Some values also probe the number
    // parsing: 2147483647 still fits a 32-bit int and must fail on the range, while 99999999999T
    // is about 10 to the 23rd bytes, more than 64 bits can hold.
    struct Case {
        std::vector<std::string> args;
        int status;
        // A fragment looked for anywhere in the error text, so a case can leave out the changing
        // temporary path and give only the file name.
        std::string message;
    } cases[] = {
        {{"-f"}, 0, "-f is the last argument and names no file; nothing was loaded for it"},
        {{"-tqp", "-1"}, 2, "-tqp -1: The quality scan width takes a whole number from 1 to 10000"},
        {{"-tqp", "2147483647"}, 2, "-tqp 2147483647"},
        {{"-ams", "65535"}, 2, "-ams 65535"},
        {{"-f", fifo}, 1, fifo + ": is not a regular file"},
        {{"-f", dir.File("zero.fasta")}, 1, "zero.fasta: is not a regular file"},
        {{"-f", dir.File("folder.fasta")}, 1, "folder.fasta: is a folder, not a file"},
        {{"-f", badSff}, 1, "bad.sff: the file holds no reads"},
        {{"-f", empty}, 1, "empty.sam: the file holds no reads"},
        {{"-f", emptyFasta}, 1, "empty.fasta: the file holds no reads"},
        {{"-f", blankFasta}, 1, "blank.fasta: the file holds no reads"},
        {{"-f", dir.File("missing.ab1")}, 1, "missing.ab1: no such file"},
        {{"--demo", "-tpn", "NoSuchPrimer"}, 1, "no record named \"NoSuchPrimer\""},
        {{"--max-expansion", "5"}, 2, "--max-expansion 5: takes a number from 20 to 1000000"},
        {{"--max-input-size", "12X"}, 2, "--max-input-size 12X: takes a size of at least 1M"},
        {{"--max-input-size", "99999999999T"}, 2, "--max-input-size 99999999999T"},
    };
    for (const Case& c : cases) {
        const TRun r = RunCli(c.args, dir);
        EXPECT_EQ(r.Status, c.status) << c.args[0] << " " << c.args.back() << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    }
}

// Without HOME the data folder is the account's own, never the current folder.
TEST(Cli, WithoutHomeTheDataFolderIsNotTheCurrentFolder) {
    TTempDir dir;
    // Plants a record below the temporary folder, which becomes the current folder of the run. If
    // the tool fell back to a path relative to the current folder, it would find "Planted" and
    // succeed.
    dir.Write("Documents/Norbrix/ampliko/VectorPrimerDatabase.xml",
              "<clippingrecordset><clippingrecord name=\"Planted\" type=\"primer\" sequence=\"ACGT\"/></clippingrecordset>");
    // Goes through the shell rather than RunCli because the run needs its own current folder and
    // an environment without HOME. Standard error goes to a file so that it can be checked
    // afterwards.
    const std::string cmd = "cd '" + dir.Path.string() + "' && env -u HOME '" + AMPLIKO_CLI_PATH + "' --demo -tpn Planted 2>'" +
                            dir.File("err.txt") + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only after
    // WIFEXITED has confirmed a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the planted record must not be found";
    // Status 1 alone could have another cause, so the message must show that it was the lookup of
    // the record that failed.
    const std::string err = testsupport::ReadFile(dir.File("err.txt"));
    EXPECT_NE(err.find("no record named \"Planted\""), std::string::npos) << err;
}

// A forward/reverse pair clipped at Phred 20 (or by error probability) joins into one contig
// whose consensus goes out as FASTQ with its qualities.
TEST(Cli, PairToConsensusFASTQ) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    const std::string f = SharedFile("abif/overlap/Achl_ACHLO006-09_1_F.ab1"),
                      r = SharedFile("abif/overlap/Achl_ACHLO006-09_2_R.ab1");
    // The same pair is run once with a Phred limit of 20 and once with the "mott" type and an
    // error probability of 0.05. Both passes write c.fastq, so each result is checked before the
    // next pass replaces it.
    for (const std::vector<std::string>& clipping :
         {std::vector<std::string>{"--quality-score-clipping", "20"},
          std::vector<std::string>{"--quality-score-type", "mott", "--quality-score-clipping", "0.05"}}) {
        std::vector<std::string> args = {"-f", f, "-f", r, "-a", "--export-consensus-fastq", dir.File("c.fastq")};
        args.insert(args.end(), clipping.begin(), clipping.end());
        const TRun run = RunCli(args, dir);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string fastq = testsupport::ReadFile(dir.File("c.fastq"));
        std::vector<std::string> lines;
        // Only text that ends in CR LF is collected, so finding four lines also proves the line
        // endings: a file with bare LF would give none.
        for (size_t start = 0, end; (end = fastq.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(fastq.substr(start, end - start));
        ASSERT_EQ(lines.size(), 4u) << fastq;
        EXPECT_EQ(lines[0], "@Contig 1");
        EXPECT_GT(lines[1].size(), 600u);
        // FASTQ needs one quality character per base. This is an ASSERT because the share counted
        // below means nothing if the lengths differ.
        ASSERT_EQ(lines[3].size(), lines[1].size());
        size_t good = 0;
        // Qualities are stored as Phred + 33, so 'I' (73) is 40 and counts, while 'H' (72) is 39
        // and does not. The comparison yields 0 or 1, which is added.
        for (char c : lines[3]) good += c - 33 >= 40;
        EXPECT_GT(good, lines[3].size() * 3 / 4) << "where both reads agree the quality adds up";
    }
    // 20 is a fine Phred score but not a probability, so the limit must be judged by the chosen
    // score type.
    const TRun bad = RunCli({"--demo", "--quality-score-type", "mott", "--quality-score-clipping", "20"}, dir);
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("error probability"), std::string::npos) << bad.Err;
    // Phred 94 is just past what FASTQ can write: 33 + 93 = 126 is the last printable ASCII
    // character.
    EXPECT_EQ(RunCli({"--demo", "--quality-score-clipping", "94"}, dir).Status, 2);
}

TEST(Cli, PlateBySpecimen) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    std::vector<std::string> args;
    // The iterator gives the files in no fixed order. That is harmless here, since the checks
    // count records or look for one entry and do not depend on positions.
    for (const auto& e : std::filesystem::directory_iterator(SharedFile("abif/overlap")))
        if (e.path().extension() == ".ab1") args.insert(args.end(), {"-f", e.path().string()});
    args.insert(args.end(), {"--by-specimen", "--quality-score-clipping", "20", "-a", "--export-consensus",
                             dir.File("plate.fasta"), "--specimen-table", dir.File("plate.tsv"), "--summary"});
    const TRun r = RunCli(args, dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Eight joined specimens give eight consensus records; the table below has one line more than
    // that.
    EXPECT_EQ(Count(testsupport::ReadFile(dir.File("plate.fasta")), ">"), 8u);
    EXPECT_EQ(Count(testsupport::ReadFile(dir.File("plate.tsv")), "\n"), 9u);
    EXPECT_NE(r.Out.find("\"specimens\":["), std::string::npos);
    EXPECT_NE(r.Out.find("{\"specimen\":\"Achl_ACHLO006-09\",\"reads\":2,\"reads_joined\":2,"), std::string::npos) << r.Out;
    // Two ways to get a pattern wrong: this one is not a valid regular expression, and the next
    // one is valid but has no group to take the specimen name from. Both are usage errors.
    const TRun bad = RunCli({"--demo", "--by-specimen", "--specimen-pattern", "([a-z"}, dir);
    EXPECT_EQ(bad.Status, 2);
    EXPECT_EQ(RunCli({"--demo", "--specimen-pattern", "no-group"}, dir).Status, 2);
}

TEST(Cli, HelpAndVersion) {
    TTempDir dir;
    TRun r = RunCli({"--help"}, dir);
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("Usage: ampliko-cli"), std::string::npos);
    // Walks the same table that defines the export options, so an export added there without a
    // line in the help text fails here. The two leading spaces and " FILE " also fix the layout of
    // that line.
    for (const ampliko::TExport& e : ampliko::ExportTable())
        EXPECT_NE(r.Out.find("  " + std::string(e.Flag) + " FILE "), std::string::npos) << e.Flag;
    r = RunCli({"--version"}, dir);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out.rfind("ampliko-cli ", 0), 0u);
}

TEST(Cli, PrimerClippingWithTheDatabaseInTheDataFolder) {
    TTempDir dir;
    // The database lies in the same temporary folder that is handed to RunCli, and the run must
    // find P1 there.
    dir.Write("VectorPrimerDatabase.xml",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<clippingrecordset>\r\n"
              "  <clippingrecord  name=\"P1\" selected=\"false\" type=\"primer\" sequence=\"GATTACAGATTACACCGGTA\" />\r\n"
              "</clippingrecordset>\r\n");
    const std::string reads = dir.Write("reads.fa", ">r1\nGATTACAGATTACACCGGTAACGTTGCAACGTTGCA\n");
    TRun r = RunCli({"-f", reads, "-tpn", "P1", "-tpp", "90", "--summary"}, dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The read begins with the 20 bases of P1, so the first base kept is number 21, counted from
    // 1.
    EXPECT_NE(r.Out.find("\"left_trim\":21"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\"annotations\":1"), std::string::npos);
}

TEST(Cli, SavedProjectOpensAgain) {
    TTempDir dir;
    const std::string project = dir.File("demo.xml");
    TRun r = RunCli({"--demo", "-a", "--save", project, "--summary"}, dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    TRun again = RunCli({"-f", project, "--summary"}, dir);
    EXPECT_EQ(again.Status, 0) << again.Err;
    // Same samples and contigs; only the selection of unassembled samples may differ.
    EXPECT_EQ(Count(again.Out, "\"contig_id\":"), 9u);
    // Compares everything from the "contigs" key to the end, which skips the samples and their
    // selection. If the key were missing, find would return npos and substr would throw, so the
    // test could not pass by accident.
    EXPECT_EQ(again.Out.substr(again.Out.find("\"contigs\"")), r.Out.substr(r.Out.find("\"contigs\"")));
}

// Export files ending in .gz are gzip compressed, with the same text inside; --bam writes the
// BAM file, its index and the consensus beside it.
TEST(Cli, CompressedExportsAndBAM) {
    TTempDir dir;
    // The plain export is written first, as the reference for the text inside the compressed file.
    ASSERT_EQ(RunCli({"--demo", "-a", "--export-consensus", dir.File("c.fa")}, dir).Status, 0);
    const TRun r = RunCli({"--demo", "-a", "--export-consensus", dir.File("c.fa.gz"), "--export-reads", dir.File("r.fa.gz"),
                           "--bam", dir.File("c.bam")},
                          dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string plain = testsupport::ReadFile(dir.File("c.fa"));
    ASSERT_FALSE(plain.empty());
    // 1f 8b are the two bytes that open every gzip file. They show that the file really is
    // compressed and not just named .gz.
    EXPECT_EQ(testsupport::ReadFile(dir.File("c.fa.gz")).substr(0, 2), std::string("\x1f\x8b", 2));
    ampliko::TTextFile packed(dir.File("c.fa.gz"));
    // One byte more than the expected text, so that extra output would make the strings differ
    // instead of being cut off unseen. The resize then keeps just the bytes that Read reported.
    std::string unpacked(plain.size() + 1, '\0');
    unpacked.resize(packed.Read(unpacked.data(), unpacked.size()));
    EXPECT_EQ(unpacked, plain);
    TAssemblyProject back(nullptr, dir.File("data"));
    // Reads the compressed reads back through the normal import, so .gz has to work as input as
    // well.
    ampliko::AddAnyReadableFile(back, dir.File("r.fa.gz"));
    EXPECT_FALSE(back.Sample.empty());
    // The index adds .bai to the full BAM name, while the consensus replaces the extension: c.bam
    // gives c.bam.bai and c.fasta.
    EXPECT_TRUE(std::filesystem::exists(dir.File("c.bam.bai")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("c.fasta")));
}

// The real pairs under well names: the reports place them, and two runs write the same bytes.
TEST(Cli, PlateReportsAreTheSameBytesEveryRun) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    std::vector<std::string> args;
    int pair = 0;
    std::vector<std::filesystem::path> reads;
    for (const auto& e : std::filesystem::directory_iterator(SharedFile("abif/overlap")))
        if (e.path().extension() == ".ab1") reads.push_back(e.path());
    // Wells are given out by position, so the order must be fixed. Sorting by name also puts the
    // two reads of a pair next to each other, which the numbering below relies on.
    std::sort(reads.begin(), reads.end());
    for (const auto& read : reads) {
        // Two reads share a well: reads 0 and 1 get A07, reads 2 and 3 get B07, and reads 14 and
        // 15 get H07.
        const std::string well = std::string(1, static_cast<char>('A' + pair++ / 2)) + "07";
        const std::filesystem::path named = dir.Path / (well + "_" + read.filename().string());
        // A link gives the read a name that starts with its well and leaves the shared file
        // untouched.
        std::filesystem::create_symlink(read, named);
        args.insert(args.end(), {"-f", named.string()});
    }
    args.insert(args.end(), {"--by-specimen", "--quality-score-clipping", "20", "-a", "--quiet"});
    // Each run into a folder of its own: the title comes from the file's name.
    auto run = [&](const std::string& folder, std::vector<std::string> extra) {
        std::filesystem::create_directory(dir.Path / folder);
        // A copy for each run, so the runs share the same reads and settings and differ only in
        // the folder and the extra options.
        std::vector<std::string> all = args;
        for (const char* kind : {"html", "json"})
            all.insert(all.end(), {std::string("--report-") + kind, dir.File(folder + "/plate." + kind)});
        all.insert(all.end(), {"--report-multiqc", dir.File(folder + "/plate_mqc.json")});
        all.insert(all.end(), extra.begin(), extra.end());
        const TRun r = RunCli(all, dir);
        EXPECT_EQ(r.Status, 0) << r.Err;
    };
    run("one", {});
    run("two", {});
    const std::string json = testsupport::ReadFile(dir.File("one/plate.json"));
    // Byte equality holds only if the reports carry nothing that changes from run to run, such as
    // times or an unstable order.
    EXPECT_EQ(json, testsupport::ReadFile(dir.File("two/plate.json")));
    EXPECT_EQ(testsupport::ReadFile(dir.File("one/plate.html")), testsupport::ReadFile(dir.File("two/plate.html")));
    EXPECT_EQ(testsupport::ReadFile(dir.File("one/plate_mqc.json")), testsupport::ReadFile(dir.File("two/plate_mqc.json")));
    EXPECT_EQ(Count(json, "\"well\": \""), 8u) << json.substr(0, 2000);
    EXPECT_NE(json.find("\"well\": \"H07\""), std::string::npos);
    EXPECT_NE(json.find("\"rows\": 8"), std::string::npos);
    // Durations differ between runs and would break the comparison above, so they must stay out
    // unless --report-timing asks for them, as the last run does.
    EXPECT_EQ(json.find("\"seconds\""), std::string::npos);
    // All 8 x 12 = 96 wells of the plate are drawn, not only the eight that hold reads.
    EXPECT_EQ(Count(testsupport::ReadFile(dir.File("one/plate.html")), "class=\"well "), 96u);
    run("timed", {"--report-timing"});
    EXPECT_NE(testsupport::ReadFile(dir.File("timed/plate.json")).find("\"seconds\""), std::string::npos);

    // A table the tool cannot use stops the run before anything is read; a well rule without a group is a usage error.
    const std::string table = dir.Write("table.tsv", "A01_x.ab1\tS1\tA1\tup\n");
    TRun bad = RunCli({"--demo", "--specimen-table-in", table}, dir);
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("table.tsv, line 1: the direction \"up\" is not F or R"), std::string::npos) << bad.Err;
    EXPECT_EQ(RunCli({"--demo", "--well-pattern", "[A-P][0-9]+"}, dir).Status, 2);
}

// The desktop program's assemble command and the batch tool write the same report: the header,
// the parameters, what the run found and its time lines (the times themselves aside).
TEST(Cli, BothProgramsWriteTheSameAssemblyReport) {
    TTempDir dir;
    const TRun batch = RunCli({"--demo", "-amo", "20", "-a", "--report"}, dir);
    ASSERT_EQ(batch.Status, 0) << batch.Err;
    // The desktop side runs inside the test process with a data folder of its own. The steps keep
    // the tool's order: load the reads, apply the settings, then assemble.
    TAssemblyProject desktop(nullptr, dir.File("desktop"));
    ampliko::CreateTestDataSet(desktop);
    ampliko::RunBatchFlow(desktop, {"-amo", "20"}); // the same reads, settings and trimming
    ampliko::AssembleWithReport(desktop, true);
    // The block of the assembly with the times of day and durations left out.
    auto assemblyBlock = [](const std::string& comments) {
        const size_t from = comments.find("*** Contig Assembly");
        // Two reports that both lacked the block would compare equal through this text; the check
        // for the time line further down rules that out.
        if (from == std::string::npos) return std::string("no assembly block");
        const std::string all = comments.substr(from);
        std::string block;
        for (size_t start = 0; start < all.size();) {
            const size_t end = std::min(all.find('\n', start), all.size());
            std::string line = all.substr(start, end - start);
            const size_t tab = line.find('\t');
            // Only the label before the first tab is searched for "time". The value after the tab
            // is dropped and the tab kept, so "* Total time required: \t3 s" becomes "* Total time
            // required: \t" and the line itself is still compared.
            if (tab != std::string::npos && line.substr(0, tab).find("time") != std::string::npos) line.erase(tab + 1);
            block += line + "\n";
            start = end + 1;
        }
        // Ends the block with the last full row of 66 asterisks, so that whatever either program
        // adds after it does not count.
        return block.substr(0, block.rfind(std::string(66, '*')) + 66);
    };
    EXPECT_NE(assemblyBlock(batch.Out).find("* Total time required: \t\n"), std::string::npos) << batch.Out;
    EXPECT_EQ(assemblyBlock(desktop.ProjectComments), assemblyBlock(batch.Out));
    // The two blocks could agree and both be wrong, so this checks that the 20 from -amo really
    // reached the assembly.
    EXPECT_NE(batch.Out.find("    - Minimum Overlap Length: \t20 bases"), std::string::npos) << batch.Out;
}

// The summary is JSON a parser reads whatever the names and wells hold; bytes of names beyond
// ASCII come out as \u00XX, read as ISO-8859-1.
TEST(Cli, SummaryIsJSONWithWellsAndOddNames) {
    TAssemblyProject p;
    testsupport::AddRead(p, "ACGT");
    // A lone byte E9 is not valid UTF-8, and the quote, backslash and line feed each need escaping
    // in JSON. Written out raw, any of them would make the parse below fail.
    p.Sample[0].Name = "r\xe9\"\\\n";
    TSpecimenResult r;
    r.Name = "=S1";
    r.Well = "A01";
    r.Status = "ok";
    r.HasQuality = true;
    r.MeanQuality = 38.5;
    p.SpecimenResults.push_back(r);
    const std::string text = ampliko::ProjectSummaryJSON(p);
    const nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j["samples"][0]["name"], "r\u00e9\"\\\n");
    // The parser would accept a UTF-8 é just as well, so the raw text is searched to make sure
    // that the escaped form was written.
    EXPECT_NE(text.find(R"("name":"r\u00e9\"\\\n")"), std::string::npos) << text;
    EXPECT_TRUE(j["samples"][0]["contig_id"].is_null());
    EXPECT_EQ(j["specimens"][0]["specimen"], "=S1");
    EXPECT_EQ(j["specimens"][0]["well"], "A01");
    EXPECT_EQ(j["specimens"][0]["mean_quality"], 38.5);
    // No overlap identity was set on the result, so it must appear as null and not as a number
    // that could be taken for a measurement.
    EXPECT_TRUE(j["specimens"][0]["overlap_identity"].is_null());
    EXPECT_EQ(text.rfind("{\"samples\":[\n  {\"index\":0,\"name\":", 0), 0u) << "the layout stays";
}

// A file that cannot be read to its end stops nothing in the batch tool: the other files are
// read, the run goes on to its outputs with what was read, and the tool ends with status 1.
TEST(Cli, ADamagedFileAmongOthersEndsTheRunWithStatusOne) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    const std::string sff = testsupport::ReadFile(SharedFile("sff/E3MFGYR02_random_10_reads.sff"));
    // Half of a real SFF file: the header and the first reads are intact, and the data breaks off
    // later.
    const std::string cut = dir.Write("cut.sff", sff.substr(0, sff.size() / 2));
    // The damaged file stands between two good ones, so the export shows both that earlier reads
    // are kept and that later files are still loaded.
    const TRun r = RunCli({"-f", SharedFile("fasta/E3MFGYR02_random_10_reads.fasta"), "-f", cut, "-f",
                           SharedFile("abif/overlap/Achl_ACHLO006-09_1_F.ab1"), "--export-reads", dir.File("reads.fa")},
                          dir);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("cut.sff: "), std::string::npos) << r.Err;
    const std::string fasta = testsupport::ReadFile(dir.File("reads.fa"));
    EXPECT_NE(fasta.find(">Achl_ACHLO006-09_1_F"), std::string::npos) << "the file after the damaged one was read";
    // Ten reads from the FASTA file and one chromatogram make 11, so anything above that must come
    // from the intact part of the cut file.
    EXPECT_GT(Count(fasta, ">"), 11u) << "the reads of the first file, those before the damage and the chromatogram";
}

// Every export of the table is an option of the batch tool that writes its file.
TEST(Cli, EveryExportOfTheTableWritesItsFile) {
    TTempDir dir;
    std::vector<std::string> args{"--demo", "-amo", "8", "-a"};
    // The flag is part of the file name, so two exports with the same suffix cannot write over
    // each other. All of them are requested in a single run, which also shows that they work
    // together.
    for (const ampliko::TExport& e : ampliko::ExportTable())
        args.insert(args.end(), {std::string(e.Flag), dir.File("out" + std::string(e.Flag) + "." + std::string(e.Suffix))});
    const TRun r = RunCli(args, dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const ampliko::TExport& e : ampliko::ExportTable()) {
        const std::string file = dir.File("out" + std::string(e.Flag) + "." + std::string(e.Suffix));
        // The existence test must come first: file_size throws for a missing file, and the &&
        // keeps it from being called then.
        EXPECT_TRUE(std::filesystem::exists(file) && std::filesystem::file_size(file) > 0) << e.Flag;
    }
}
