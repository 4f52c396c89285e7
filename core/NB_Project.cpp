#include "core/NB_Project.h"

#include "core/NB_Errors.h"
#include "core/NB_StandardRecords.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace ampliko;

TAssemblyProject::TAssemblyProject(TProjectHost* ownerHost, const std::string& dataPath)
    : owner(ownerHost ? ownerHost : &SilentHost), ProjectName("New Ampliko Project"),
      ApplicationDataPath(dataPath.empty() ? DefaultApplicationDataPath() : dataPath),
      ApplicationConfigPath(dataPath.empty() ? DefaultConfigurationPath() : dataPath) {
    if (ApplicationDataPath.back() != '/') ApplicationDataPath += '/';
    if (ApplicationConfigPath.back() != '/') ApplicationConfigPath += '/';
    std::error_code ignored; // a folder that cannot be made is reported by what writes into it
    std::filesystem::create_directories(ApplicationDataPath, ignored);
    // The user's own database, where there is one, is read by the program that opens the project.
    ClippingRecord = StandardClippingRecords();
}

std::unique_ptr<TAssemblyProject> TAssemblyProject::WorkingCopyOfSettings(const TAssemblyProject& settings) {
    std::unique_ptr<TAssemblyProject> p(new TAssemblyProject(TWorkingCopy{}));
    p->ApplicationDataPath = settings.ApplicationDataPath;
    p->ApplicationConfigPath = settings.ApplicationConfigPath;
    // Whole values: a setting added later cannot be left behind.
    static_cast<TTrimmingSettings&>(*p) = settings;
    static_cast<TAssemblySettings&>(*p) = settings;
    static_cast<TUserPreferences&>(*p) = settings;
    p->ClippingRecord = settings.ClippingRecord; // primer names tell reads' directions
    return p;
}

TAssemblyProject::TAssemblyProject(TWorkingCopy) : owner(&SilentHost) {}

void TAssemblyProject::Clear() {
    ProjectName = "New Ampliko Project";
    ProjectComments.clear();
    Sample.clear();
    Contig.clear();
    SpecimenResults.clear();
    LastTrimmingRun.reset();
    LastAssemblyRun.reset();
    if (History) History->Forget();
}

uint32_t TAssemblyProject::GetNumberOfAssembledSequences() const {
    uint32_t n = 0;
    for (const auto& s : Sample)
        if (s.ContigID != 0) ++n;
    return n;
}

void TAssemblyProject::ValidateTrimValues() {
    for (auto& s : Sample) {
        const auto len = static_cast<uint32_t>(s.SSSeq.size());
        if (s.LeftTrim > len) s.LeftTrim = 0;
        if (s.RightTrim > len) s.RightTrim = len;
    }
}

void TAssemblyProject::AddProjectCommentLine(const std::string& Astring) {
    ProjectComments += "\r\n";
    ProjectComments += Astring;
}

void TAssemblyProject::SetProjectHasBeenChanged(const ampliko::TProjectChange& change) {
    Observers.Tell(change);
}

namespace {
// Positions whose source nibble is 0 (inserted gap columns and bases typed into them) in the
// 1-based range first..last, clipped to the sequence.
int CountNonSourcePositions(const std::string& seq, long first, long last) {
    if (first < 1) first = 1;
    if (last > static_cast<long>(seq.size())) last = static_cast<long>(seq.size());
    int n = 0;
    for (long p = first; p <= last; ++p)
        if ((static_cast<uint8_t>(seq[p - 1]) & 15) == 0) ++n;
    return n;
}
} // namespace

void TAssemblyProject::AddChangeAnnotation(int AsID, int APos, int ALength, const std::string& ACaption,
                                           const std::string& AComment, int AColor) {
    if (AsID < 0 || static_cast<size_t>(AsID) >= Sample.size()) return;
    TSample& s = Sample[AsID];
    const long L = static_cast<long>(s.SSSeq.size());
    const long last = static_cast<long>(APos) + ALength - 1;
    const int inside = CountNonSourcePositions(s.SSSeq, APos, last);
    long pos;
    if (!s.IsReverseComplementary) {
        pos = APos - CountNonSourcePositions(s.SSSeq, 1, static_cast<long>(APos) - 1);
    } else {
        const int after = CountNonSourcePositions(s.SSSeq, APos, L);
        pos = L + inside - APos - ALength - after + 2;
    }
    const int length = ALength - inside;

    auto it = std::find_if(s.Annotation.begin(), s.Annotation.end(), [&](const TAnnotation& a) { return a.Caption == ACaption; });
    if (it == s.Annotation.end()) {
        if (length <= 0) return;
        s.Annotation.emplace_back();
        it = std::prev(s.Annotation.end());
    } else if (length <= 0) {
        // Nothing clipped any more (a trim that gives bases back): the annotation goes.
        s.Annotation.erase(it);
        return;
    }
    it->Caption = ACaption;
    it->Comment = AComment;
    it->Pos = static_cast<int32_t>(pos);
    it->Length = length;
    it->Color = AColor;
}

void TAssemblyProject::SortAnnotations(int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= Sample.size()) return;
    auto& a = Sample[AcID].Annotation;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            if (a[j].Pos < a[i].Pos || (a[j].Pos == a[i].Pos && a[j].Length < a[i].Length)) std::swap(a[i], a[j]);
}

namespace {
// XDG_DOCUMENTS_DIR from the user-dirs file, with $HOME expanded; empty when not set there.
std::string XdgDocumentsDir(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config = configHome && *configHome ? configHome : home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}
} // namespace

std::string ampliko::HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    // Without a usable HOME the data folder would lie wherever the program was started, and a
    // database found there would be trusted: the account's own home folder is taken instead.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    throw EFileError("HOME", "there is no home folder for the per-user data; set HOME or name a data folder");
}

namespace {
// A base directory from its variable; unset, empty or relative values count as unset.
std::string XdgBaseDirectory(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    return HomeFolder() + fallbackUnderHome;
}

// Moves one entry, across file systems too; false leaves it where it was.
bool MoveEntry(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link is never followed out of the old folder: it stays where it is.
    const fs::file_status status = fs::symlink_status(from, ec);
    if (!fs::exists(status) || fs::is_symlink(status) || fs::exists(to, ec)) return false;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (!ec) return true;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}
} // namespace

std::string ampliko::DefaultApplicationDataPath() {
    return XdgBaseDirectory("XDG_DATA_HOME", "/.local/share") + "/ampliko/";
}

std::string ampliko::DefaultConfigurationPath() {
    return XdgBaseDirectory("XDG_CONFIG_HOME", "/.config") + "/ampliko/";
}

std::string ampliko::LegacyApplicationDataPath() {
    const std::string home = HomeFolder();
    std::string documents = XdgDocumentsDir(home);
    if (documents.empty()) documents = home + "/Documents";
    return documents + "/Norbrix/ampliko/";
}

std::vector<std::string> ampliko::MoveLegacyUserFilesToDefaultFolders() {
    return MoveLegacyUserFiles(LegacyApplicationDataPath(), DefaultApplicationDataPath(), DefaultConfigurationPath());
}

std::vector<std::string> ampliko::MoveLegacyUserFiles(const std::string& legacy, const std::string& data,
                                                      const std::string& config) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Done once: the mark is written when the move has run to its end, so a move cut short
    // (killed, power lost) goes on at the next start.
    const fs::path done = fs::path(data) / kLegacyFilesMovedMark;
    if (!fs::is_directory(fs::symlink_status(legacy, ec)) || fs::exists(done, ec)) return {};
    fs::create_directories(data, ec);
    std::vector<std::string> moved;
    const std::pair<const char*, const std::string*> entries[] = {
        {"VectorPrimerDatabase.xml", &data}, {"History", &data}, {"Ampliko Configuration.xml", &config}};
    for (const auto& [name, folder] : entries)
        if (MoveEntry(fs::path(legacy) / name, fs::path(*folder) / name)) moved.push_back(name);
    fs::remove(legacy, ec); // only when nothing else is left in it
    std::ofstream(done.string()).put('\n');
    return moved;
}
