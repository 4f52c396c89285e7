#pragma once

#include "core/NB_Host.h"
#include "core/NB_Project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// True when the tests run under CI (CI=true, as the CI runner sets it).
bool InCI();
// True when a program of that name is on the PATH.
bool HaveTool(const std::string& name);

// The shared sample data folder (AMPLIKO_SHARED_DIR of the environment where set, else that of
// the build), or "" when it is not there.
std::string SharedDir();
std::string SharedFile(const std::string& relative);

// A fresh folder under the system temp folder, removed with its content at the end of a test.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    std::string File(const std::string& name) const { return (Path / name).string(); }
    // Writes a file, making the folders on its way.
    std::string Write(const std::string& name, const std::string& content) const;
    std::filesystem::path Path;
};

std::string ReadFile(const std::string& path);

// A pipe made at `path` and read to its end on a thread of its own, so a writer can open it;
// Wait() joins the thread and returns what came through.
class TPipeReader {
public:
    explicit TPipeReader(const std::string& path);
    std::string Wait();

private:
    std::string Received;
    std::thread Reader;
};

// Sets an environment variable for the length of a scope, then restores it.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string Name;
    std::optional<std::string> Before;
};

// A host that records what the engine shows, and can cancel a progress after N updates.
class TRecordingHost : public TProjectHost {
public:
    std::unique_ptr<TProgressReporter> CreateProgress(const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& file = {}) override;
    void SetClipboardText(const std::string& text) override { Clipboard.push_back(text); }
    void EnableOwner() override { ++OwnerEnabled; }

    std::vector<std::string> Messages;
    std::vector<std::string> Clipboard;
    std::vector<std::string> ProgressSteps;
    int OwnerEnabled = 0;
    int CancelAfterUpdates = -1; // -1: never cancel
};

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs ampliko-cli with its data folder in `dir` and the arguments (quoted for the shell), and
// collects both streams.
TRun RunCli(const std::vector<std::string>& args, const TTempDir& dir);

// Random A, C, G, T letters.
std::string RandomLetters(std::mt19937& rng, size_t n);

// A selected read of these letters, clear over its whole length, named "read<index>" when
// appended with AddRead.
TSample ReadSample(const std::string& letters);
int AddRead(TAssemblyProject& p, const std::string& letters);

// Sequence bytes from letters, both nibbles equal.
std::string Seq(const std::string& letters);
std::string Codes(const std::string& letters);

} // namespace testsupport

// A test that cannot run here (no sample data, a tool not installed) is skipped with the reason;
// under CI (CI=true) it fails with it instead, so a run that checked nothing cannot pass.
#define SKIP_OR_FAIL(reason)                                                                                                     \
    do {                                                                                                                         \
        if (testsupport::InCI()) FAIL() << "CI cannot skip this: " << (reason);                                                  \
        GTEST_SKIP() << (reason);                                                                                                \
    } while (0)

#define REQUIRE_SHARED_DATA()                                                                                                    \
    do {                                                                                                                         \
        if (testsupport::SharedDir().empty()) SKIP_OR_FAIL("shared sample data folder not found (set AMPLIKO_SHARED_DIR)");      \
    } while (0)

#define REQUIRE_TOOL(tool)                                                                                                       \
    do {                                                                                                                         \
        if (!testsupport::HaveTool(tool)) SKIP_OR_FAIL(std::string(tool) + " is not installed");                                 \
    } while (0)
