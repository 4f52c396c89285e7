/*
 * Assembles the built-in test data, looks up the consensus quality export by its option name and
 * writes it for everything its source offers. The expected numbers are worked out from the FASTQ
 * text of the first contig, so the two exports check each other.
 */
#include "assembly/NB_ConsensusExport.h"
#include "commands/NB_CommandLine.h"
#include "commands/NB_ExportTable.h"
#include "core/NB_TestDataSet.h"
#include "support/TestSupport.h"

using namespace ampliko;

// The .qual file holds, per contig, the same Phred values the FASTQ export writes for the same
// kept part of the consensus, as numbers.
TEST(ExportTable, ConsensusQualitiesMatchTheFASTQ) {
    testsupport::TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    CreateTestDataSet(p);
    RunBatchFlow(p, {"-a"});
    ASSERT_FALSE(p.Contig.empty());
    const TExport& qual = *ExportOf("--export-consensus-qual");
    const std::string file = dir.File("c.qual");
    qual.Write(p, EverythingFor(p, qual.Source), file);
    const std::string text = testsupport::ReadFile(file);
    const std::string fastq = FASTQConsensusText(p, {0});
    // The quality characters lie between the "+" line, 3 characters long with its CR LF, and the
    // last line end.
    const std::string characters = fastq.substr(fastq.find("+\r\n") + 3, fastq.rfind("\r\n") - fastq.find("+\r\n") - 3);
    std::string numbers;
    // 25 values to a line: k = 0 and k = 25 start a new one, the others follow a space. The
    // character 'I' (73) becomes 73 - 33 = 40.
    for (size_t k = 0; k < characters.size(); ++k)
        numbers += (k % 25 ? " " : "\r\n") + std::to_string(static_cast<uint8_t>(characters[k]) - 33);
    // The closing ">" demands a second record straight after the first, so the test data must
    // yield more than one.
    EXPECT_TRUE(text.starts_with(">" + p.Contig[0].Name + numbers + "\r\n>")) << text.substr(0, 200);
    EXPECT_EQ(std::count(text.begin(), text.end(), '>'), static_cast<std::ptrdiff_t>(EverythingFor(p, qual.Source).size()));
}
