#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_ProjectXML.h"
#include "support/TestSupport.h"
#include "variants/NB_CodingEffects.h"

using namespace ampliko;
using testsupport::TTempDir;

TEST(CodingEffects, FeatureLocations) {
    struct TCase {
        const char* Text;
        bool Read;
        bool Complement;
        std::vector<std::pair<int64_t, int64_t>> Spans;
    };
    const TCase cases[] = {
        {"123..456", true, false, {{123, 456}}},
        {"<1..>300", true, false, {{1, 300}}},
        {"complement(5..100)", true, true, {{5, 100}}},
        {"join(1..10, 20..30)", true, false, {{1, 10}, {20, 30}}},
        {"complement(join(1..10,20..30))", true, true, {{20, 30}, {1, 10}}},
        {"join(complement(20..30),complement(1..10))", true, true, {{20, 30}, {1, 10}}},
        {"order(1..10,20..30)", true, false, {{1, 10}, {20, 30}}},
        {"123", false, false, {}},
        {"12^13", false, false, {}},
        {"AB123.1:1..10", false, false, {}},
        {"join(1..10,complement(20..30))", false, false, {}},
        {"complement(1..10", false, false, {}},
        {"10..5", false, false, {}},
        {"1..99999999999999", false, false, {}},
        {"", false, false, {}},
    };
    for (const TCase& c : cases) {
        const auto loc = ParseFeatureLocation(c.Text);
        ASSERT_EQ(loc.has_value(), c.Read) << c.Text;
        if (!loc) continue;
        EXPECT_EQ(loc->Complement, c.Complement) << c.Text;
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (const TSpan& s : loc->Spans) spans.emplace_back(s.First, s.Last);
        EXPECT_EQ(spans, c.Spans) << c.Text;
    }
}

TEST(CodingEffects, GeneticCodes) {
    auto aminoAcid = [](int table, const char* codon) {
        const std::string order = "TCAG";
        const auto code = GeneticCode(table);
        size_t index = 0;
        for (int k = 0; k < 3; ++k) index = index * 4 + order.find(codon[k]);
        return (*code)[index];
    };
    EXPECT_EQ(aminoAcid(1, "TGA"), '*');
    EXPECT_EQ(aminoAcid(1, "ATG"), 'M');
    EXPECT_EQ(aminoAcid(1, "AGA"), 'R');
    EXPECT_EQ(aminoAcid(2, "TGA"), 'W') << "vertebrate mitochondria";
    EXPECT_EQ(aminoAcid(2, "AGA"), '*');
    EXPECT_EQ(aminoAcid(5, "AGG"), 'S') << "invertebrate mitochondria";
    EXPECT_EQ(aminoAcid(5, "ATA"), 'M');
    EXPECT_EQ(aminoAcid(11, "TGA"), '*');
    EXPECT_EQ(aminoAcid(6, "TAA"), 'Q') << "ciliates";
    EXPECT_FALSE(GeneticCode(7).has_value()) << "a table number no code has";
}

// A four-codon gene (Met Lys Trp Ter) two bases into its record, on either strand and split by
// an intron: each change named by the codon and amino acids it alters.
TEST(CodingEffects, ChangesInACodingRegion) {
    const std::string gene = "ATGAAATGGTAA";
    const std::string forward = "CC" + gene + "GG";
    const TCodingRegion plain{"tiny", "3..14", 1, 1};
    struct TCase {
        int64_t Position;
        const char *Ref, *Alt;
        const char* Effect;
    };
    const TCase cases[] = {
        {6, "A", "G", "tiny c.4A>G p.(Lys2Glu) missense"},
        {8, "A", "G", "tiny c.6A>G p.(Lys2=) synonymous"},
        {11, "G", "A", "tiny c.9G>A p.(Trp3Ter) stop gained"},
        {3, "A", "G", "tiny c.1A>G p.(Met1Val) start lost"},
        {13, "A", "C", "tiny c.11A>C p.(Ter4Ser) stop lost"},
        {1, "C", "T", ""},
        {6, "A", "AT", "tiny codon 2 frameshift"},
        {5, "GAAA", "G", "tiny codon 2 in-frame deletion of 1 codon"},
        {8, "A", "ATGGTGG", "tiny codon 3 in-frame insertion of 2 codons"},
    };
    for (const TCase& c : cases) EXPECT_EQ(CodingEffect(forward, plain, c.Position, c.Ref, c.Alt), c.Effect) << c.Position;

    // The mitochondrial code reads TGA as Trp.
    EXPECT_EQ(CodingEffect(forward, {"tiny", "3..14", 1, 2}, 11, "G", "A"), "tiny c.9G>A p.(Trp3=) synonymous");
    // The same gene on the other strand: positions counted from the record's other end, bases
    // complemented.
    const std::string turned = ReverseComplementLetters(forward);
    EXPECT_EQ(CodingEffect(turned, {"tiny", "complement(3..14)", 1, 1}, 11, "T", "C"), "tiny c.4A>G p.(Lys2Glu) missense");
    // Split by an intron of seven bases.
    const std::string split = "ATGAA" + std::string("GTAAGGG") + "ATGGTAA";
    const TCodingRegion exons{"", "join(1..5,13..19)", 1, 1};
    EXPECT_EQ(CodingEffect(split, exons, 8, "A", "C"), "CDS intron");
    EXPECT_EQ(CodingEffect(split, exons, 13, "A", "G"), "CDS c.6A>G p.(Lys2=) synonymous");
    // A partial first codon: the first whole one starts at the location's second base.
    EXPECT_EQ(CodingEffect("C" + gene, {"p", "1..13", 2, 1}, 5, "A", "G"), "p c.4A>G p.(Lys2Glu) missense");
    // Two alternatives at one place, two regions over it, and a table not known.
    const std::vector<TCodingRegion> both{plain, {"other", "3..14", 1, 7}};
    EXPECT_EQ(CodingEffects(forward, both, 6, "A", "G,C"),
              "tiny c.4A>G p.(Lys2Glu) missense, tiny c.4A>C p.(Lys2Gln) missense; other translation table 7 not known, "
              "other translation table 7 not known");
    // A location past the record's end, or one that covers it many times over, is not read.
    EXPECT_EQ(CodingEffect(forward, {"x", "3..40", 1, 1}, 6, "A", "G"), "");
    std::string many = "join(3..14";
    for (int k = 0; k < 10; ++k) many += ",3..14";
    EXPECT_EQ(CodingEffect(forward, {"x", many + ")", 1, 1}, 6, "A", "G"), "");
}

// CDS features of GenBank and EMBL records become the coding regions of the read, and a project
// keeps them.
TEST(CodingEffects, AnnotatedRecordsKeepTheirCodingRegions) {
    const TTempDir dir;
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
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].Label, "COI");
    EXPECT_EQ(regions[0].Location, "complement(join(3..10,20..38))");
    EXPECT_EQ(regions[0].CodonStart, 2);
    EXPECT_EQ(regions[0].Table, 5);
    EXPECT_EQ(regions[1].Label, "second");
    EXPECT_EQ(regions[1].Table, 1);
    ASSERT_EQ(p.Sample[1].CodingRegions.size(), 1u);
    EXPECT_EQ(p.Sample[1].CodingRegions[0].Label, "T_0001");
    EXPECT_EQ(p.Sample[1].CodingRegions[0].Location, "1..18");

    p.Sample[0].CodingRegions[1].Label = "a <label> & \"quotes\"";
    p.Sample[0].CodingRegions[1].Table = 0; // a record may name a table no code has
    SaveXMLFile(p, dir.File("annotated.xml"));
    TAssemblyProject q(nullptr, dir.File("data"));
    AddXMLFile(q, dir.File("annotated.xml"));
    ASSERT_EQ(q.Sample.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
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
    EXPECT_EQ(regions[1].CodonStart, 3);
    ASSERT_EQ(host.Messages.size(), 1u);
    for (const char* said :
         {"CDS at 1..18: /codon_start=two is not a number from 1 to 3; 1 was taken", "/transl_table=11b is not a number from",
          "CDS at 2..19: /codon_start=7 lies outside 1 to 3; 3 was taken"})
        EXPECT_NE(host.Messages[0].find(said), std::string::npos) << host.Messages[0];
}
