#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QMainWindow;
class QMenu;
class TAssemblyProject;
class TStatusStrip;

// The main window's project files: New, Open, Save and Save as, the recent projects, files
// dropped on the window, and the copy kept when the program is ended unasked. It keeps which
// file the project belongs to and whether it has changed since, shown in the window's caption.
class TProjectFiles : public QObject {
    Q_OBJECT
public:
    // `recent` is the program's list of recent projects.
    TProjectFiles(TAssemblyProject& project, std::vector<std::string>& recent, QMainWindow& window, TStatusStrip& status);

    // Loads files as the Open command does; the files that fail are listed in one message, each
    // with its reason, after the others have loaded.
    void OpenFiles(const QStringList& files);
    void OpenCommand();
    void OpenRecentProject(const QString& file);
    // After the question about unsaved work: an empty project with no file.
    void NewProject();
    void SaveProject();
    // Changes not saved yet: asks whether to save them (Yes saves first); false when the user
    // cancels or the save fails. Nothing to ask about: true at once.
    bool SettleUnsavedChanges();
    // The recent projects, newest first, each opening its file.
    void UpdateRecentMenu(QMenu& menu);

    // Whether closing would ask to save; the caption shows it with the project's file.
    bool HasUnsavedChanges() const { return Changed; }
    void SetChanged(bool changed);
    const QString& ProjectFile() const { return File; }
    void SetProjectFile(const QString& file) { File = file; }
    // Until the start-up flow has told the project's followers, what it loads counts as unsaved.
    void SetStartingUp(bool on) { StartingUp = on; }

    // The folder of the project file last opened or saved (this run, else the newest of the
    // recent projects): save and open dialogs start there.
    QString WorkFolder() const;
    // The save dialog for `name` (a bare name starts in the work folder); "" when cancelled.
    QString AskSaveFile(const QString& title, const QString& filter, const QString& suffix, const QString& name);

    // Where unsaved work is kept when the program is ended unasked, and keeping it there.
    QString AutosaveFile() const;
    void KeepUnsavedWork();
    // Offers back a project kept when the program was last ended unasked.
    void OfferAutosave();

signals:
    // The project is about to be replaced: windows that show it close.
    void ProjectClosing();

protected:
    // Files dropped on the window load as opened ones do, added to the project.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLoadResult {
        QStringList Failures;
        qsizetype Again = 0;
    };
    // Reads each file in turn; a file that fails does not keep the others from loading.
    TLoadResult LoadFiles(const QStringList& files);
    void ShowLoaded(const TLoadResult& loaded, size_t samplesBefore, qsizetype files);
    // The save dialog, then the project written under the busy cursor; false when cancelled or failed.
    bool SaveProjectAs(const QString& name);
    void ShowError(const QString& text);

    TAssemblyProject& Project;
    std::vector<std::string>& RecentProjects;
    QMainWindow& Window;
    TStatusStrip& Status;
    QString File; // the file the project was last saved to or opened from
    QString LastProjectFolder;
    // Set by every rebuild after a change, cleared when the project is saved or cleared.
    bool Changed = false;
    bool StartingUp = false;
};
