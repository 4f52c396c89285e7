#include "core/NB_DataObjects.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"

using namespace ampliko;
using namespace testsupport;

namespace {
// A trace of evenly spaced peaks, 12 scans apart: at each base the called channel rises to
// 1000 and, where given, a second channel to `second[i]` (as a share of 1000).
TTraceDataObject EvenTrace(const std::string& calls, const std::vector<std::pair<char, double>>& second) {
    TTraceDataObject t;
    const size_t n = calls.size(), scans = 12 * n + 12;
    for (auto& lane : t.ProcTrace) lane.assign(scans, 0);
    auto lane = [](char letter) {
        const uint8_t code = LetterToCode(letter);
        return static_cast<size_t>(std::find(std::begin(kTraceLaneCodes), std::end(kTraceLaneCodes), code) -
                                   std::begin(kTraceLaneCodes));
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 12 * i + 6;
        t.PLOC.push_back(static_cast<uint16_t>(at));
        for (int d = -3; d <= 3; ++d) {
            const auto x = static_cast<size_t>(static_cast<int>(at) + d);
            const double shape = 1.0 - 0.25 * std::abs(d);
            t.ProcTrace[lane(calls[i])][x] = static_cast<uint16_t>(1000 * shape);
            if (i < second.size() && second[i].first != '-')
                t.ProcTrace[lane(second[i].first)][x] = static_cast<uint16_t>(1000 * second[i].second * shape);
        }
    }
    return t;
}
} // namespace

TEST(SecondaryPeaks, ASecondBaseWhereAnotherChannelReachesTheRatio) {
    const std::string calls = "ACGTA";
    const TTraceDataObject t = EvenTrace(calls, {{'-', 0}, {'T', 0.5}, {'A', 0.32}, {'C', 0.34}, {'G', 1.0}});
    struct TCase {
        double Ratio;
        std::string Expected;
    };
    for (const TCase& c : {TCase{0.33, "-T-CG"}, TCase{0.3, "-TACG"}, TCase{0.6, "----G"}}) {
        const std::string seconds = SecondaryCallsOf(t, Codes(calls), c.Ratio);
        EXPECT_EQ(CodesToLetters(seconds), c.Expected) << "ratio " << c.Ratio;
    }
    // Heights as a reviewer sees them: A C G T.
    const auto h = PeakHeightsAtCalls(t);
    EXPECT_EQ(h[1], (std::array<uint16_t, 4>{0, 1000, 0, 500}));
    // Calls that do not pair up with the peaks give nothing rather than someone else's bases.
    EXPECT_TRUE(SecondaryCallsOf(t, Codes("ACG"), 0.33).empty());
}

TEST(SecondaryPeaks, AReverseReadShowsItsSecondBasesComplementedInItsLayout) {
    TSample s = ReadSample("AACG");
    s.SignalData = std::make_unique<TTraceDataObject>(EvenTrace("AACG", {{'-', 0}, {'G', 0.5}, {'-', 0}, {'-', 0}}));
    UpdateSecondaryCalls(s, 0.33);
    EXPECT_EQ(CodesToLetters(s.SecondaryCalls), "-G--");
    EXPECT_EQ(CodesToLetters(SecondaryCodesAsShown(s)), "-G--");
    // Turned round with a gap inserted: the mark follows its base (second A from the left -> T
    // second from the right, its second base G -> C).
    s.SSSeq = Seq("CG-TT");
    s.IsReverseComplementary = true;
    EXPECT_EQ(CallsInTraceOrder(s), Codes("AACG"));
    EXPECT_EQ(CodesToLetters(SecondaryCodesAsShown(s)), "---C-");
}

// A second channel that only rises under a call towards the next base's peak, 8 scans on, is
// that peak's flank, not a second peak, however high it stands; one that peaks there is.
TEST(SecondaryPeaks, ANeighboursFlankIsNoSecondPeak) {
    TTraceDataObject t;
    for (auto& lane : t.ProcTrace) lane.assign(40, 0);
    const auto a =
        static_cast<size_t>(std::find(std::begin(kTraceLaneCodes), std::end(kTraceLaneCodes), 8) - std::begin(kTraceLaneCodes));
    const auto c =
        static_cast<size_t>(std::find(std::begin(kTraceLaneCodes), std::end(kTraceLaneCodes), 4) - std::begin(kTraceLaneCodes));
    t.PLOC = {10, 18};
    for (int d = -6; d <= 6; ++d) {
        t.ProcTrace[a][static_cast<size_t>(10 + d)] = static_cast<uint16_t>(std::max(0, 1000 - 150 * std::abs(d)));
        t.ProcTrace[c][static_cast<size_t>(18 + d)] = static_cast<uint16_t>(std::max(0, 1000 - 100 * std::abs(d)));
    }
    // At scan 11 the C flank stands at 300 of A's 1000.
    EXPECT_EQ(CodesToLetters(SecondaryCallsOf(t, Codes("AC"), 0.25)), "--");
    EXPECT_EQ(PeakHeightsAtCalls(t)[0], (std::array<uint16_t, 4>{1000, 0, 0, 0}));
    // A hump of its own on that flank, bending down at the call, is one; so is a C peak there.
    TTraceDataObject shoulder = t;
    shoulder.ProcTrace[c][10] = 280; // 100, 280, 300: still rising, but bent
    EXPECT_EQ(CodesToLetters(SecondaryCallsOf(shoulder, Codes("AC"), 0.25)), "C-");
    t.ProcTrace[c][10] = 420;
    t.ProcTrace[c][9] = 380;
    EXPECT_EQ(CodesToLetters(SecondaryCallsOf(t, Codes("AC"), 0.25)), "C-");
}

// The instrument's N across a mixed peak is the base its signal shows first; the second base is
// then the other channel.
TEST(SecondaryPeaks, AnNCallIsReadFromTheSignal) {
    const TTraceDataObject t = EvenTrace("ACGT", {{'-', 0}, {'T', 0.8}, {'-', 0}, {'-', 0}});
    EXPECT_EQ(CodesToLetters(SignalCalls(t, Codes("ANGN"))), "ACGT");
    EXPECT_EQ(CodesToLetters(SecondaryCallsOf(t, Codes("ANGN"), 0.33)), "-T--");
    // Calls that do not pair up with the peaks stay as they are.
    EXPECT_EQ(CodesToLetters(SignalCalls(t, Codes("AN"))), "AN");
}
