#pragma once

#include "updater/NB_UpdateRules.h"

#include <functional>
#include <string>
#include <vector>

namespace ampliko {

// Where each file of a release goes. Files whose destination lies outside the program and
// data folders are skipped; a release that names one destination twice, or a destination that
// is not a plain file (a folder stands there), or that would write into a staging folder or
// onto the program's backup, is refused as a whole: the transaction's own files are not the
// release's to name.
struct TInstallPlan {
    struct TItem {
        size_t File; // index into the release's files
        std::string Destination;
    };
    std::vector<TItem> Items;
    std::vector<std::string> Skipped; // names of the files that go nowhere
    std::string Problem;
};
TInstallPlan PlanInstall(const TUpdateInfo& release, const std::string& programFolder, const std::string& dataFolder,
                         const std::string& programFile);
// The name under which an install keeps the program it replaces: "<program>.bak".
std::string ProgramBackupOf(const std::string& programFile);

// The record an install keeps in the program folder while it runs, so that an install ended by
// a kill or a power cut is finished or undone at the next start.
struct TUpdateJournal {
    enum class TState { Downloading, Installing, Committed };
    struct TEntry {
        std::string Destination, Staged;
        std::string Backup; // a second name of the replaced file; empty when the destination was new
    };
    TState State = TState::Downloading;
    std::string ProgramFolder, DataFolder;
    std::vector<std::string> StagingFolders;
    std::vector<TEntry> Entries;
};
std::string JournalText(const TUpdateJournal& journal);
// The journal of a text, or nothing when it is damaged or names a path outside its folders.
std::optional<TUpdateJournal> ReadJournal(const std::string& text);

// The name of the staging folders (one beside each destination folder, the journal in the
// program folder's).
inline constexpr const char* kStagingName = ".ampliko-update";

// One install as a transaction: files are downloaded into staging folders beside their
// destinations, then each replaces its destination with one atomic rename. Every replaced file
// keeps a second name (a hard link) until the install is committed; any failure puts every
// replaced file back. The running program's previous version stays as "<program>.bak".
class TUpdateInstall {
public:
    TUpdateInstall(const std::string& programFolder, const std::string& dataFolder, const std::string& programFile);
    ~TUpdateInstall(); // an install neither committed nor rolled back leaves nothing behind

    // The journal is written before anything is downloaded; the problem, or empty.
    std::string Begin();
    // A fresh staging file for a destination; empty with `problem` set when it cannot be made.
    std::string StagingFileFor(const std::string& destination, std::string& problem);
    // Puts every staged file in place, or none of them. `betweenSteps` is called before each
    // rename and after the last (a test stops the process there). The problem, or empty.
    std::string Commit(const std::function<void(size_t step)>& betweenSteps = {});
    // Nothing is installed: the staging folders and the journal go.
    void Abandon();

private:
    std::string SaveJournal();
    std::string Prepare(TUpdateJournal::TEntry& entry);

    std::string ProgramFile;
    TUpdateJournal Journal;
    bool Open = false;
};

// What a start-up does before anything else: an install that was interrupted is rolled back
// (or only tidied when it had been committed), and staging folders left behind are removed. A
// sentence for the user when something was done; empty otherwise.
std::string RecoverInterruptedInstall(const std::string& programFolder, const std::string& dataFolder);

} // namespace ampliko
