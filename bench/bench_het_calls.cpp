// Heterozygous calls against a known truth: SNVs and indels mixed into the real homozygous
// chromatogram pairs of the shared data, called as a user's run would call them.
// Usage: ampliko_het_bench [shared folder] [specimens per pair for SNVs] [for indels]

#include "assembly/NB_Heterozygous.h"
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_DataObjects.h"
#include "core/NB_MixedTail.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "support/NB_HetTraceMaker.h"
#include "support/NB_SCFWriter.h"
#include "variants/NB_HetIndels.h"
#include "variants/NB_ReferenceVariants.h"
#include "variants/NB_VariantExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

using namespace ampliko;
using namespace ampliko::hettraces;

namespace {
// Mixes known SNVs or one indel into real pairs of forward and reverse traces, calls them, and
// prints recall, precision and allele accuracy. For each pair that makes one contig, main first
// counts calls on the unchanged reads, then makes SNV specimens and after them indel specimens. A
// specimen is called from the contig of both reads and from its forward trace alone, against the
// bases of the unmixed original. One random generator and one TTally run through it all, so the
// order of draws decides which specimens are made. HET_BENCH_MISSES prints details to stderr and
// HET_BENCH_SCF writes the traces to files; neither changes the draws.
struct TTally {
    // SnvTruth includes the SNVs of specimens that did not assemble, so those lower the recall.
    // SnvCalls, the base of the precision, comes from assembled ones alone.
    size_t SnvTruth = 0, SnvFound = 0, SnvCalls = 0, SnvUnassembled = 0;
    // IndelFound needs an indel in every read of the specimen, IndelLengthExact the right length
    // in the forward read.
    size_t IndelTruth = 0, IndelFound = 0, IndelLengthExact = 0, AlleleBases = 0, AlleleBasesRight = 0;
    // Second-allele bases by the mixture of the second allele: 0.3-0.4, ..., 0.6-0.7.
    size_t MixtureBases[4] = {}, MixtureBasesRight[4] = {};
    // Single-trace SNVs by mixture, the same bins.
    size_t LoneSnvByMixture[4] = {}, LoneSnvFoundByMixture[4] = {};
    // Heterozygous bases called outside the indel found in the contig, or all of them where none
    // was found.
    size_t IndelStrayCalls = 0, Unassembled = 0, ContigIndels = 0;
    size_t HomozygousCalls = 0, HomozygousIndels = 0;
    size_t TraceTruth = 0, TraceFound = 0, TraceStray = 0; // one trace at a time, for the comparison
    // Single traces genotyped on their own against the homozygous original's bases.
    size_t LoneSnvTruth = 0, LoneSnvFound = 0, LoneSnvCalls = 0, LoneHomozygousHet = 0, LoneSnvHomCalls = 0;
    size_t UnscoredTruth = 0, UnscoredFound = 0, UnscoredCalls = 0;                           // the same without quality values
    size_t LoneIndels[2] = {0, 0}, LoneIndelExact[2] = {0, 0}, LoneMixedHomCalls[2] = {0, 0}; // as called, N-called
    double LoneSeconds = 0;
    size_t LoneRuns = 0;
};

// Scans from the call's peak to the second-tallest channel's top within three scans.
int SecondPeakOffset(const TTraceDataObject& t, size_t i) {
    // Four heights per call. The chosen entry is copied, so it outlives the temporary list it
    // comes from.
    const auto h = PeakHeightsAtCalls(t)[i];
    size_t order[4] = {0, 1, 2, 3};
    std::sort(order, order + 4, [&](size_t a, size_t b) { return h[a] > h[b]; });
    // Height k belongs to the base with code 8 >> k, so entry 0 is code 8 and entry 3 is code 1.
    // The channels may be stored in another order, so the loop below looks the channel up by code.
    const uint8_t code = static_cast<uint8_t>(8 >> order[1]);
    size_t lane = 0;
    while (kTraceLaneCodes[lane] != code) ++lane;
    const auto& trace = t.ProcTrace[lane];
    const int at = t.PLOC[i];
    // The search compares with the call's own scan first, so that scan must lie within the
    // channel.
    int best = 0;
    // The strict comparison keeps the first of equal tops, and the call's own scan when nothing is
    // higher. Heights of 50, 40, 50 around the call give -1.
    for (int d = -3; d <= 3; ++d)
        if (at + d >= 0 && static_cast<size_t>(at + d) < trace.size() &&
            trace[static_cast<size_t>(at + d)] > trace[static_cast<size_t>(at + best)])
            best = d;
    return best;
}

// The het calls of a lone trace that no made SNV explains: where, their peaks and qualities.
void DescribeLoneExtras(const TSample& s, const TVariantCall& call, const std::vector<TSnvTruth>& snvs, const TPairLayout& pair) {
    const auto* trace = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    if (!trace) return;
    const auto heights = PeakHeightsAtCalls(*trace);
    for (const TVariant& v : call.Variants) {
        // Keeps heterozygous single-base variants; indels and homozygous calls are not described.
        if (!v.Heterozygous || v.Ref.size() != 1 || v.Alt.size() != 1) continue;
        if (std::any_of(snvs.begin(), snvs.end(),
                        [&](const TSnvTruth& t) { return PositionOfBase(s, pair.ForwardIndex[t.Slot]) == v.ContigColumn; }))
            continue;
        // Turns the 1-based column into a 0-based call index by counting the bases before it. A
        // gap has its low four bits clear and is not counted: column 5 with one gap before it is
        // call 3.
        size_t own = 0;
        for (int64_t k = 1; k < v.ContigColumn; ++k) own += (static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(k - 1)]) & 15) != 0;
        if (own >= heights.size()) continue;
        // A sorted copy, so h[3] is the tallest peak and h[2] the second.
        auto h = heights[own];
        std::sort(h.begin(), h.end());
        std::fprintf(stderr, "lone extra: %s at %ld (of %zu) %s>%s q%d ratio %.2f offset %d\n", s.Name.c_str(),
                     static_cast<long>(v.ContigColumn), s.SSSeq.size(), v.Ref.c_str(), v.Alt.c_str(), v.Quality,
                     h[3] ? static_cast<double>(h[2]) / h[3] : 0.0, SecondPeakOffset(*trace, own));
    }
}

// Truncates to a bin of 0.1 and clamps at both ends: 0.47 falls into bin 1, and 0.7, which would
// be bin 4, into bin 3.
size_t MixtureBin(double fraction) {
    return static_cast<size_t>(std::clamp((fraction - 0.3) / 0.1, 0.0, 3.0));
}

// Prints the percentage right in each bin of MixtureBin, so the labels here must follow its
// limits. An empty bin shows 0.
std::string ByMixture(const size_t (&right)[4], const size_t (&all)[4]) {
    std::string out;
    for (size_t k = 0; k < 4; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%.1f-%.1f %.2f %%", k ? ", " : "", 0.3 + 0.1 * static_cast<double>(k),
                      0.4 + 0.1 * static_cast<double>(k),
                      all[k] ? 100.0 * static_cast<double>(right[k]) / static_cast<double>(all[k]) : 0.0);
        out += text;
    }
    return out;
}

// A lone trace's variants with every export made, timed.
TVariantCall GenotypeAlone(const TAssemblyProject& p, TTally& t) {
    const auto started = std::chrono::steady_clock::now();
    TVariantCall call = CallVariants(p);
    // Using the three sizes puts the making of every export inside the timed stretch.
    const size_t written = VariantsTSV(p, call).size() + VariantsVCF(p, call).size() + AllelesFASTA(p, call).size();
    t.LoneSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    t.LoneRuns += written > 0;
    return call;
}

// Adds the reference last, so indices of samples already in the project stay right. References
// into p.Sample may not survive the push_back.
void AddReferenceOf(TAssemblyProject& p, const std::string& letters) {
    TSample ref;
    ref.Name = "reference";
    // Multiplying by 17 writes the four-bit code into both halves of the byte: 8 becomes 0x88.
    for (char l : letters) ref.SSSeq += static_cast<char>(LetterToCode(l) * 17);
    ref.SampleType = stReference;
    ref.IsSelected = false;
    p.Sample.push_back(std::move(ref));
}

// --- the same traces for another base caller ----------------------------------------------------

// With HET_BENCH_SCF set to a folder, every SNV specimen's two traces are written there as SCF
// with a line per made SNV in truth.tsv (file, trace index, the two bases' code in the trace's
// orientation, our own call from that trace alone, the peak's sample) and the trace index and
// sample range both reads cover in ranges.tsv, for bench/tracetuner.sh.
void WriteForAnotherCaller(const TPairMaker& maker, const TAssemblyProject& p, const std::vector<TSnvTruth>& snvs, TTally& t) {
    const char* folder = std::getenv("HET_BENCH_SCF");
    if (!folder) return;
    const TPairLayout& pair = maker.Pair();
    const TSample& forward = maker.Forward(p);
    // Takes the first sample that is not the forward one, by address. This needs the forward read
    // to be in p and a second sample beside it.
    const TSample& reverse = *std::find_if(p.Sample.begin(), p.Sample.end(), [&](const TSample& s) { return &s != &forward; });
    // Counts specimens over all pairs, which keeps the file names apart within a run.
    static size_t specimen = 0;
    ++specimen;
    // Opened to append because each specimen adds its own lines. Lines from an earlier run in the
    // folder stay, while the numbering starts again at s1.
    std::ofstream truth(std::string(folder) + "/truth.tsv", std::ios::app),
        ranges(std::string(folder) + "/ranges.tsv", std::ios::app);
    for (const bool isForward : {true, false}) {
        const TSample& read = isForward ? forward : reverse;
        const auto* trace = dynamic_cast<const TTraceDataObject*>(read.SignalData.get());
        if (!trace) continue;
        const std::string name = "s" + std::to_string(specimen) + (isForward ? "_F" : "_R") + ".scf";
        const std::string calls = CallPeaks(*trace);
        WriteSCF(*trace, calls, std::string(folder) + "/" + name, "het");
        const std::vector<size_t>& index = isForward ? pair.ForwardIndex : pair.ReverseIndex;
        // Takes the smallest and largest index, since the order of the slots need not be the order
        // of the calls in a read's trace.
        const auto [low, high] = std::minmax_element(index.begin(), index.end());
        ranges << name << '\t' << *low << '\t' << *high << '\t' << trace->PLOC[*low] << '\t' << trace->PLOC[*high] << '\n';
        std::set<size_t> made;
        for (const TSnvTruth& snv : snvs) {
            const auto code = static_cast<uint8_t>(pair.Bases[snv.Slot] | snv.Second);
            // The reverse trace shows the other strand, so the made pair of bases is complemented
            // for it.
            const uint8_t inTrace = isForward ? code : ComplementCode(code);
            const size_t at = index[snv.Slot];
            made.insert(at);
            const uint8_t ours = at < read.SecondaryCalls.size() ? static_cast<uint8_t>(read.SecondaryCalls[at]) : 0;
            const uint8_t called = at < calls.size() ? static_cast<uint8_t>(calls[at]) : 0;
            truth << name << '\t' << at << '\t' << CodeToLetter(inTrace) << '\t'
                  << CodeToLetter(static_cast<uint8_t>(called | ours)) << '\t' << (at < trace->PLOC.size() ? trace->PLOC[at] : 0)
                  << '\n';
            t.TraceTruth += 1;
            // Found when a second base was called and, joined with the main call, gives exactly
            // the made pair. Which of the two is the main call does not matter: 1 with 4 and 4
            // with 1 both give 5.
            t.TraceFound += ours != 0 && static_cast<uint8_t>(called | ours) == inTrace;
        }
        // Counts second bases at calls where no SNV was made, within the range covered by both
        // reads.
        for (size_t at = *low; at <= *high && at < read.SecondaryCalls.size(); ++at)
            t.TraceStray += read.SecondaryCalls[at] != 0 && !made.count(at);
    }
}

// Calls the columns from just after the contig's offset to the end of its consensus. Contig.at(0)
// throws without a contig, so callers check for one first.
std::vector<THetCall> HetCalls(const TAssemblyProject& p) {
    const TContig& c = p.Contig.at(0);
    return HeterozygousColumns(p.Sample, c.SeqID, int64_t{c.Offset} + 1, static_cast<int64_t>(c.Consensus.size()));
}

// Makes four SNVs in one specimen and scores them in the forward trace alone, in the same trace
// without qualities, and in the contig.
void SnvSpecimen(const TPairMaker& maker, std::mt19937& rng, TTally& t) {
    const TPairLayout& pair = maker.Pair();
    const size_t n = pair.Columns.size();
    std::set<size_t> used;
    std::vector<TSnvTruth> snvs;
    std::uniform_real_distribution<double> fraction(0.3, 0.7);
    while (snvs.size() < 4) {
        // Keeps 20 slots free at both ends: with 500 slots the choice runs from 20 to 479. The
        // pair must have more than 40 slots, and room for four SNVs, or the loop would not end.
        const size_t slot = 20 + rng() % (n - 40);
        // Refuses a slot within 30 of one already used, so with 100 taken 130 is refused and 131
        // allowed. The conditional keeps the unsigned subtraction from wrapping below 0.
        if (used.lower_bound(slot >= 30 ? slot - 30 : 0) != used.upper_bound(slot + 30)) continue;
        if (std::popcount(pair.Bases[slot]) != 1) continue; // an N or a code: no single base to pair with
        used.insert(slot);
        // Draws one of the codes 1, 2, 4 and 8, again until it differs from the base already
        // there.
        uint8_t second = static_cast<uint8_t>(1 << (rng() % 4));
        while (second == pair.Bases[slot] || (pair.Bases[slot] & second)) second = static_cast<uint8_t>(1 << (rng() % 4));
        snvs.push_back({slot, second, fraction(rng)});
    }
    t.SnvTruth += snvs.size();
    const auto p = maker.Make(snvs, nullptr);
    // Leaves before the single-trace part too, so those figures cover assembled specimens alone.
    if (p->Contig.size() != 1) {
        ++t.SnvUnassembled;
        return;
    }
    WriteForAnotherCaller(maker, *p, snvs, t);
    {
        // The forward trace alone, against its homozygous original's bases.
        const auto alone = maker.Make(snvs, nullptr);
        // The specimen was made a second time because this call changes its project; p is still
        // needed whole for the contig below.
        const uint32_t read = KeepForwardAlone(*alone, maker);
        // Making the pair without SNVs or an indel gives the original bases. That temporary
        // project lives until the end of the statement, long enough for its letters to be copied.
        AddReferenceOf(*alone, OwnLetters(maker.Forward(*maker.Make({}, nullptr))));
        const TVariantCall call = GenotypeAlone(*alone, t);
        for (const TVariant& v : call.Variants) {
            // Counts every heterozygous variant, of whatever length, so a false indel lowers the
            // precision as well.
            t.LoneSnvCalls += v.Heterozygous;
            t.LoneSnvHomCalls += !v.Heterozygous; // none was made
        }
        if (std::getenv("HET_BENCH_MISSES")) DescribeLoneExtras(alone->Sample[read], call, snvs, pair);
        {
            // The same trace as a file without quality values holds it: qualities estimated from
            // the trace weigh its calls.
            TSample& s = alone->Sample[read];
            // Sets each value to the offset, which is a quality of zero. It overwrites the sample,
            // so it must come after the scored call above; the positions read further down do not
            // depend on qualities.
            std::fill(s.QualityScores.begin(), s.QualityScores.end(), static_cast<char>(s.QualityOffset));
            // Called directly and not through GenotypeAlone, so this run is left out of the time
            // per trace.
            const TVariantCall unscored = CallVariants(*alone);
            for (const TVariant& v : unscored.Variants) t.UnscoredCalls += v.Heterozygous;
            for (const TSnvTruth& snv : snvs) {
                const int64_t at = PositionOfBase(s, pair.ForwardIndex[snv.Slot]);
                ++t.UnscoredTruth;
                // Position and heterozygosity are enough here; the alleles are not compared, as
                // they are for the scored trace.
                t.UnscoredFound += std::any_of(unscored.Variants.begin(), unscored.Variants.end(),
                                               [&](const TVariant& v) { return v.Heterozygous && v.ContigColumn == at; });
            }
        }
        for (const TSnvTruth& s : snvs) {
            // A call index becomes a position in the sequence, which may hold gaps, so that it can
            // be compared with the variant's column.
            const int64_t at = PositionOfBase(alone->Sample[read], pair.ForwardIndex[s.Slot]);
            const std::string alleles{CodeToLetter(pair.Bases[s.Slot]), CodeToLetter(s.Second)};
            ++t.LoneSnvTruth;
            // The two bases may be named in either order, so for "AG" both A>G and G>A count.
            const bool found = std::any_of(call.Variants.begin(), call.Variants.end(), [&](const TVariant& v) {
                return v.Heterozygous && v.ContigColumn == at && (v.Ref + v.Alt == alleles || v.Alt + v.Ref == alleles);
            });
            t.LoneSnvFound += found;
            if (!found && std::getenv("HET_BENCH_MISSES")) {
                std::string near;
                for (const TVariant& v : call.Variants)
                    if (std::llabs(v.ContigColumn - at) < 3) near += " " + std::to_string(v.ContigColumn) + v.Ref + ">" + v.Alt;
                std::fprintf(stderr, "lone miss: %s at %ld of %zu (clear %u-%u), fraction %.2f;%s\n", maker.ForwardName().c_str(),
                             static_cast<long>(at), alone->Sample[read].SSSeq.size(), alone->Sample[read].LeftTrim,
                             alone->Sample[read].RightTrim, s.Fraction, near.c_str());
            }
            ++t.LoneSnvByMixture[MixtureBin(s.Fraction)];
            t.LoneSnvFoundByMixture[MixtureBin(s.Fraction)] += found;
        }
    }
    const auto calls = HetCalls(*p);
    t.SnvCalls += calls.size();
    const std::string name = maker.ForwardName();
    if (std::getenv("HET_BENCH_MISSES"))
        for (const THetCall& c : calls) {
            // Starts above any real distance, then takes the distance to the closest made SNV. A
            // call in a made column has distance 0 and is not listed as extra, even if its bases
            // are wrong.
            int64_t nearest = 1 << 30;
            for (const TSnvTruth& s : snvs)
                nearest =
                    std::min<int64_t>(nearest, std::llabs(c.Column - ColumnOfForwardBase(*p, name, pair.ForwardIndex[s.Slot])));
            if (nearest != 0)
                std::fprintf(stderr, "extra: %s column %ld, %ld from a made one, support %d/%d of %d/%d, quality %d\n",
                             name.c_str(), static_cast<long>(c.Column), static_cast<long>(nearest), c.SupportForward,
                             c.SupportReverse, c.DepthForward, c.DepthReverse, c.Quality);
        }
    for (const TSnvTruth& s : snvs) {
        const int64_t column = ColumnOfForwardBase(*p, name, pair.ForwardIndex[s.Slot]);
        // Needs a call in the very column whose code joins the original and the second base, so a
        // right column with a wrong base is a miss.
        bool found = false;
        for (const THetCall& c : calls)
            if (c.Column == column && c.Code() == (pair.Bases[s.Slot] | s.Second)) found = true;
        t.SnvFound += found;
        if (!found && std::getenv("HET_BENCH_MISSES")) {
            std::fprintf(stderr, "missed: %s slot %zu of %zu, fraction %.2f, column %ld:", name.c_str(), s.Slot, n, s.Fraction,
                         static_cast<long>(column));
            for (const THetCall& c : calls)
                if (std::llabs(c.Column - column) < 3) std::fprintf(stderr, " call at %ld", static_cast<long>(c.Column));
            std::fprintf(stderr, "\n");
        }
    }
}

// Makes one indel and checks it in the reads one by one, in the forward trace alone, and in the
// contig.
void IndelSpecimen(const TPairMaker& maker, std::mt19937& rng, TTally& t) {
    const TPairLayout& pair = maker.Pair();
    const size_t n = pair.Columns.size();
    // A length from 1 to kLongestMixedShift, made negative half the time. Positive means the
    // second allele is shorter, negative that it is longer.
    int shift = 1 + static_cast<int>(rng() % kLongestMixedShift);
    if (rng() % 2) shift = -shift;
    // Starts the indel between 15 % and about 65 % of the slots: 600 slots give 90 to 389. The
    // braces are evaluated left to right, so the position is drawn before the mixture.
    const TIndelTruth indel{static_cast<size_t>(0.15 * static_cast<double>(n)) + rng() % (n / 2), shift,
                            std::uniform_real_distribution<double>(0.3, 0.7)(rng)};
    ++t.IndelTruth;
    std::string second;
    size_t first = 0;
    // Fills second with the second allele's bases and first with the call index in the forward
    // trace where they begin.
    const auto p = maker.Make({}, &indel, &second, &first);
    // Each read on its own; the forward read's alleles are compared with the truth.
    const TSample& forward = maker.Forward(*p);
    const auto read = ReadIndel(forward);
    // Each read must show an indel by itself; their lengths are not compared here.
    const bool bothReads =
        std::all_of(p->Sample.begin(), p->Sample.end(), [](const TSample& s) { return ReadIndel(s).has_value(); });
    if (read && bothReads) ++t.IndelFound;
    if (read && read->Length == std::abs(shift)) ++t.IndelLengthExact;
    if (read) {
        const TTraceAlleles alleles = AllelesInTraceOrder(forward, *read);
        // The sign of the shift tells which of the two alleles read from the trace is the one
        // mixed in.
        const std::string mine = shift > 0 ? alleles.Shorter : alleles.Longer;
        // An indel may be placed later than it was made, and the truth is then cut by the
        // difference: found at 205 and made at 200, its first 5 bases are dropped. A breakpoint
        // before the made one or past the end is not compared, and the first test keeps the
        // subtraction from wrapping.
        if (alleles.Breakpoint >= first && alleles.Breakpoint - first < second.size()) {
            const std::string truth = CodesToLetters(second).substr(alleles.Breakpoint - first);
            // The stretch a user reads the second allele from: up to 200 bases past the indel.
            const size_t m = std::min({mine.size(), truth.size(), size_t{200}});
            for (size_t i = 0; i < m; ++i) {
                ++t.AlleleBases;
                t.AlleleBasesRight += mine[i] == truth[i];
                ++t.MixtureBases[MixtureBin(indel.Fraction)];
                t.MixtureBasesRight[MixtureBin(indel.Fraction)] += mine[i] == truth[i];
            }
        }
    }
    // Both passes make the specimen afresh, since each changes it. They run before the contig is
    // checked, so these figures include specimens that do not assemble.
    for (const bool calledN : {false, true}) {
        // The forward trace alone, as called and with the mixed stretch called N by the instrument.
        const auto alone = maker.Make({}, &indel);
        const uint32_t id = KeepForwardAlone(*alone, maker);
        // Changes the calls from the made breakpoint on, so it has to come before the genotyping.
        if (calledN) CallMixedAsN(alone->Sample[id], first, alone->SecondaryPeakRatio);
        AddReferenceOf(*alone, OwnLetters(maker.Forward(*maker.Make({}, nullptr))));
        const TVariantCall call = GenotypeAlone(*alone, t);
        const int64_t breakpoint = PositionOfBase(alone->Sample[id], first);
        ++t.LoneIndels[calledN];
        // Compares the length and direction of the change, not its place: a Ref of four letters
        // and an Alt of one match a shift of 3.
        t.LoneIndelExact[calledN] += std::any_of(call.Variants.begin(), call.Variants.end(), [&](const TVariant& v) {
            return v.Heterozygous && static_cast<int>(v.Ref.size()) - static_cast<int>(v.Alt.size()) == shift;
        });
        for (const TVariant& v : call.Variants) {
            // No homozygous change was made, so one called past the breakpoint, where the two
            // alleles lie shifted against each other, is an error.
            const bool stray = !v.Heterozygous && v.ContigColumn > breakpoint;
            t.LoneMixedHomCalls[calledN] += stray;
            if (stray && std::getenv("HET_BENCH_MISSES")) {
                // Reads the indel again just for this message, to show where the program placed
                // it; -1 stands for none found.
                const auto found = ReadIndel(alone->Sample[id]);
                std::fprintf(stderr, "lone hom call: %s shift %d, made at %ld, found at %ld (length %d), call at %ld %s>%s q%d\n",
                             maker.ForwardName().c_str(), shift, static_cast<long>(breakpoint),
                             found ? static_cast<long>(found->Position) : -1L, found ? found->Length : 0,
                             static_cast<long>(v.ContigColumn), v.Ref.c_str(), v.Alt.c_str(), v.Quality);
            }
        }
    }
    if (p->Contig.size() != 1) {
        ++t.Unassembled;
        return;
    }
    const auto found = HeterozygousIndels(*p, 0);
    // The contig must hold exactly one indel, with the made length and seen on both strands.
    t.ContigIndels += found.size() == 1 && found[0].Length == std::abs(shift) && found[0].BothStrands();
    // Without an indel every heterozygous base counts as stray; that test comes first, so found[0]
    // is not read from an empty list.
    for (const THetCall& c : HetCalls(*p))
        t.IndelStrayCalls += found.empty() || c.Column < found[0].First || c.Column > found[0].Last;
}

// Gives 0 when nothing was counted, so a part of the run that made no specimens prints 0 %.
double Percent(size_t a, size_t b) {
    return b == 0 ? 0 : 100.0 * static_cast<double>(a) / static_cast<double>(b);
}
} // namespace

int main(int argc, char** argv) {
    const std::string shared = argc > 1 ? argv[1] : "../shared";
    const int snvSpecimens = argc > 2 ? std::atoi(argv[2]) : 40, indelSpecimens = argc > 3 ? std::atoi(argv[3]) : 70;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> forward;
    for (const auto& e : std::filesystem::directory_iterator(shared + "/data/abif/overlap"))
        if (e.path().string().ends_with("_1_F.ab1")) forward.push_back(e.path().string());
    // Directory order is unspecified, and all pairs draw from one generator, so sorting keeps each
    // pair's specimens the same from run to run.
    std::sort(forward.begin(), forward.end());
    TTally t;
    std::mt19937 rng(20261216);
    for (const std::string& f : forward) {
        // Drops the eight characters of "_1_F.ab1", so "x_1_F.ab1" is paired with "x_2_R.ab1".
        const std::string r = f.substr(0, f.size() - 8) + "_2_R.ab1";
        const TPairMaker maker(f, r);
        // Must be asked before any specimen is made. A pair left out here is still in the number
        // of pairs printed at the end.
        if (!maker.Ok()) {
            std::fprintf(stderr, "%s: the pair does not make one contig; left out\n", f.c_str());
            continue;
        }
        // The originals as they are.
        TAssemblyProject loaded;
        AddAnyReadableFile(loaded, f);
        AddAnyReadableFile(loaded, r);
        const auto original = AssemblePair(loaded.Sample);
        // No variant was made in these reads, so every heterozygous base or indel counts against
        // the caller.
        t.HomozygousCalls += HetCalls(*original).size();
        t.HomozygousIndels += HeterozygousIndels(*original, 0).size();
        {
            TAssemblyProject single;
            single.Sample.push_back(original->Sample[0]);
            // Takes the copied read out of its contig, so that it is called as a single trace.
            single.Sample[0].ContigID = 0;
            single.Sample[0].Offset = 0;
            single.Sample[0].IsSelected = true;
            // The read is compared with its own letters, so any heterozygous call comes from its
            // secondary peaks alone.
            AddReferenceOf(single, OwnLetters(single.Sample[0]));
            for (const TVariant& v : CallVariants(single).Variants) t.LoneHomozygousHet += v.Heterozygous;
        }
        // The SNV specimens draw first, so changing their number also changes the indel specimens
        // that follow.
        for (int i = 0; i < snvSpecimens; ++i) SnvSpecimen(maker, rng, t);
        for (int i = 0; i < indelSpecimens; ++i) IndelSpecimen(maker, rng, t);
    }
    std::printf("pairs: %zu, indel specimens not assembled into one contig: %zu\n", forward.size(), t.Unassembled);
    std::printf("SNVs: %zu made, recall %.2f %%, precision %.2f %% (%zu calls; %zu specimens not in one contig)\n", t.SnvTruth,
                Percent(t.SnvFound, t.SnvTruth), Percent(t.SnvFound, t.SnvCalls), t.SnvCalls, t.SnvUnassembled);
    std::printf("indels: %zu made, both reads find it %.2f %%, length exact %.2f %% of made, second-allele bases %.2f %% "
                "right (%zu compared)\n",
                t.IndelTruth, Percent(t.IndelFound, t.IndelTruth), Percent(t.IndelLengthExact, t.IndelTruth),
                Percent(t.AlleleBasesRight, t.AlleleBases), t.AlleleBases);
    // Leaves specimens without a single contig out of the total, unlike the SNV recall, which
    // keeps them.
    std::printf("indels in contigs: %zu of %zu assembled found by both strands with their length; heterozygous bases "
                "called outside them: %zu\n",
                t.ContigIndels, t.IndelTruth - t.Unassembled, t.IndelStrayCalls);
    std::printf("homozygous originals: %zu heterozygous bases, %zu indels\n", t.HomozygousCalls, t.HomozygousIndels);
    // These counts are filled in WriteForAnotherCaller, so the line appears when HET_BENCH_SCF is
    // set.
    if (t.TraceTruth)
        std::printf("one trace at a time (secondary peaks alone): %zu of %zu made SNVs called (%.2f %%), %zu other "
                    "positions with a second base\n",
                    t.TraceFound, t.TraceTruth, Percent(t.TraceFound, t.TraceTruth), t.TraceStray);
    std::printf("single traces: SNVs recall %.2f %%, precision %.2f %% (%zu made, %zu het calls, %zu homozygous calls); "
                "homozygous originals: %zu het calls\n",
                Percent(t.LoneSnvFound, t.LoneSnvTruth), Percent(t.LoneSnvFound, t.LoneSnvCalls), t.LoneSnvTruth, t.LoneSnvCalls,
                t.LoneSnvHomCalls, t.LoneHomozygousHet);
    std::printf("single traces without quality values: SNVs recall %.2f %%, precision %.2f %%\n",
                Percent(t.UnscoredFound, t.UnscoredTruth), Percent(t.UnscoredFound, t.UnscoredCalls));
    for (const bool calledN : {false, true})
        std::printf("single traces%s: het indels found with exact length %.2f %% of %zu; homozygous calls past the "
                    "breakpoint: %zu\n",
                    calledN ? ", mixed stretch called N" : "", Percent(t.LoneIndelExact[calledN], t.LoneIndels[calledN]),
                    t.LoneIndels[calledN], t.LoneMixedHomCalls[calledN]);
    std::printf("second-allele bases by mixture: %s\n", ByMixture(t.MixtureBasesRight, t.MixtureBases).c_str());
    std::printf("single-trace SNV recall by mixture: %s\n", ByMixture(t.LoneSnvFoundByMixture, t.LoneSnvByMixture).c_str());
    // The mean covers calling and the three exports, not the making of the specimens.
    if (t.LoneRuns)
        std::printf("single trace with TSV, VCF and alleles: %.1f ms each\n",
                    1000 * t.LoneSeconds / static_cast<double>(t.LoneRuns));
    std::printf("time: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}
