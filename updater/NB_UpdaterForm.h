#pragma once

#include "updater/NB_Signature.h"
#include "updater/NB_UpdateClient.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The window that offers a newer release and installs it: every file is downloaded beside its
// destination, checked against its minisign signature, and only when all of them are sound
// are they moved into place (the running program kept as a backup and restarted).
class TUpdaterForm : public QDialog {
    Q_OBJECT
public:
    // The program file and the two folders files may go to; tests give folders of their own.
    TUpdaterForm(const TUpdateSettings& settings, const QString& programFile, const QString& dataFolder,
                 QWidget* parent = nullptr);

    // Takes the check's result; false (nothing to show) unless it is newer than `ownVersion`.
    bool Offer(const ampliko::TUpdateInfo& info, const QString& ownVersion);
    void InstallNow();
    // Whether the program folder can take new files; when not, the package manager updates.
    bool CanInstall() const;
    // How the program starts again after its file was replaced (replaced by tests).
    std::function<void(const QString& program)> Restart;

    QPlainTextEdit* StepMemo = nullptr;
    QLabel* SizeLabel = nullptr;
    QPushButton *RemindButton = nullptr, *InstallButton = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* BottomBar = nullptr;
    ampliko::TUpdateInfo Remote;
    qint64 RemoteAlreadyDownloadedSize = 0;
    QString MyApplicationPath, MyApplicationDataPath, ApplicationFile;

private:
    struct TStaged;
    bool Stage(const TFileRecord& file, const ampliko::TMinisignKey& key, std::vector<TStaged>& staged);
    bool PutInPlace(std::vector<TStaged>& staged);
    void SetStep(const QString& text);

    TUpdateSettings Settings;
    TUpdateClient Client;
};
