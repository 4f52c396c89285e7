#pragma once

#include "updater/NB_Signature.h"
#include "updater/NB_UpdateClient.h"
#include "updater/NB_UpdateInstall.h"

#include <QDialog>
#include <QFileInfo>

#include <atomic>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The window that offers a newer release and installs it. The release was read from a signed
// update document; every file is downloaded beside its destination and checked against the
// size and SHA-256 the document lists, and only when all of them are sound are they put in
// place, as one transaction (the running program kept as "<program>.bak" and restarted).
class TUpdaterForm : public QDialog {
    Q_OBJECT
public:
    // The program file and the two folders files may go to; tests give folders of their own.
    TUpdaterForm(const TUpdateSettings& settings, const QString& programFile, const QString& dataFolder,
                 QWidget* parent = nullptr);

    // Takes the check's result; false (nothing to show) when it was refused or is not newer
    // than `ownVersion`.
    bool Offer(const ampliko::TUpdateInfo& info, const QString& ownVersion);
    void InstallNow();
    // Whether the program folder can take new files; when not, the package manager updates.
    bool CanInstall() const;
    bool Installing() const { return InstallRunning; }

    // How the program starts again after its file was replaced: the main window is closed first
    // (it asks about unsaved work), and only when it closed does the new program start; false
    // when the user kept it open.
    std::function<bool(const QString& program)> Restart;
    // Called with the files the release put into the data folder, which the program reads
    // again instead of writing its own copies over them.
    std::function<void(const QStringList& files)> DataFilesInstalled;
    // Called between the steps of putting files in place (tests end the process there).
    std::function<void(size_t step)> BetweenSteps;
    // Whether this process may write into a folder (tests running as root ask as a user would).
    std::function<bool(const QString& folder)> FolderWritable = [](const QString& folder) {
        return QFileInfo(folder).isWritable();
    };

    QPlainTextEdit* StepMemo = nullptr;
    QLabel* SizeLabel = nullptr;
    QPushButton *RemindButton = nullptr, *InstallButton = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* BottomBar = nullptr;
    ampliko::TUpdateInfo Remote;
    qint64 RemoteAlreadyDownloadedSize = 0;
    QString MyApplicationPath, MyApplicationDataPath, ApplicationFile;

public slots:
    // While installing, closing or Escape cancels the download; the window closes once nothing
    // of the release is left behind.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Downloads and checks one file into its staging place; the problem, or empty.
    QString Fetch(const TFileRecord& file, const QString& staged, const ampliko::TMinisignKey& key);
    QString Install(const ampliko::TMinisignKey& key, bool& programReplaced);
    // The window shows why nothing was installed, with a button to close it.
    void ShowRefusal(const QString& reason);
    void SetStep(const QString& text);

    TUpdateSettings Settings;
    std::atomic<bool> Cancel{false};
    TUpdateClient Client;
    bool InstallRunning = false;
};
