// Genome-editing figures against a known truth: in-silico edited traces made from the shared
// controls (1-4 alleles, deletions up to 50, insertions of 1-2 bases, templated insertions up
// to 20, knock-ins of 10-40 bases, base edits), fitted against their control.
//   ampliko_editing_bench SHARED_DIR [SAMPLES]
// With EDITING_BENCH_RECALL set, each pool is made a second run: its scans stretched and shifted
// and its peaks found again by a caller of its own, as an edited trace from another run is.

#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "editing/NB_GenomeEditing.h"
#include "support/NB_EditedTraceMaker.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

using namespace ampliko;
using namespace ampliko::editedtraces;

namespace {
// Makes traces with known edits from control samples, runs AnalyseEditing on them and prints how
// far its figures lie from the truth. The main function loads the controls, then hands one random
// generator and one TFigures through the indel samples and the base-edit samples, and ends with
// runs of each control against a noisy copy of itself. Because the generator is shared, one draw
// more or less in a sample changes the samples made after it. A control in which no guide is found
// adds nothing to the figures.
struct TFigures {
    std::vector<double> ShareErrors, EfficiencyErrors, RSquared, BaseEditErrors, SelfEfficiency, Millis;
    int Found = 0, ToFind = 0, Failed = 0;
};

// A call whose code has one bit set becomes its letter and any other becomes N, so the string
// keeps one letter per call and can be indexed with the trace positions that cut is given in.
std::string Letters(const TSample& s) {
    std::string out;
    for (char c : CallsInTraceOrder(s))
        out += std::popcount(static_cast<uint8_t>(c)) == 1 ? CodeToLetter(static_cast<uint8_t>(c)) : 'N';
    return out;
}

std::string RandomLetters(std::mt19937& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "ACGT"[r() % 4];
    return s;
}

// An empty list gives 0, so a run without samples prints 0 and not the NaN of 0 / 0.
double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// Builds one pool of up to four edited alleles plus unedited sequence, analyses it against its
// control, and compares the allele shares by their change text.
void OneIndelSample(const TSample& control, std::mt19937& r, TFigures& fig, bool verbose) {
    int64_t cut = 0;
    // GuideNear sets cut, a position in trace order. The draw for its last argument is made
    // whether or not a guide is found.
    const std::string guide = GuideNear(control, 160, 260, cut, static_cast<int64_t>(r() % 80));
    if (guide.empty()) return;
    const std::string calls = Letters(control);
    // This is the number of tries, not of alleles: a try that repeats a size, asks for a second
    // donor or gets too small a share is dropped.
    const int alleles = 1 + static_cast<int>(r() % 4);
    std::vector<TAlleleTruth> truth;
    // Percent by change text, such as "-12", "+2", "donor" or "wt". The result's alleles are
    // looked up under the same texts, so both spellings must agree.
    std::map<std::string, double> byChange;
    std::string donor;
    // The edited alleles share at most this part of the pool; what they leave becomes unedited
    // sequence.
    double left = std::uniform_real_distribution<double>(0.6, 1.0)(r);
    std::set<int64_t> used;
    for (int k = 0; k < alleles; ++k) {
        TAlleleTruth a;
        a.At = cut;
        std::string change;
        // Of ten values, 0-4 give a deletion, 5-6 a short insertion, 7-8 a templated insertion and
        // 9 a knock-in.
        const int kind = static_cast<int>(r() % 10);
        if (kind < 5) {
            a.Deleted = 1 + static_cast<int64_t>(r() % 50);
            // The start lies 0 to 2 bases before the cut. The change text holds the size alone, so
            // moving the start does not alter the key.
            a.At = cut - static_cast<int64_t>(r() % 3);
            change = std::to_string(-a.Deleted);
        } else if (kind < 7) {
            a.Inserted = RandomLetters(r, 1 + static_cast<int>(r() % 2));
            change = "+" + std::to_string(a.Inserted.size());
        } else if (kind < 9) {
            const int64_t n = 3 + static_cast<int64_t>(r() % 18);
            // Repeats the 3 to 20 calls that end at the cut. The cut must be at least n, since a
            // negative start would become a huge size_t and substr would throw.
            a.Inserted = calls.substr(static_cast<size_t>(cut - n), static_cast<size_t>(n));
            change = "+" + std::to_string(n);
        } else {
            // The settings take a single donor, so a pool gets one knock-in at most.
            if (!donor.empty()) continue;
            a.Inserted = RandomLetters(r, 10 + static_cast<int>(r() % 31));
            // 40 calls on either side of the cut around 10 to 40 new bases make a donor of 90 to
            // 120 letters. It stays set even if the share drawn below is too small for the allele.
            donor = calls.substr(static_cast<size_t>(cut - 40), 40) + a.Inserted + calls.substr(static_cast<size_t>(cut), 40);
            change = "donor";
        }
        const int64_t net = static_cast<int64_t>(a.Inserted.size()) - a.Deleted;
        // Two alleles of the same net size would have the same change text and could not be told
        // apart. A knock-in is left out of this test, so a donor of 12 bases may stand beside a
        // "+12".
        if (change != "donor" && !used.insert(net).second) continue;
        // The last try takes 30-100 % of what is left, an earlier one 10-70 %. With 0.8 left, a
        // draw of 0.5 gives a share of 0.4 and leaves 0.4 for the next.
        a.Share = k + 1 == alleles ? left * std::uniform_real_distribution<double>(0.3, 1.0)(r)
                                   : left * std::uniform_real_distribution<double>(0.1, 0.7)(r);
        if (a.Share < 0.05) continue;
        left -= a.Share;
        byChange[change] += 100 * a.Share;
        truth.push_back(a);
    }
    double edited = 0;
    for (auto& [c, s] : byChange) edited += s;
    // Includes the part of left that no allele took, so the truth adds up to 100.
    byChange["wt"] += 100 - edited;
    TSample pool = MakeEditedTrace(control, truth, {}, 0.03, static_cast<uint32_t>(r()), "pool");
    // As a second run read by a caller of its own: scans stretched 4 % and shifted, peaks found again.
    if (std::getenv("EDITING_BENCH_RECALL")) {
        // Neither step takes the generator, so the pools and their truth are drawn alike with and
        // without this second run. The peaks are found after the scans have moved.
        AsAnotherRun(pool, 1.04, 37);
        CallPeaksAgain(pool);
    }
    TEditingSettings settings;
    settings.Guides = {guide};
    settings.Donor = donor;
    // Making the trace stays outside the timed stretch.
    const auto t0 = std::chrono::steady_clock::now();
    const TEditingOutcome out = AnalyseEditing(pool, &control, nullptr, settings);
    // Stored before the result is looked at, so failed analyses count in the times too.
    fig.Millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!out.Result) {
        ++fig.Failed;
        std::printf("failed: %s\n", out.Error.c_str());
        return;
    }
    std::map<std::string, double> got;
    for (const TEditingAllele& a : out.Result->Alleles) got[a.Change] = a.SharePct;
    for (auto& [c, s] : byChange) {
        if (s < 0.5) continue;
        // The [] gives 0 for a change the result lacks, so a missed allele of 12 % counts as an
        // error of 12 points. A change reported but not made adds nothing here.
        fig.ShareErrors.push_back(std::abs(got[c] - s));
        // An allele of 10 % or more counts as found from a reported 3 %, however far off its share
        // is. Unedited sequence is scored in the same way.
        if (s >= 10) {
            ++fig.ToFind;
            fig.Found += got[c] >= 3;
        }
    }
    fig.EfficiencyErrors.push_back(std::abs(out.Result->EfficiencyPct - edited));
    fig.RSquared.push_back(out.Result->RSquared);
    // Samples that are far off are printed without verbose as well.
    if (verbose || std::abs(out.Result->EfficiencyPct - edited) > 5 || out.Result->RSquared < 0.95) {
        std::printf("%s cut %lld truth:", control.Name.c_str(), static_cast<long long>(cut));
        for (auto& [c, s] : byChange) std::printf(" %s=%.1f", c.c_str(), s);
        std::printf(" | got (R2 %.3f):", out.Result->RSquared);
        for (const TEditingAllele& a : out.Result->Alleles) std::printf(" %s=%.1f", a.Change.c_str(), a.SharePct);
        std::printf("\n");
    }
}

// Makes one pool with C to T edits in the guide and analyses it twice, with the control and from
// the edited trace alone.
void OneBaseEditSample(const TSample& control, std::mt19937& r, TFigures& fig, bool verbose) {
    int64_t cut = 0;
    const std::string guide = GuideNear(control, 160, 260, cut, static_cast<int64_t>(r() % 80));
    if (guide.empty()) return;
    const std::string calls = Letters(control);
    std::vector<TBaseEditTruth> edits;
    std::map<int64_t, double> truth;
    for (int g = 1; g <= 20; ++g) {
        // Guide position 1 lies 17 bases before the cut, position 17 just before it and position
        // 20 at cut + 2.
        const int64_t at = cut - 17 + g - 1;
        // The generator is asked at a C alone, and about half of them are edited. The others get
        // no entry in truth and read as 0 below.
        if (calls[static_cast<size_t>(at)] == 'C' && r() % 2 == 0) {
            const double f = std::uniform_real_distribution<double>(0.05, 0.8)(r);
            edits.push_back({at, 'T', f});
            truth[g] = 100 * f;
        }
    }
    const TSample pool = MakeEditedTrace(control, {}, edits, 0.03, static_cast<uint32_t>(r()), "edited");
    TEditingSettings settings;
    settings.Guides = {guide};
    settings.BaseEdits = true;
    settings.Conversions = {{'C', 'T'}};
    // The cast gives both list entries the same pointer type, without which the list's type could
    // not be deduced.
    for (const TSample* c : {&control, static_cast<const TSample*>(nullptr)}) {
        const TEditingOutcome out = AnalyseEditing(pool, c, nullptr, settings);
        if (!out.Result) {
            ++fig.Failed;
            std::printf("base edits failed: %s\n", out.Error.c_str());
            // Goes on to the run without a control even when the one with it failed.
            continue;
        }
        for (const TBaseEdit& e : out.Result->BaseEdits) {
            // Scores the positions the result lists. At a C left unedited the truth is 0, so the
            // reported percentage is itself the error.
            fig.BaseEditErrors.push_back(std::abs(e.Percent - truth[e.GuidePosition]));
            if (verbose && std::abs(e.Percent - truth[e.GuidePosition]) > 4)
                std::printf("base edit %s %s g%d truth %.1f got %.1f (signal %.1f)\n", control.Name.c_str(),
                            c ? "control" : "alone", e.GuidePosition, truth[e.GuidePosition], e.Percent, e.SignalPct);
        }
    }
}

std::vector<TSample> Controls(const std::string& shared) {
    std::vector<TSample> out;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(shared + "/data/abif/overlap"))
        if (e.path().extension() == ".ab1") files.push_back(e.path().string());
    for (const char* f : {"310.ab1", "3100.ab1", "3730.ab1"}) files.push_back(shared + "/data/abif/" + f);
    // Directory order is unspecified, and sample i takes control i modulo their number, so sorting
    // keeps the pairing of controls and draws the same.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        TAssemblyProject p;
        // A fresh project for each file makes front() that file's own first sample; files that
        // cannot be read are passed over.
        if (AddAnyReadableFile(p, f) == TImportOutcome::Read && !p.Sample.empty()) out.push_back(p.Sample.front());
    }
    return out;
}
} // namespace

int main(int argc, char** argv) {
    const std::string shared = argc > 1 ? argv[1] : "../shared";
    const int samples = argc > 2 ? std::atoi(argv[2]) : 200;
    // Any third argument, whatever its text, turns on the detailed lines.
    const bool verbose = argc > 3;
    const std::vector<TSample> controls = Controls(shared);
    if (controls.empty()) {
        std::fprintf(stderr, "no controls under %s/data/abif\n", shared.c_str());
        return 1;
    }
    // A fixed seed makes runs over the same controls and count comparable.
    std::mt19937 r(20270105);
    TFigures fig;
    for (int i = 0; i < samples; ++i) OneIndelSample(controls[static_cast<size_t>(i) % controls.size()], r, fig, verbose);
    // 200 samples give 50 base-edit pools, each analysed twice.
    for (int i = 0; i < samples / 4; ++i) OneBaseEditSample(controls[static_cast<size_t>(i) % controls.size()], r, fig, verbose);
    for (const TSample& c : controls) {
        int64_t cut = 0;
        const std::string guide = GuideNear(c, 160, 260, cut);
        if (guide.empty()) continue;
        TEditingSettings settings;
        settings.Guides = {guide};
        // The control against a second run of itself: its own signal with fresh noise.
        const TSample again = MakeEditedTrace(c, {}, {}, 0.03, static_cast<uint32_t>(r()), "control again");
        const TEditingOutcome out = AnalyseEditing(again, &c, nullptr, settings);
        // No edit was made here, so any efficiency found is background.
        if (out.Result) fig.SelfEfficiency.push_back(out.Result->EfficiencyPct);
    }
    // The divisor is at least 1, so a run without results prints 0 %.
    const double within5 = static_cast<double>(std::count_if(fig.EfficiencyErrors.begin(), fig.EfficiencyErrors.end(),
                                                             [](double e) { return e <= 5; })) /
                           std::max<double>(1, static_cast<double>(fig.EfficiencyErrors.size()));
    std::printf("indel samples %zu (failed %d), controls %zu\n", fig.EfficiencyErrors.size(), fig.Failed, controls.size());
    std::printf("allele share mean abs error %.2f points (n %zu)\n", Mean(fig.ShareErrors), fig.ShareErrors.size());
    std::printf("efficiency within 5 points: %.1f %%, mean abs error %.2f\n", 100 * within5, Mean(fig.EfficiencyErrors));
    std::printf("R2 lowest %.3f, mean %.3f\n",
                fig.RSquared.empty() ? 0 : *std::min_element(fig.RSquared.begin(), fig.RSquared.end()), Mean(fig.RSquared));
    std::printf("alleles >= 10 %% found: %d of %d\n", fig.Found, fig.ToFind);
    const auto within3 = std::count_if(fig.BaseEditErrors.begin(), fig.BaseEditErrors.end(), [](double e) { return e <= 3; });
    std::printf("base edits mean abs error %.2f points (n %zu), within 3 points %.1f %%, largest %.2f\n",
                Mean(fig.BaseEditErrors), fig.BaseEditErrors.size(),
                100.0 * static_cast<double>(within3) / std::max<double>(1, static_cast<double>(fig.BaseEditErrors.size())),
                fig.BaseEditErrors.empty() ? 0 : *std::max_element(fig.BaseEditErrors.begin(), fig.BaseEditErrors.end()));
    std::printf("control against itself (%zu): efficiency highest %.2f %%\n", fig.SelfEfficiency.size(),
                fig.SelfEfficiency.empty() ? 0 : *std::max_element(fig.SelfEfficiency.begin(), fig.SelfEfficiency.end()));
    // The plate time is 96 times the mean: 50 ms a sample gives 4.8 s.
    std::printf("time per sample: mean %.1f ms, highest %.1f ms; a 96-well plate %.2f s\n", Mean(fig.Millis),
                fig.Millis.empty() ? 0 : *std::max_element(fig.Millis.begin(), fig.Millis.end()), 96 * Mean(fig.Millis) / 1000);
    return 0;
}
