/*
 * Gives tests a private home folder, temporary files, recorded host calls, small reads and runs of
 * the command-line tool. The home is set up during static initialisation, ahead of the test
 * bodies. Environment variables are shared by the whole process, so nested TScopedEnv objects for
 * one name must end in reverse order.
 */
#include "support/TestSupport.h"

#include "core/NB_FileIO.h"
#include "core/NB_SeqUtils.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ampliko;

namespace {
// Tests never touch the real user's folders: the per-user data folder (documents folder) of
// every project they make lies in a temporary home.
const bool kPrivateHome = [] {
    // The process id gives test programs running side by side a home each. The XDG variables are
    // cleared as well because, where set, they take precedence over the defaults under HOME.
    const auto home = std::filesystem::temp_directory_path() / ("ampliko-test-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    return true;
}();
} // namespace

namespace testsupport {

bool InCI() {
    const char* ci = std::getenv("CI");
    // Only the exact text counts: CI=1 or CI=TRUE gives false.
    return ci && std::string_view(ci) == "true";
}

bool HaveTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        // For "/bin::/usr/bin" this tries /bin, skips the empty entry and tries /usr/bin; at the
        // last entry npos as length takes all that is left.
        const size_t colon = rest.find(':');
        const std::filesystem::path dir(rest.substr(0, colon));
        if (!dir.empty() && ::access((dir / name).c_str(), X_OK) == 0) return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

std::string SharedDir() {
    const char* given = std::getenv("AMPLIKO_SHARED_DIR");
    // A variable set to an empty text counts as unset.
    std::filesystem::path dir(given && *given ? given : AMPLIKO_SHARED_DIR);
    return std::filesystem::is_directory(dir / "data") ? dir.string() : std::string();
}

std::string SharedFile(const std::string& relative) {
    // Without shared data the result starts at "/data/", so a test needs REQUIRE_SHARED_DATA()
    // first.
    return SharedDir() + "/data/" + relative;
}

TScopedEnv::TScopedEnv(const char* name, const char* value) : Name(name) {
    // The old value is copied before setenv, which may invalidate getenv's pointer. An unset
    // variable leaves Before empty, distinct from one set to "".
    if (const char* before = std::getenv(name)) Before = before;
    ::setenv(name, value, 1);
}

TScopedEnv::~TScopedEnv() {
    if (Before)
        ::setenv(Name.c_str(), Before->c_str(), 1);
    else
        ::unsetenv(Name.c_str());
}

TTempDir::TTempDir() {
    std::random_device rd;
    Path = std::filesystem::temp_directory_path() / ("ampliko-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(Path);
}

TTempDir::~TTempDir() {
    // The error_code overload reports a failed removal without throwing, as an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
}

std::string TTempDir::Write(const std::string& name, const std::string& content) const {
    const std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the content is flushed before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ReadFile(const std::string& path) {
    return ReadWholeFile(path);
}

TPipeReader::TPipeReader(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error(path + ": the pipe cannot be made");
    // Opening a pipe for reading blocks until a writer opens it, hence the thread; reading ends
    // when the last writer closes.
    Reader = std::thread([this, path] {
        std::ifstream in(path, std::ios::binary);
        Received.assign(std::istreambuf_iterator<char>(in), {});
    });
}

std::string TPipeReader::Wait() {
    // Received belongs to the thread until this join. Call Wait() exactly once: a second join
    // throws, and destroying an unjoined thread ends the program.
    Reader.join();
    return Received;
}

namespace {
class TRecordingProgress : public TProgressReporter {
public:
    explicit TRecordingProgress(TRecordingHost& host) : Host(host) {}
    bool Update(const std::string& step, double, const std::string&) override {
        Host.ProgressSteps.push_back(step);
        // The step is already counted here, so a limit of 2 lets two updates pass and cancels at
        // the third.
        return Host.CancelAfterUpdates >= 0 && static_cast<int>(Host.ProgressSteps.size()) > Host.CancelAfterUpdates;
    }

private:
    // The host must outlive its reporters, and its step count runs on across them.
    TRecordingHost& Host;
};
} // namespace

std::unique_ptr<TProgressReporter> TRecordingHost::CreateProgress(const std::string&) {
    return std::make_unique<TRecordingProgress>(*this);
}

void TRecordingHost::ShowMessage(const std::string& text, const std::string& file) {
    Messages.push_back(file.empty() ? text : file + ": " + text);
}

std::string RandomLetters(std::mt19937& rng, size_t n) {
    std::string s(n, 'A');
    // Plain modulo, unlike the standard distributions, gives the same letters for a seed with
    // every standard library.
    for (auto& c : s) c = "ACGT"[rng() % 4];
    return s;
}

TSample ReadSample(const std::string& letters) {
    TSample s;
    s.SSSeq = EncodeSequence(letters);
    // Trims are 1-based and inclusive: ten letters give 1 to 10.
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(letters.size());
    s.IsSelected = true;
    return s;
}

int AddRead(TAssemblyProject& p, const std::string& letters) {
    TSample s = ReadSample(letters);
    // Named before the append, so the number in the name equals the returned index.
    s.Name = "read" + std::to_string(p.Sample.size());
    p.Sample.push_back(std::move(s));
    return static_cast<int>(p.Sample.size()) - 1;
}

std::string Seq(const std::string& letters) {
    return EncodeSequence(letters);
}
std::string Codes(const std::string& letters) {
    return LettersToCodes(letters);
}

} // namespace testsupport

testsupport::TRun testsupport::RunCli(const std::vector<std::string>& args, const TTempDir& dir) {
    std::string cmd = std::string("'") + AMPLIKO_CLI_PATH + "' --data-dir '" + dir.Path.string() + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // popen passes on one stream only, so errors go through a file, read once pclose has waited
    // for the command to end.
    const std::string errFile = dir.File("stderr.txt");
    cmd += " 2>'" + errFile + "'";
    TRun run;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) run.Out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    // An exit code lies between 0 and 255, so -1 can't be mistaken for one.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Err = ReadFile(errFile);
    return run;
}
