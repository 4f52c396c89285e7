#include "core/NB_TestDataSet.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <array>
#include <cstdint>
#include <string>

using namespace ampliko;

namespace {

// A fixed stretch of a ribosomal-RNA-like region, made by a fixed generator so that the nine
// reads are the same on every run without carrying 5,700 letters of text. GC-rich stems
// alternate with AT-rich loops, as in rRNA genes.
std::string TestRegion(size_t length) {
    uint32_t state = 0x2545F491u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::string region;
    region.reserve(length);
    while (region.size() < length) {
        const bool stem = (region.size() / 37) % 2 == 0;
        const char* letters = stem ? "GGCCGCAT" : "AATTAGCT";
        region += letters[next() % 8];
    }
    return region;
}

struct TTestRead {
    size_t start;
    size_t length;
    bool reverse; // taken from the other strand, as a reverse primer reads it
    size_t nAt;   // 1-based position of a base the instrument could not call; 0 = none
};

// Two groups of reads overlapping by about 200 bases, with no read between the groups, so they
// assemble into two contigs. The uncalled bases lie outside the overlaps.
constexpr std::array<TTestRead, 9> kTestReads = {{
    {0, 829, false, 300},
    {560, 539, true, 0},
    {900, 867, false, 430},
    {1560, 379, false, 0},
    {1740, 650, true, 300},
    {2160, 842, false, 0},
    {3200, 798, false, 400},
    {3780, 475, true, 0},
    {4000, 300, false, 280},
}};

} // namespace

void ampliko::CreateTestDataSet(TAssemblyProject& project) {
    const std::string region = TestRegion(4400);
    for (const auto& r : kTestReads) {
        std::string letters = region.substr(r.start, r.length);
        if (r.reverse) letters = ReverseComplementLetters(letters);
        if (r.nAt) letters[r.nAt - 1] = 'N';
        TSample s;
        s.Name = "Sequence No. " + std::to_string(project.Sample.size());
        s.SSSeq = EncodeSequence(letters);
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        s.IsSelected = true;
        project.Sample.push_back(std::move(s));
    }
}
