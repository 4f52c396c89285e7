#include "core/NB_MotifSearch.h"
#include "core/NB_SeqUtils.h"

#include <gtest/gtest.h>

using namespace ampliko;

namespace {
std::string Hits(const TFoundPositionsArray& hits) {
    std::string out;
    for (const auto& h : hits)
        out += (out.empty() ? "" : " ") + std::to_string(h.pos) + (h.IsForward ? "+" : "-") + std::to_string(h.sID);
    return out;
}

std::string Search(const std::string& motif, const std::string& letters, uint32_t offset = 0) {
    TFoundPositionsArray hits;
    FindMotifInSequence(LettersToCodes(motif), EncodeSequence(letters), offset, hits, 0);
    SortFoundPositions(hits);
    return Hits(hits);
}
} // namespace

TEST(MotifSearch, BothStrandsGapsAndEnds) {
    struct Case {
        const char *motif, *sequence;
        uint32_t offset;
        const char* hits;
    } cases[] = {
        {"ACG", "TTACGTTCGTT", 0, "3+0 4-0 8-0"}, // CGT is the reverse complement
        {"ACGT", "GACGTC", 0, "2+0"},             // palindrome: forward only
        {"ACG", "TA-CG", 10, "12+0"},             // across a gap column, at the first base's column
        {"AT", "GGTTGGA", 0, ""},                 // no hit running past the last base
        {"ACG", "-CGT", 0, "2-0"},                // the reverse complement, not from the gap
        {"R", "AGRT", 0, "3+0"},                  // an ambiguity letter finds only itself
        {"UU", "ATT", 0, ""},                     // "U" never matches a base
    };
    for (const Case& c : cases) EXPECT_EQ(Search(c.motif, c.sequence, c.offset), c.hits) << c.motif << " in " << c.sequence;
}

TEST(MotifSearch, ColumnsAreListedOncePerContig) {
    // Two samples of a contig with the motif at the same column: only the first keeps it.
    TFoundPositionsArray hits;
    FindMotifInSequence(LettersToCodes("GATT"), EncodeSequence("CCGATTCC"), 0, hits, 4);
    FindMotifInSequence(LettersToCodes("GATT"), EncodeSequence("GATTCCAATC"), 2, hits, 7);
    SortFoundPositions(hits);
    EXPECT_EQ(Hits(hits), "3+4 9-7");
}
