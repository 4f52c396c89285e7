#pragma once

#include "core/NB_Colors.h"
#include "core/NB_Host.h"
#include "core/NB_ProjectChange.h"
#include "core/NB_Settings.h"
#include "core/NB_Types.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The undo history of a document (kept by undo/NB_ProjectHistory.h, a floor above). The document
// owns it, so the steps live as long as the data they restore and go when it is cleared.
class TDocumentHistory {
public:
    virtual ~TDocumentHistory() = default;
    // Drops every step: the data they were taken from is gone.
    virtual void Forget() = 0;
};

// The document: samples, contigs, clipping records, comments, the observers of its changes, its
// undo history and its settings (value types with one set of defaults each, copied whole). Its own methods are
// housekeeping; the operations on it are functions of the folder that owns them, e.g.
// ampliko::TrimSequences in trimming/, ampliko::Bit4kmerAssemble in assembly/,
// ampliko::SaveXMLFile in persistence/.
class TAssemblyProject : public TTrimmingSettings, public TAssemblySettings, public TUserPreferences {
public:
    // `owner` is the host of the window that created the project (none: a silent host).
    // An empty `dataPath` means the per-user data folder.
    explicit TAssemblyProject(TProjectHost* owner = nullptr, const std::string& dataPath = {});
    // A working project without a database or data folder, with every setting of `settings`
    // (for assembling part of a project on its own).
    static std::unique_ptr<TAssemblyProject> WorkingCopyOfSettings(const TAssemblyProject& settings);
    TAssemblyProject(const TAssemblyProject&) = delete;
    TAssemblyProject& operator=(const TAssemblyProject&) = delete;

    TSampleArray Sample;
    TContigArray Contig;
    // The primer and vector records of the database; those with cs_selected take part in trimming.
    TClippingRecordArray ClippingRecord;
    TProjectHost* owner;
    // Everyone who follows the project's changes; told by SetProjectHasBeenChanged.
    ampliko::TChangeObservers Observers;
    // Made on first use (ampliko::HistoryOf); after Observers, so it goes first.
    std::unique_ptr<TDocumentHistory> History;
    std::string ProjectName;
    std::string ProjectComments;
    std::string ApplicationDataPath; // ends with a path delimiter
    // Where the configuration file lives: the configuration folder of the user's desktop, or the
    // data folder when one was named (ends with a path delimiter).
    std::string ApplicationConfigPath;

    TSpecimenResultArray SpecimenResults; // of the last assembly by specimen
    // The settings the last trimming and assembly runs were given (the report gives those);
    // none before the first run.
    std::optional<TTrimmingSettings> LastTrimmingRun;
    std::optional<TAssemblySettings> LastAssemblyRun;

    TProjectHost& Host() const { return *owner; }

    // Housekeeping: what every operation on the document uses.
    void Clear();
    uint32_t GetNumberOfAssembledSequences() const;
    void ValidateTrimValues();
    void AddProjectCommentLine(const std::string& Astring);
    void AddChangeAnnotation(int AsID, int APos, int ALength, const std::string& ACaption, const std::string& AComment,
                             int AColor);
    void SortAnnotations(int AcID);
    void SetProjectHasBeenChanged(const ampliko::TProjectChange& change = {});

private:
    struct TWorkingCopy {};
    explicit TAssemblyProject(TWorkingCopy);
    TSilentHost SilentHost;
};

namespace ampliko {
// The user's home folder: HOME where it is an absolute path, else the account's home folder.
// Throws EFileError when there is neither.
std::string HomeFolder();

// The per-user folders of the desktop's base directories: data (primer/vector database, undo
// history) under $XDG_DATA_HOME/ampliko/, the configuration under $XDG_CONFIG_HOME/ampliko/.
std::string DefaultApplicationDataPath();
std::string DefaultConfigurationPath();
// The folder used before: the documents folder + "Norbrix/ampliko/".
std::string LegacyApplicationDataPath();
// Moves the files of the legacy folder to the new folders, once: until the data folder holds
// kLegacyFilesMovedMark, written when the move has run to its end. A file that cannot be moved,
// or that is a symbolic link, stays where it is; a file already in the new folder is kept.
// Returns the files moved.
inline constexpr const char* kLegacyFilesMovedMark = ".legacy-files-moved";
std::vector<std::string> MoveLegacyUserFiles(const std::string& legacy, const std::string& data, const std::string& config);
// What the programs do at start when they keep their files in the desktop's folders: the move
// above from the legacy folder to the default ones.
std::vector<std::string> MoveLegacyUserFilesToDefaultFolders();
} // namespace ampliko
