/*
 * Measures how fast sequence files are read. Generated FASTQ, SAM and qseq files are kept in the
 * temp folder and go through the import dispatcher into a new project on each iteration, disk
 * reads included, with throughput given in bytes. The shared ABIF files are instead loaded
 * beforehand and only parsed in the timed loop, with throughput given in files.
 */
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "formats/NB_IOHandler_ABIF.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace ampliko;

namespace {
// A FASTQ file of `reads` reads of `length` bases, made once per run in the temp folder.
std::string GeneratedFASTQ(size_t reads, size_t length) {
    // Both sizes are in the name, so another size gets a file of its own.
    const auto path = std::filesystem::temp_directory_path() /
                      ("ampliko-bench-" + std::to_string(reads) + "x" + std::to_string(length) + ".fastq");
    // An existing file is taken as it is, also one from an earlier run. After a change to what is
    // written below, the old file must be deleted to have an effect.
    if (std::filesystem::exists(path)) return path.string();
    std::mt19937 rng(5);
    std::ofstream out(path, std::ios::binary);
    std::string seq(length, 'A'), qual(length, 'I');
    for (size_t r = 0; r < reads; ++r) {
        for (auto& c : seq) c = "ACGT"[rng() % 4];
        // Phred 0 to 40 in the usual offset of 33, that is '!' to 'I'.
        for (auto& c : qual) c = static_cast<char>('!' + rng() % 41);
        out << "@read_" << r << " generated\n" << seq << "\n+\n" << qual << "\n";
    }
    // The stream closes as the function returns, so the file is complete before the caller asks
    // for its size.
    return path.string();
}

void ImportBenchmark(benchmark::State& state, const std::string& file) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
    // Making and destroying the project is timed along with the import; a fresh one keeps reads
    // from piling up over the iterations.
    for (auto _ : state) {
        TAssemblyProject project(nullptr, std::filesystem::temp_directory_path().string());
        AddAnyReadableFile(project, file);
        benchmark::DoNotOptimize(project.Sample.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
} // namespace

static void BM_ImportFASTQ(benchmark::State& state) {
    // The file is made before the timed loop starts, so writing it is not measured.
    ImportBenchmark(state, GeneratedFASTQ(100000, 400));
}
BENCHMARK(BM_ImportFASTQ)->Unit(benchmark::kMillisecond);

namespace {
// A generated short-read file of a million lines, made once per run.
std::string GeneratedShortReads(const char* name, bool sam) {
    // Only the name decides whether a file is reused, so each format needs a different one.
    const auto path = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(path)) return path.string();
    std::mt19937 rng(9);
    std::ofstream out(path, std::ios::binary);
    std::string seq(100, 'A'), qual(100, 'I');
    if (sam) out << "@HD\tVN:1.4\n@SQ\tSN:chr1\tLN:1000000\n";
    for (int r = 0; r < 1000000; ++r) {
        for (auto& c : seq) c = "ACGT"[rng() % 4];
        // '#' to 'J', Phred 2 to 41 with offset 33.
        for (auto& c : qual) c = static_cast<char>('#' + rng() % 40);
        // Sequence and quality must have equal lengths: 100 each for SAM, matching 100M. The qseq
        // line puts an A before the bases and a B behind the qualities, making both 101.
        if (sam)
            out << "read" << r << "\t0\tchr1\t" << r + 1 << "\t60\t100M\t*\t0\t0\t" << seq << '\t' << qual << '\n';
        else
            out << "HWI-ST1\t1\t1\t1\t" << r << "\t" << r << "\t0\t1\tA" << seq << '\t' << qual << "B\t1\n";
    }
    return path.string();
}

} // namespace

static void BM_ImportSAM1M(benchmark::State& state) {
    ImportBenchmark(state, GeneratedShortReads("ampliko-bench-1m.sam", true));
}
// A fixed count replaces the library's search for a suitable number of iterations, which would
// repeat this long import more often.
BENCHMARK(BM_ImportSAM1M)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_ImportQseq1M(benchmark::State& state) {
    ImportBenchmark(state, GeneratedShortReads("ampliko-bench-1m_qseq.txt", false));
}
BENCHMARK(BM_ImportQseq1M)->Unit(benchmark::kMillisecond)->Iterations(2);

// Every ABIF file of the shared samples, parsed from memory (the file reads are not counted).
static void BM_ParseSharedABIFFiles(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> files;
    const auto folder = std::filesystem::path(AMPLIKO_SHARED_DIR) / "data" / "abif";
    // Must return before the loop, as a skipped benchmark may not go on to iterate.
    if (!std::filesystem::is_directory(folder)) return state.SkipWithError("shared sample data not found");
    // Takes every regular file in the subfolders except the .md notes, whatever its extension.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() != ".md")
            files.emplace_back(e.path().string(), ReadWholeFile(e.path().string()));
    for (auto _ : state)
        for (const auto& [name, data] : files) {
            // A new array for each file, so results do not accumulate.
            TSampleArray samples;
            // A file the parser rejects does not end the run; the time until the error still
            // counts, and so does the file in the total below.
            try {
                ReadABIFData(data, name, samples);
            } catch (const EFileError&) {
            }
            benchmark::DoNotOptimize(samples.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_ParseSharedABIFFiles)->Unit(benchmark::kMillisecond)->Iterations(100);
