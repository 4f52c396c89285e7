/*
 * An update must replace a program and a database and add a plug-in as one unit. The path is
 * Begin, one staging file per destination, then Commit, which renames the staged files into place
 * and calls a hook before each rename and once after the last. Tests use that hook to end the
 * process or block a destination at a chosen step. RecoverInterruptedInstall plays the next start
 * and must settle on all old or all new files. Further tests cover refused destinations and
 * rejected journals.
 */
#include "support/TestSupport.h"
#include "updater/NB_UpdateInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ampliko;
using testsupport::ReadFile;
using testsupport::TTempDir;
namespace fs = std::filesystem;

namespace {

// A program folder with an executable program and a data folder with a database, and a
// release that replaces both and adds a plug-in.
struct TInstallFixture {
    // Members are initialised in declaration order and the paths build on one another, so Dir must
    // come first and Program before ProgramFile and Plugin.
    TTempDir Dir;
    std::string Program = Dir.File("prog"), Data = Dir.File("data");
    std::string ProgramFile = Program + "/ampliko", Database = Data + "/db.xml", Plugin = Program + "/plugins/tool.so";

    TInstallFixture() {
        fs::create_directories(Program + "/plugins");
        fs::create_directories(Data);
        Dir.Write("prog/ampliko", "old program");
        Dir.Write("data/db.xml", "old database");
        // A newly written file would not get mode 0750 by itself, so finding it after an install
        // shows that the mode was carried over.
        fs::permissions(ProgramFile, fs::perms(0750));
    }
    // This order is also the rename order the tests count on: step 0 is the program, 1 the
    // database, 2 the plug-in.
    std::vector<std::string> Destinations() const { return {ProgramFile, Database, Plugin}; }

    // Stages the new files; the problem of the commit.
    std::string Install(const std::function<void(size_t)>& betweenSteps = {}) {
        // Begin comes before the first staging file, and Commit after the last is written. The
        // checks use EXPECT because ASSERT needs a function returning void.
        TUpdateInstall install(Program, Data, ProgramFile);
        EXPECT_EQ(install.Begin(), "");
        for (const std::string& destination : Destinations()) {
            std::string problem;
            const std::string staged = install.StagingFileFor(destination, problem);
            EXPECT_EQ(problem, "");
            Dir.Write(staged, "new " + fs::path(destination).filename().string());
        }
        return install.Commit(betweenSteps);
    }
    bool AllOld() const {
        return ReadFile(ProgramFile) == "old program" && ReadFile(Database) == "old database" && !fs::exists(Plugin);
    }
    bool AllNew() const {
        return ReadFile(ProgramFile) == "new ampliko" && ReadFile(Database) == "new db.xml" && ReadFile(Plugin) == "new tool.so";
    }
    bool NoStagingLeft() const {
        // Only direct entries of these folders are examined. Calling rfind at position 0 makes
        // this a prefix test, so names with more text after kStagingName count as leftovers too.
        for (const std::string& folder : {Program, Data, Program + "/plugins"})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().rfind(kStagingName, 0) == 0) return false;
        return true;
    }
    fs::perms ProgramMode() const { return fs::status(ProgramFile).permissions(); }
};

} // namespace

TEST(UpdateInstall, PlansRefuseDuplicatesAndFolders) {
    TInstallFixture f;
    fs::create_directories(f.Program + "/full/inner");
    auto release = [](std::vector<TFileRecord> files) {
        TUpdateInfo info;
        info.Files = std::move(files);
        return info;
    };
    const TFileRecord program{"bin/ampliko", "[applicationpath]", 1, {}, {}};
    struct TCase {
        TUpdateInfo Release;
        const char* Problem; // part of it; empty: planned
        size_t Items, Skipped;
    };
    // In the first case the third file's path climbs out of the data folder and is skipped,
    // leaving two. In the second, bin/ampliko and other/ampliko share their last part, and the
    // folder mark matches despite capitals and the final slash, so both mean one file. The backup
    // name is refused even when listed ahead of the program.
    const TCase cases[] = {
        {release({program, {"db.xml", "[applicationdatapath]", 1, {}, {}}, {"x", "[applicationdatapath]/../..", 1, {}, {}}}), "",
         2, 1},
        {release({program, {"other/ampliko", "[APPLICATIONPATH]/", 1, {}, {}}}), "as the destination of two files", 0, 0},
        {release({program, {"full", "[applicationpath]", 1, {}, {}}}), "is a folder", 0, 0},
        {release({{"journal", "[applicationpath]/.ampliko-update", 1, {}, {}}}), "not a name a file can take", 0, 0},
        {release({{"ampliko.bak", "[applicationpath]", 1, {}, {}}, program}), "where the install keeps the program", 0, 0},
        {release({program, {"AMPLIKO.BAK", "[applicationpath]", 1, {}, {}}}), "", 2, 0}, // another name
    };
    for (const TCase& c : cases) {
        const TInstallPlan plan = PlanInstall(c.Release, f.Program, f.Data, f.ProgramFile);
        // An empty text would be found in any problem, so the planned cases need an exact
        // comparison.
        if (*c.Problem == 0)
            EXPECT_EQ(plan.Problem, "");
        else
            EXPECT_NE(plan.Problem.find(c.Problem), std::string::npos) << plan.Problem;
        EXPECT_EQ(plan.Items.size(), c.Items) << c.Problem;
        EXPECT_EQ(plan.Skipped.size(), c.Skipped) << c.Problem;
    }
}

TEST(UpdateInstall, CommitReplacesEveryFileKeepingModesAndABackup) {
    TInstallFixture f;
    ASSERT_EQ(f.Install(), "");
    EXPECT_TRUE(f.AllNew());
    EXPECT_EQ(f.ProgramMode(), fs::perms(0750)) << "the program stays executable";
    EXPECT_EQ(ReadFile(f.ProgramFile + ".bak"), "old program");
    EXPECT_TRUE(f.NoStagingLeft());
    EXPECT_EQ(RecoverInterruptedInstall(f.Program, f.Data), "") << "nothing to do at the next start";
}

// The process is killed before each rename and after the last; the next start leaves either
// every old file or every new one, never a mixture, and never a missing program.
TEST(UpdateInstall, KilledBetweenAnyTwoStepsRecoversAtTheNextStart) {
    // Three renames give four stopping points: 0 before anything is replaced, 1 after the program,
    // 2 after the database, 3 after the plug-in.
    for (size_t stop = 0; stop <= 3; ++stop) {
        SCOPED_TRACE("killed at step " + std::to_string(stop));
        TInstallFixture f;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            f.Install([stop](size_t step) {
                // _exit runs no destructors, so neither the install nor the fixture cleans up,
                // just as after a kill.
                if (step == stop) _exit(0);
            });
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Checked before the recovery, because the next start needs a program that can be started.
        EXPECT_TRUE(fs::exists(f.ProgramFile));
        const std::string said = RecoverInterruptedInstall(f.Program, f.Data);
        if (stop < 3) {
            EXPECT_TRUE(f.AllOld());
            EXPECT_NE(said.find("every replaced file was put back"), std::string::npos) << said;
        } else {
            EXPECT_TRUE(f.AllNew()) << "the install had been committed";
        }
        EXPECT_EQ(f.ProgramMode(), fs::perms(0750));
        EXPECT_TRUE(f.NoStagingLeft());
    }
}

// A rename that fails halfway (something put a folder where a file goes) puts back what was
// already replaced and names the file.
TEST(UpdateInstall, AFailedRenameRollsBackWhatWasReplaced) {
    TInstallFixture f;
    const std::string problem = f.Install([&f](size_t step) {
        if (step != 1) return;
        // The program is already replaced at step 1. A file cannot be renamed over a folder, and
        // the inner folder keeps this one from being removed as empty.
        fs::remove(f.Database);
        fs::create_directories(f.Database + "/inner");
    });
    EXPECT_NE(problem.find(f.Database), std::string::npos) << problem;
    EXPECT_EQ(ReadFile(f.ProgramFile), "old program");
    EXPECT_EQ(f.ProgramMode(), fs::perms(0750));
    EXPECT_FALSE(fs::exists(f.Plugin));
    EXPECT_TRUE(f.NoStagingLeft());
}

// A failure before the program was replaced leaves no "<program>.bak" beside it: nothing of the
// install was kept, as the updater tells the user.
TEST(UpdateInstall, AFailureBeforeTheProgramLeavesNoBackup) {
    TInstallFixture f;
    TUpdateInstall install(f.Program, f.Data, f.ProgramFile);
    ASSERT_EQ(install.Begin(), "");
    // The database is staged first, unlike in Destinations(). Renames follow the staging order, so
    // step 0 fails while the program is still untouched.
    for (const std::string& destination : {f.Database, f.ProgramFile}) {
        std::string problem;
        f.Dir.Write(install.StagingFileFor(destination, problem), "new");
        ASSERT_EQ(problem, "");
    }
    const std::string problem = install.Commit([&f](size_t step) {
        if (step != 0) return;
        fs::remove(f.Database);
        fs::create_directories(f.Database + "/inner");
    });
    EXPECT_NE(problem.find(f.Database), std::string::npos) << problem;
    EXPECT_EQ(ReadFile(f.ProgramFile), "old program");
    EXPECT_FALSE(fs::exists(f.ProgramFile + ".bak"));
    // The install object is still alive here, so Commit itself has to clear the staging after a
    // failure, not the destructor.
    EXPECT_TRUE(f.NoStagingLeft());
}

// The install's own names are not the release's to use, whoever planned it.
TEST(UpdateInstall, TheProgramsBackupNameIsNoDestination) {
    TInstallFixture f;
    TUpdateInstall install(f.Program, f.Data, f.ProgramFile);
    ASSERT_EQ(install.Begin(), "");
    std::string problem;
    // PlanInstall is not involved, so the staging call must refuse the name itself, with an empty
    // path and a problem text.
    EXPECT_EQ(install.StagingFileFor(f.ProgramFile + ".bak", problem), "");
    EXPECT_NE(problem.find("keeps the program it replaces"), std::string::npos) << problem;
}

TEST(UpdateInstall, DownloadsLeftByAKillAreRemovedAtStart) {
    TInstallFixture f;
    const pid_t child = fork(); // killed while downloading
    ASSERT_GE(child, 0);
    if (child == 0) {
        TUpdateInstall install(f.Program, f.Data, f.ProgramFile);
        std::string problem;
        if (!install.Begin().empty()) _exit(1);
        // The child never commits, so the staged half file is all it adds. Exit code 0 tells the
        // parent that Begin and the staging call both succeeded.
        f.Dir.Write(install.StagingFileFor(f.Database, problem), "half a file");
        _exit(problem.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::create_directories(f.Data + "/.ampliko-update-Xy12ab"); // an older kind of leftover
    EXPECT_FALSE(f.NoStagingLeft());
    EXPECT_EQ(RecoverInterruptedInstall(f.Program, f.Data), "The files of an interrupted update download were removed.");
    EXPECT_TRUE(f.NoStagingLeft());
    EXPECT_TRUE(f.AllOld());
}

// The journal is read back exactly, and one that is damaged or names a path outside its two
// folders is not acted on.
TEST(UpdateInstall, JournalsOutsideTheirFoldersAreNotTrusted) {
    TUpdateJournal j;
    j.State = TUpdateJournal::TState::Installing;
    j.ProgramFolder = "/opt/ampliko";
    j.DataFolder = "/home/u/.local/share/ampliko";
    j.StagingFolders = {"/opt/ampliko/.ampliko-update"};
    // The last field is the backup, set for the program alone; the empty one must survive the
    // round trip too.
    j.Entries = {{"/opt/ampliko/ampliko", "/opt/ampliko/.ampliko-update/file-0", "/opt/ampliko/ampliko.bak"},
                 {"/home/u/.local/share/ampliko/db.xml", "/home/u/.local/share/ampliko/.ampliko-update/file-1", ""}};
    const std::string text = JournalText(j);
    const auto back = ReadJournal(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(JournalText(*back), text);
    // Each variant breaks one rule. The path with two ".." parts begins with /opt/ampliko but
    // resolves to /etc/x, so comparing prefixes alone would accept it. The "elsewhere" folder lies
    // inside the program folder but lacks the staging name.
    for (const std::string& damaged :
         {text.substr(1), text + "file\t/etc/passwd\t/opt/ampliko/x\t\n",
          text + "file\t/opt/ampliko/../../etc/x\t/opt/ampliko/x\t\n", text + "staging\t/opt/ampliko/elsewhere\n",
          text + "state\tfinished\n", text + "unknown\n"})
        EXPECT_FALSE(ReadJournal(damaged)) << damaged;
}
