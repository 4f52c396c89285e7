/*
 * Installs a release by staging its files beside their destinations and renaming them into place,
 * with a journal on disk that records how far it got. PlanInstall settles the destinations. The
 * install object then needs Begin, StagingFileFor for each file, which the caller fills, and
 * Commit, in that order; Commit makes the backups, saves the state installing, renames, saves
 * committed and removes the staging folders. After an interruption RecoverInterruptedInstall reads
 * the journal: an installing state is rolled back, the others just lose their staging folders.
 */
#include "updater/NB_UpdateInstall.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ampliko;

namespace {

const char* const kJournalHeader = "ampliko update journal 1";
// Indexed by TState when writing and searched to get the state back when reading, so the order has
// to follow the enum.
const char* const kStateNames[] = {"downloading", "installing", "committed"};

std::string Reason() {
    return std::strerror(errno);
}

std::string Leaf(const std::string& path) {
    return fs::path(path).filename().string();
}

bool HasControlCharacter(const std::string& s) {
    // Tabs and line breaks would split a journal line in the wrong place. The cast keeps UTF-8
    // bytes, negative where char is signed, from counting as below 0x20.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// An absolute path without "." or ".." parts, inside `folder` (compared part by part).
bool PlainPathInside(const std::string& path, const std::string& folder) {
    const fs::path p(path), f(folder);
    if (!p.is_absolute() || !f.is_absolute() || HasControlCharacter(path)) return false;
    for (const fs::path& part : p)
        if (part == "." || part == "..") return false;
    // Walks both paths together, so /opt/app2/x is not inside /opt/app although the text begins
    // alike. A folder written with a closing slash has an empty last part, which is skipped.
    // Something must be left of the path at the end: the folder is not inside itself.
    auto at = p.begin();
    for (const fs::path& part : f) {
        if (part.empty()) continue;
        if (at == p.end() || *at != part) return false;
        ++at;
    }
    return at != p.end();
}

bool InsideEither(const std::string& path, const TUpdateJournal& j) {
    return PlainPathInside(path, j.ProgramFolder) || (!j.DataFolder.empty() && PlainPathInside(path, j.DataFolder));
}

bool SyncFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A copy that keeps the mode, for file systems without hard links.
bool CopyKeepingMode(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::permissions(to, fs::status(from).permissions(), ec);
    return !ec && SyncFile(to, O_RDONLY);
}

void RemoveStaging(const TUpdateJournal& j) {
    std::error_code ec;
    for (const std::string& folder : j.StagingFolders) fs::remove_all(folder, ec);
    fs::remove_all(fs::path(j.ProgramFolder) / kStagingName, ec);
}

// Every replaced file back under its name, every new file gone; safe to run twice.
void RollBack(const TUpdateJournal& j) {
    for (auto e = j.Entries.rbegin(); e != j.Entries.rend(); ++e) {
        struct stat st {};
        // With a backup, the file existed before and gets its old content back. Without one it was
        // new, and its missing staged name shows that the rename had happened; while the staged
        // file is still there, the destination was not touched.
        if (!e->Backup.empty()) {
            // rename() of one name of a file onto another name of it does nothing and leaves
            // both: a destination never replaced keeps its file, and its backup name goes.
            struct stat now {};
            // No backup left means an earlier rollback already dealt with this entry.
            if (::lstat(e->Backup.c_str(), &st) != 0) continue;
            if (::lstat(e->Destination.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
                ::unlink(e->Backup.c_str());
            else
                ::rename(e->Backup.c_str(), e->Destination.c_str());
        } else if (::lstat(e->Staged.c_str(), &st) != 0) {
            ::unlink(e->Destination.c_str()); // the new file was moved in
        }
    }
    // Last, because backups other than the program's lie in the staging folders.
    RemoveStaging(j);
}

// Leftovers of installs whose journal never got written (or of older versions of the program).
bool RemoveStrayStagingFolders(const std::string& folder) {
    bool removed = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(kStagingName, 0) == 0 && it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::remove_all(it->path(), ec);
            removed = true;
        }
    return removed;
}

} // namespace

std::string ampliko::ProgramBackupOf(const std::string& programFile) {
    return programFile + ".bak";
}

TInstallPlan ampliko::PlanInstall(const TUpdateInfo& release, const std::string& programFolder, const std::string& dataFolder,
                                  const std::string& programFile) {
    TInstallPlan plan;
    std::set<std::string> taken;
    std::error_code canonical;
    const std::string backup = ProgramBackupOf(fs::weakly_canonical(programFile, canonical).string());
    // Stops at the first problem, and one problem empties the whole plan, so no part of a refused
    // release gets installed. A file without a destination is listed as skipped and stops nothing.
    for (size_t k = 0; k < release.Files.size() && plan.Problem.empty(); ++k) {
        const TFileRecord& file = release.Files[k];
        const auto destination = DestinationOf(file, programFolder, dataFolder);
        if (!destination) {
            plan.Skipped.push_back(file.filename);
            continue;
        }
        std::error_code ec;
        // Does not follow links, so a symbolic link at the destination is refused below as not a
        // regular file. A path where nothing exists yet passes.
        const fs::file_status status = fs::symlink_status(*destination, ec);
        if (HasControlCharacter(*destination) || destination->find(std::string("/") + kStagingName) != std::string::npos)
            plan.Problem = file.filename + ": its destination is not a name a file can take";
        else if (*destination == backup)
            plan.Problem = file.filename + ": \"" + *destination + "\" is where the install keeps the program it replaces";
        else if (!taken.insert(*destination).second)
            plan.Problem = file.filename + ": the release lists \"" + *destination + "\" as the destination of two files";
        else if (fs::exists(status) && !fs::is_regular_file(status))
            plan.Problem = file.filename + ": \"" + *destination + "\" is a folder or another thing that is not a file";
        else
            plan.Items.push_back({k, *destination});
    }
    if (!plan.Problem.empty()) plan.Items.clear();
    return plan;
}

std::string ampliko::JournalText(const TUpdateJournal& j) {
    std::ostringstream out;
    out << kJournalHeader << "\nstate\t" << kStateNames[static_cast<int>(j.State)] << "\nprogram\t" << j.ProgramFolder
        << "\ndata\t" << j.DataFolder << "\n";
    for (const std::string& folder : j.StagingFolders) out << "staging\t" << folder << "\n";
    // A new file has an empty backup, but its tab is still written, because ReadJournal takes file
    // lines with exactly four fields.
    for (const TUpdateJournal::TEntry& e : j.Entries)
        out << "file\t" << e.Destination << "\t" << e.Staged << "\t" << e.Backup << "\n";
    return out.str();
}

// What a journal names gets renamed over or deleted, so one line that is unknown, has the wrong
// number of fields or names a path outside both folders refuses the whole text.
std::optional<TUpdateJournal> ampliko::ReadJournal(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kJournalHeader) return std::nullopt;
    TUpdateJournal j;
    bool stated = false;
    std::vector<std::string> paths;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitAt(line, '\t');
        if (f[0] == "state" && f.size() == 2) {
            const auto* name = std::find(std::begin(kStateNames), std::end(kStateNames), f[1]);
            if (name == std::end(kStateNames)) return std::nullopt;
            j.State = static_cast<TUpdateJournal::TState>(name - std::begin(kStateNames));
            stated = true;
        } else if (f[0] == "program" && f.size() == 2) {
            j.ProgramFolder = f[1];
        } else if (f[0] == "data" && f.size() == 2) {
            j.DataFolder = f[1];
        } else if (f[0] == "staging" && f.size() == 2 && Leaf(f[1]) == kStagingName) {
            j.StagingFolders.push_back(f[1]);
            paths.push_back(f[1]);
        } else if (f[0] == "file" && f.size() == 4 && !f[1].empty() && !f[2].empty()) {
            j.Entries.push_back({f[1], f[2], f[3]});
            paths.insert(paths.end(), {f[1], f[2]});
            if (!f[3].empty()) paths.push_back(f[3]);
        } else {
            return std::nullopt;
        }
    }
    if (!stated || !fs::path(j.ProgramFolder).is_absolute() || (!j.DataFolder.empty() && !fs::path(j.DataFolder).is_absolute()))
        return std::nullopt;
    // Checked after the loop, as the program and data lines may come after the paths that are
    // measured against them.
    for (const std::string& p : paths)
        if (!InsideEither(p, j)) return std::nullopt;
    return j;
}

TUpdateInstall::TUpdateInstall(const std::string& programFolder, const std::string& dataFolder, const std::string& programFile)
    : ProgramFile(programFile) {
    std::error_code ec;
    Journal.ProgramFolder = fs::weakly_canonical(programFolder, ec).string();
    Journal.DataFolder = fs::weakly_canonical(dataFolder, ec).string();
}

TUpdateInstall::~TUpdateInstall() {
    if (Open) Abandon();
}

std::string TUpdateInstall::SaveJournal() {
    const fs::path folder = fs::path(Journal.ProgramFolder) / kStagingName;
    const std::string file = (folder / "journal").string(), temporary = file + ".new";
    {
        // Written under another name, synced, then renamed over the journal: a reader finds the
        // old or the new text, not half of one. Syncing the folder afterwards is meant to make the
        // rename itself last through a power loss.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << JournalText(Journal);
        if (!out.flush()) return temporary + ": " + Reason();
    }
    if (!SyncFile(temporary, O_RDONLY) || ::rename(temporary.c_str(), file.c_str()) != 0) return file + ": " + Reason();
    SyncFile(folder.string(), O_RDONLY | O_DIRECTORY);
    return {};
}

std::string TUpdateInstall::Begin() {
    const fs::path folder = fs::path(Journal.ProgramFolder) / kStagingName;
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    Open = true;
    Journal.StagingFolders = {folder.string()};
    return SaveJournal();
}

std::string TUpdateInstall::StagingFileFor(const std::string& destination, std::string& problem) {
    if (destination == ProgramBackupOf(ProgramFile)) {
        problem = destination + ": the install keeps the program it replaces under this name";
        return {};
    }
    // rename() cannot cross file systems, so the staged file waits in a folder beside its
    // destination.
    const std::string folder = (fs::path(destination).parent_path() / kStagingName).string();
    if (std::find(Journal.StagingFolders.begin(), Journal.StagingFolders.end(), folder) == Journal.StagingFolders.end()) {
        Journal.StagingFolders.push_back(folder); // journalled before it exists: a kill leaves nothing unnamed
        if (problem = SaveJournal(); !problem.empty()) return {};
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            problem = folder + ": " + ec.message();
            return {};
        }
    }
    // Numbered by entry across all folders: file-0, file-1 and so on. The entry may reach the disk
    // as late as Commit; until then the folder names are enough for cleaning up, since no
    // destination has changed.
    const std::string staged = folder + "/file-" + std::to_string(Journal.Entries.size());
    Journal.Entries.push_back({destination, staged, {}});
    return staged;
}

// The staged file takes the mode of the file it replaces, and that file gets a second name.
std::string TUpdateInstall::Prepare(TUpdateJournal::TEntry& e) {
    struct stat st {};
    if (::lstat(e.Staged.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return e.Staged + ": " + Reason();
    // The contents must be on disk before the rename, or a power loss could leave an empty file
    // under the destination's name.
    if (!SyncFile(e.Staged, O_RDONLY)) return e.Staged + ": " + Reason();
    // Nothing there yet: Backup stays empty, which tells RollBack that the file is new.
    if (::lstat(e.Destination.c_str(), &st) != 0) return errno == ENOENT ? std::string() : e.Destination + ": " + Reason();
    if (!S_ISREG(st.st_mode)) return "\"" + e.Destination + "\" is not a file";
    if (::chmod(e.Staged.c_str(), st.st_mode & 07777) != 0) return e.Staged + ": " + Reason();
    const bool program = e.Destination == ProgramFile;
    // The program's backup lies beside it and outlives the staging folder; others, such as
    // file-3.old, are removed with it.
    e.Backup = program ? ProgramBackupOf(ProgramFile) : e.Staged + ".old";
    // link() fails when the name is taken, so the backup of an earlier update goes first.
    if (program) ::unlink(e.Backup.c_str());
    if (::link(e.Destination.c_str(), e.Backup.c_str()) != 0 && !CopyKeepingMode(e.Destination, e.Backup))
        return e.Backup + ": " + Reason();
    return {};
}

std::string TUpdateInstall::Commit(const std::function<void(size_t)>& betweenSteps) {
    for (TUpdateJournal::TEntry& e : Journal.Entries)
        if (std::string problem = Prepare(e); !problem.empty()) {
            Abandon();
            return problem;
        }
    // Saved before the first rename: from here on recovery must roll back, and it needs the backup
    // names Prepare filled in.
    Journal.State = TUpdateJournal::TState::Installing;
    if (std::string problem = SaveJournal(); !problem.empty()) {
        Abandon();
        return problem;
    }
    for (size_t k = 0; k < Journal.Entries.size(); ++k) {
        // Gets the number of renames done so far: with three files 0, 1, 2 and, after the journal
        // is saved as committed, 3.
        if (betweenSteps) betweenSteps(k);
        const TUpdateJournal::TEntry& e = Journal.Entries[k];
        if (::rename(e.Staged.c_str(), e.Destination.c_str()) != 0) {
            // Taken now, because the calls in RollBack can change errno.
            const std::string problem = e.Destination + ": " + Reason();
            RollBack(Journal);
            Open = false;
            return problem;
        }
    }
    // Saved before the staging folders go: a kill during their removal would otherwise lead to a
    // rollback with part of the backups gone.
    Journal.State = TUpdateJournal::TState::Committed;
    std::string problem = SaveJournal(); // the files are in place either way
    if (betweenSteps) betweenSteps(Journal.Entries.size());
    RemoveStaging(Journal);
    Open = false;
    return problem;
}

// Fits the time before the first rename; once a destination has been replaced its backup is
// needed, and RollBack does the work.
void TUpdateInstall::Abandon() {
    // Backups made so far are second names only; the program's ".bak" was made anew, so it goes.
    for (const TUpdateJournal::TEntry& e : Journal.Entries)
        if (e.Destination == ProgramFile && !e.Backup.empty()) ::unlink(e.Backup.c_str());
    RemoveStaging(Journal);
    Open = false;
}

std::string ampliko::RecoverInterruptedInstall(const std::string& programFolder, const std::string& dataFolder) {
    std::error_code ec;
    const std::string program = fs::weakly_canonical(programFolder, ec).string();
    const std::string data = dataFolder.empty() ? std::string() : fs::weakly_canonical(dataFolder, ec).string();
    std::ifstream in(fs::path(program) / kStagingName / "journal", std::ios::binary);
    std::string said;
    if (in) {
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::optional<TUpdateJournal> j = ReadJournal(text);
        // A journal that names another program folder, as after copying the folder elsewhere, is
        // not acted on.
        if (j && j->ProgramFolder == program && j->State == TUpdateJournal::TState::Installing) {
            RollBack(*j);
            said = "An update was interrupted while its files were put in place; every replaced file was put back.";
        } else if (j && j->ProgramFolder == program) {
            RemoveStaging(*j);
            said =
                j->State == TUpdateJournal::TState::Committed ? "" : "The files of an interrupted update download were removed.";
        }
    }
    // Runs with or without a journal, so folders that no accepted journal names are removed too.
    bool stray = RemoveStrayStagingFolders(program);
    if (!data.empty() && RemoveStrayStagingFolders(data)) stray = true;
    if (said.empty() && stray) said = "The files of an interrupted update download were removed.";
    return said;
}
