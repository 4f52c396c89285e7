#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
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
