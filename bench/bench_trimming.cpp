/*
 * Times one pass of TrimSequences over a project of 100,000 synthetic reads, each made of the
 * primer, the first 30 bases of the vector and 350 random bases. The reads are built once, before
 * the timed loop. Inside it the clipping switches are set and the trims are undone with the timer
 * paused, so only the trimming counts.
 */
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "trimming/NB_Trimming.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

using namespace ampliko;

// 100,000 reads of 400 bases through all four clipping stages with two selected records.
static void BM_TrimAllStages100k(benchmark::State& state) {
    // The fixed seed makes each run trim the same reads, which keeps timings comparable.
    std::mt19937 rng(3);
    auto letters = [&](size_t n) {
        std::string s(n, 'A');
        for (auto& c : s) c = "ACGT"[rng() % 4];
        return s;
    };
    TAssemblyProject p(nullptr, std::filesystem::temp_directory_path().string());
    const std::string primer = letters(20), vector = letters(300);
    p.ClippingRecord.push_back({true, "primer", "P", "", "", "", "", LettersToCodes(primer), ""});
    p.ClippingRecord.push_back({true, "vector", "V", "", "", "", "", LettersToCodes(vector), ""});
    for (int i = 0; i < 100000; ++i) {
        TSample s;
        s.SSSeq = EncodeSequence(primer + vector.substr(0, 30) + letters(350));
        s.QualityScores.assign(s.SSSeq.size(), static_cast<char>(30 + rng() % 10));
        s.IsSelected = true;
        p.Sample.push_back(std::move(s));
    }
    for (auto _ : state) {
        state.PauseTiming();
        p.DoVectorClipping = p.DoQualityScoreClipping = p.DoSequenceQualityClipping = p.DoLengthClipping = true;
        p.ProbabilityClippingValue = 20;
        UnTrimSequences(p);
        state.ResumeTiming();
        TrimSequences(p, p);
    }
}
BENCHMARK(BM_TrimAllStages100k)->Unit(benchmark::kMillisecond)->Iterations(1);
