#include "core/NB_BaseFacts.h"
#include "core/NB_Project.h"
#include "support/TestAssembly.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <string>

using namespace ampliko;
using testsupport::SharedFile;
using testsupport::TTempDir;

// The hover facts of a base: position among the read's own bases, its Phred, and the channel
// heights at its peak, complemented for the reverse read; the called base's channel is the
// tallest where the call is sure.
TEST(BaseFacts, CallsQualitiesAndPeaksOnBothStrands) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    testsupport::AssembleRealPair(p);
    ASSERT_EQ(p.Contig.size(), 1u);
    for (const TSample& s : p.Sample) {
        SCOPED_TRACE(s.Name);
        int sure = 0, tallest = 0;
        int64_t own = 0;
        for (int64_t pos = 1; pos <= static_cast<int64_t>(s.SSSeq.size()); ++pos) {
            const TBaseFacts f = BaseFactsAt(s, pos);
            if (f.ReadPosition == 0) continue;
            EXPECT_EQ(f.ReadPosition, ++own);
            ASSERT_TRUE(f.Phred && f.Peaks);
            if (*f.Phred < 30) continue;
            ++sure;
            const int called = std::string("ACGT").find(f.Letter) == std::string::npos
                                   ? -1
                                   : static_cast<int>(std::string("ACGT").find(f.Letter));
            const auto& h = *f.Peaks;
            tallest += called >= 0 && h[static_cast<size_t>(called)] == *std::max_element(h.begin(), h.end());
        }
        EXPECT_EQ(BaseFactsAt(s, 1).ReadLength, own);
        EXPECT_GT(sure, 400);
        EXPECT_GT(tallest, sure * 95 / 100) << tallest << " of " << sure;
    }
    EXPECT_EQ(BaseFactsAt(p.Sample[0], 0).ReadPosition, 0) << "outside the read";
    EXPECT_FALSE(BaseFactsAt(p.Sample[0], 100000).Peaks);
}
