/*
 * Times saving a project to XML and loading it back. Both benchmarks share the one project that
 * Big() builds on its first call, by loading a single trace file and adding 999 copies of its
 * first sample. If that file gives no sample, they report an error in place of a timing.
 */
#include "core/NB_Project.h"

#include "commands/NB_ImportDispatcher.h"
#include "persistence/NB_ProjectXML.h"

#include <benchmark/benchmark.h>

#include <filesystem>

// A project of 1,000 ABIF reads with their traces (about 100 MB of XML), saved and loaded.
namespace {
const std::string kShared = AMPLIKO_SHARED_DIR;

struct TBigProject {
    TAssemblyProject Project{nullptr, std::filesystem::temp_directory_path().string()};
    std::string File = (std::filesystem::temp_directory_path() / "ampliko-bench-project.xml").string();
    TBigProject() {
        ampliko::AddAnyReadableFile(Project, kShared + "/data/abif/3730.ab1");
        if (Project.Sample.empty()) return;
        // A copy, because push_back may move the vector's storage and would leave a reference to
        // its first element dangling.
        const TSample read = Project.Sample[0];
        for (int i = 1; i < 1000; ++i) Project.Sample.push_back(read);
    }
};
TBigProject& Big() {
    static TBigProject big;
    return big;
}
} // namespace

static void BM_SaveProject1000Traces(benchmark::State& state) {
    if (Big().Project.Sample.empty()) return state.SkipWithError("shared sample data not found");
    for (auto _ : state) ampliko::SaveXMLFile(Big().Project, Big().File);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(Big().File)));
}
BENCHMARK(BM_SaveProject1000Traces)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_LoadProject1000Traces(benchmark::State& state) {
    if (Big().Project.Sample.empty()) return state.SkipWithError("shared sample data not found");
    // Written here, untimed, so that loading can run by itself when a filter leaves the save
    // benchmark out.
    ampliko::SaveXMLFile(Big().Project, Big().File);
    for (auto _ : state) {
        TAssemblyProject loaded(nullptr, std::filesystem::temp_directory_path().string());
        ampliko::AddXMLFile(loaded, Big().File);
        benchmark::DoNotOptimize(loaded.Sample.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(Big().File)));
}
BENCHMARK(BM_LoadProject1000Traces)->Unit(benchmark::kMillisecond)->Iterations(2);
