/*
 * Times the sequence primitives on fixed input: turning letters into codes, the search for a
 * common motif, overlap identity and LCS length. RandomLetters makes the input from set seeds, and
 * TReadPair cuts one reference into the two overlapping reads that the motif and identity timings
 * use. Inputs are built before the timed loops, and results go through DoNotOptimize so that the
 * calls are not dropped.
 */
#include "core/NB_Matching.h"
#include "core/NB_SeqUtils.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {
std::string RandomLetters(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, 'A');
    for (auto& c : s) c = "ACGT"[rng() % 4];
    return s;
}

// Two 800-base reads overlapping by 400 bases with a few differences.
struct TReadPair {
    std::string A, B;
    TReadPair() {
        const std::string ref = RandomLetters(1200, 42);
        A = ampliko::LettersToCodes(ref.substr(0, 800));
        std::string b = ref.substr(400, 800);
        // All three places are below 400, so they fall in the overlap: B's base 50 faces A's base
        // 450. The swap always changes the letter, as an A becomes C and any other letter becomes
        // A.
        for (size_t p : {50u, 170u, 333u}) b[p] = b[p] == 'A' ? 'C' : 'A';
        B = ampliko::LettersToCodes(b);
    }
};
} // namespace

static void BM_EncodeSequence1kb(benchmark::State& state) {
    const std::string letters = RandomLetters(1000, 1);
    for (auto _ : state) {
        std::string codes = ampliko::LettersToCodes(letters);
        ampliko::InitEditNibbles(codes);
        benchmark::DoNotOptimize(codes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_EncodeSequence1kb);

static void BM_FindLongestCommonMotif800(benchmark::State& state) {
    const TReadPair reads;
    for (auto _ : state) benchmark::DoNotOptimize(ampliko::FindLongestCommonMotif(reads.A, reads.B, 80, true, false));
}
BENCHMARK(BM_FindLongestCommonMotif800);

static void BM_OverlapIdentity800(benchmark::State& state) {
    const TReadPair reads;
    for (auto _ : state) benchmark::DoNotOptimize(ampliko::OverlapIdentity(reads.A, reads.B, 80));
}
BENCHMARK(BM_OverlapIdentity800);

static void BM_LCSLengthBit4(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const std::string a = ampliko::LettersToCodes(RandomLetters(n, 3));
    const std::string b = ampliko::LettersToCodes(RandomLetters(n, 4));
    for (auto _ : state) benchmark::DoNotOptimize(ampliko::LCSLengthBit4(a, b));
}
BENCHMARK(BM_LCSLengthBit4)->Arg(100)->Arg(800);
