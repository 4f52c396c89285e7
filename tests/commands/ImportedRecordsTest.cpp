// What the import keeps of a record beyond its bases: coding regions, second peaks, through the
// project file too.
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Heterozygous.h"
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_ProjectXML.h"
#include "support/TestSupport.h"
#include "variants/NB_CodingEffects.h"
#include "variants/NB_VariantExport.h"

#include <fstream>

using namespace ampliko;
using namespace testsupport;

// CDS features of GenBank and EMBL records become the coding regions of the read, and a project
// keeps them.
TEST(CodingEffects, AnnotatedRecordsKeepTheirCodingRegions) {
    const TTempDir dir;
    // The record packs the awkward cases together: a location broken over two lines, a quoted
    // product name broken the same way, a gene and a source feature beside the CDS, and a second
    // CDS with an open end and neither gene nor table.
    const std::string genbank = "LOCUS       GENE1                     40 bp    DNA     linear   INV 01-JAN-2020\n"
                                "DEFINITION  a test gene.\n"
                                "ACCESSION   GENE1\n"
                                "FEATURES             Location/Qualifiers\n"
                                "     source          1..40\n"
                                "                     /organism=\"Testus\"\n"
                                "     gene            3..38\n"
                                "                     /gene=\"COI\"\n"
                                "     CDS             complement(join(3..10,\n"
                                "                     20..38))\n"
                                "                     /gene=\"COI\"\n"
                                "                     /codon_start=2\n"
                                "                     /transl_table=5\n"
                                "                     /product=\"cytochrome c oxidase\n"
                                "                     subunit I\"\n"
                                "     CDS             30..>40\n"
                                "                     /product=\"second\"\n"
                                "ORIGIN\n"
                                "        1 acgtacgtac gtacgtacgt acgtacgtac gtacgtacgt\n"
                                "//\n";
    const std::string embl = "ID   GENE2; SV 1; linear; DNA; STD; INV; 20 BP.\n"
                             "AC   GENE2;\n"
                             "FH   Key             Location/Qualifiers\n"
                             "FT   CDS             1..18\n"
                             "FT                   /locus_tag=\"T_0001\"\n"
                             "SQ   Sequence 20 BP;\n"
                             "     acgtacgtac gtacgtacgt                                              20\n"
                             "//\n";
    TAssemblyProject p(nullptr, dir.File("data"));
    ASSERT_EQ(AddAnyReadableFile(p, dir.Write("gene1.gb", genbank)), TImportOutcome::Read);
    ASSERT_EQ(AddAnyReadableFile(p, dir.Write("gene2.embl", embl)), TImportOutcome::Read);
    ASSERT_EQ(p.Sample.size(), 2u);
    const auto& regions = p.Sample[0].CodingRegions;
    // Two regions from four features: the source and gene entries give none, and record order is
    // kept, so index 0 is the complement join. The check must stop the test here, since both
    // entries are indexed below.
    ASSERT_EQ(regions.size(), 2u);
    // The first CDS carries both a gene and a product, and the gene wins. The second has only a
    // product, and the EMBL one only a locus tag, so each of those supplies the label instead.
    EXPECT_EQ(regions[0].Label, "COI");
    // The two halves of the location are joined without the line break or the indent between them.
    EXPECT_EQ(regions[0].Location, "complement(join(3..10,20..38))");
    EXPECT_EQ(regions[0].CodonStart, 2);
    EXPECT_EQ(regions[0].Table, 5);
    EXPECT_EQ(regions[1].Label, "second");
    // Without a /transl_table the region gets table 1.
    EXPECT_EQ(regions[1].Table, 1);
    ASSERT_EQ(p.Sample[1].CodingRegions.size(), 1u);
    EXPECT_EQ(p.Sample[1].CodingRegions[0].Label, "T_0001");
    EXPECT_EQ(p.Sample[1].CodingRegions[0].Location, "1..18");

    // Angle brackets, an ampersand and quotes are markup in XML, so this label comes back
    // unchanged only if saving escapes it and loading undoes that.
    p.Sample[0].CodingRegions[1].Label = "a <label> & \"quotes\"";
    p.Sample[0].CodingRegions[1].Table = 0; // a record may name a table no code has
    SaveXMLFile(p, dir.File("annotated.xml"));
    TAssemblyProject q(nullptr, dir.File("data"));
    AddXMLFile(q, dir.File("annotated.xml"));
    ASSERT_EQ(q.Sample.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        // Equal sizes are settled before the inner loop, which indexes both lists with the bound
        // of the first.
        ASSERT_EQ(q.Sample[s].CodingRegions.size(), p.Sample[s].CodingRegions.size());
        for (size_t r = 0; r < p.Sample[s].CodingRegions.size(); ++r) {
            const TCodingRegion &a = p.Sample[s].CodingRegions[r], &b = q.Sample[s].CodingRegions[r];
            EXPECT_EQ(std::tie(a.Label, a.Location, a.CodonStart, a.Table), std::tie(b.Label, b.Location, b.CodonStart, b.Table));
        }
    }
}

// A codon start or table that cannot be read is taken as 1, and the user is told which.
TEST(CodingEffects, UnreadableQualifiersAreSaid) {
    const TTempDir dir;
    // Declared before the project that is given its address, so the host is destroyed after it.
    testsupport::TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    const std::string genbank = "LOCUS       GENE3                     20 bp    DNA\n"
                                "ACCESSION   GENE3\n"
                                "FEATURES             Location/Qualifiers\n"
                                "     CDS             1..18\n"
                                "                     /codon_start=two\n"
                                "                     /transl_table=11b\n"
                                "     CDS             2..19\n"
                                "                     /codon_start=7\n"
                                "ORIGIN\n"
                                "        1 acgtacgtac gtacgtacgt\n"
                                "//\n";
    ASSERT_EQ(AddAnyReadableFile(p, dir.Write("gene3.gb", genbank)), TImportOutcome::Read);
    const auto& regions = p.Sample.at(0).CodingRegions;
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].CodonStart, 1);
    EXPECT_EQ(regions[0].Table, 1);
    // A number out of range is treated differently from a word: 7 is brought to the nearest
    // allowed value, 3, while "two" above falls back to 1.
    EXPECT_EQ(regions[1].CodonStart, 3);
    // All three complaints about the file arrive in a single message, which is why the loop
    // searches the same text each time.
    ASSERT_EQ(host.Messages.size(), 1u);
    for (const char* said :
         {"CDS at 1..18: /codon_start=two is not a number from 1 to 3; 1 was taken", "/transl_table=11b is not a number from",
          "CDS at 2..19: /codon_start=7 lies outside 1 to 3; 3 was taken"})
        EXPECT_NE(host.Messages[0].find(said), std::string::npos) << host.Messages[0];
}

// Projects keep each chromatogram's second bases; those written before get them on opening.
TEST(Variants, SecondBasesAreKeptInProjectsAndFoundForOlderOnes) {
    REQUIRE_SHARED_DATA();
    TAssemblyProject p;
    ASSERT_EQ(AddAnyReadableFile(p, SharedFile("abif/sangerseqR_heterozygous.ab1")), TImportOutcome::Read);
    const std::string calls = p.Sample[0].SecondaryCalls;
    ASSERT_EQ(calls.size(), CallsInTraceOrder(p.Sample[0]).size());
    // The read turns into double peaks after about base 160.
    const auto mixed = [&](size_t from, size_t to) {
        // Counts non-zero entries in the half-open range from..to, 0-based; the caller must keep
        // to within the calls. So mixed(60, 150) covers 90 bases and mixed(200, 400) covers 200,
        // of which more than 80 must be double.
        return std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.begin() + static_cast<std::ptrdiff_t>(to),
                             [](char c) { return c != 0; });
    };
    EXPECT_LT(mixed(60, 150), 15);
    EXPECT_GT(mixed(200, 400), 80);
    // Its double peaks are two alleles ten bases out of step, from about base 209 on.
    const auto indel = ReadIndel(p.Sample[0]);
    // Stops the test when no indel is found, as the result is dereferenced next.
    ASSERT_TRUE(indel);
    EXPECT_EQ(indel->Length, 10);
    EXPECT_NEAR(static_cast<double>(indel->Position), 209, 15);
    EXPECT_GT(indel->Fit, 0.95);
    // The table of second bases: a line per double peak; a turned read's lines come in the other
    // order, complemented, at the mirrored place.
    auto rows = [](const std::string& table) {
        std::vector<std::vector<std::string>> out;
        std::istringstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            // Empty cells between tabs are kept, so column numbers stay right; an empty cell after
            // the last tab is not produced.
            for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
            out.push_back(cells);
        }
        return out;
    };
    const auto shown = rows(SecondBasesTSV(p, {0}));
    ASSERT_EQ(shown.size(), static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [](char c) { return c != 0; })));
    TAssemblyProject turned;
    // A copy is turned, because the sample in p must stay as imported for the project files saved
    // further down.
    turned.Sample.push_back(p.Sample[0]);
    ReverseComplementSample(turned, 0);
    const auto mirrored = rows(SecondBasesTSV(turned, {0}));
    ASSERT_EQ(mirrored.size(), shown.size());
    const auto& a = shown.front();
    const auto& b = mirrored.back();
    // Column 2 is a position counted from 1. Turning a read of n bases moves position i to n + 1 -
    // i: with n = 500, 180 becomes 321, and the two add up to 501. The first line therefore pairs
    // with the last.
    EXPECT_EQ(std::stoul(a[2]) + std::stoul(b[2]), calls.size() + 1);
    for (size_t k : {3, 4, 5}) EXPECT_EQ(b[k][0], ReverseComplementLetters(a[k])[0]) << a[k];
    // A name with NUL and ESC, or one a spreadsheet would run, is written as plain text.
    turned.Sample[0].Name = std::string("=x\0\x1b[2J", 7);
    // The explicit length 7 keeps the NUL and what follows it in the name. In the output an
    // apostrophe goes before the leading "=", and NUL and ESC become one space each.
    EXPECT_EQ(rows(SecondBasesTSV(turned, {0})).front()[0], "'=x  [2J");
    const TTempDir dir;
    SaveXMLFile(p, dir.File("new.ampliko"));
    std::string older = ReadFile(dir.File("new.ampliko"));
    const size_t at = older.find(" secondary_calls=\"");
    // Without this stop, a missing attribute would make the erase below throw for a position past
    // the end.
    ASSERT_NE(at, std::string::npos);
    // 18 is the length of the searched text, so the second find starts inside the value and meets
    // its closing quote. With at = 100 and that quote at 150, 51 characters go, the leading space
    // included, and the tag stays well formed.
    older.erase(at, older.find('"', at + 18) + 1 - at);
    dir.Write("older.ampliko", older);
    for (const char* file : {"new.ampliko", "older.ampliko"}) {
        TAssemblyProject again;
        ASSERT_EQ(AddAnyReadableFile(again, dir.File(file)), TImportOutcome::Read);
        // The older file has no stored calls, so equality here means they were worked out again on
        // opening and match those of the first import.
        EXPECT_EQ(again.Sample.at(0).SecondaryCalls, calls) << file;
        EXPECT_EQ(again.Sample.at(0).SSSeq, p.Sample[0].SSSeq) << file;
    }
}
