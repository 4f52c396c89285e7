/*
 * Shows an available release and, on request, downloads, checks and installs it. Offer stores the
 * release in Remote and fills the dialog; InstallNow then runs Install, which plans the
 * destinations, has Fetch download and check each file into staging, and commits them together.
 * InstallRunning and Cancel link this run to the window: closing the dialog during an install only
 * raises Cancel, and Install gives up at its next check. Problems travel back as text, where an
 * empty string means success, and InstallNow turns the outcome into a refusal, a restart or a
 * closed dialog.
 */
#include "updater/NB_UpdaterForm.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_WindowSize.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ampliko;

namespace {
const QColor kDarkGreen(0, 80, 0);
const char* kPackageManagerText = "\n\nThis copy of Ampliko was installed by the system's package manager: the update comes "
                                  "through the package manager.";
} // namespace

TUpdaterForm::TUpdaterForm(const TUpdateSettings& settings, const QString& programFile, const QString& dataFolder,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      MyApplicationPath(QFileInfo(programFile).absolutePath()), MyApplicationDataPath(QDir::cleanPath(dataFolder)),
      ApplicationFile(QFileInfo(programFile).absoluteFilePath()), Settings(settings), Client(settings, &Cancel) {
    setWindowTitle("Ampliko Updater");
    resize(869, 480);
    FitOnScreen(*this);
    // The low minimum height lets InstallNow shrink the window to the 50 pixels of the progress
    // bar.
    setMinimumSize(400, 50);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Created without a parent: adding it to the layout makes the dialog its owner, which deletes
    // it. The other widgets are handed over the same way.
    StepMemo = new QPlainTextEdit;
    StepMemo->setReadOnly(true);
    StepMemo->setFrameShape(QFrame::NoFrame);
    StepMemo->setStyleSheet("QPlainTextEdit { color: " + colours::Css(colours::DarkGreen) +
                            "; background: white; font-family: Tahoma; }");
    layout->addWidget(StepMemo, 1);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1, 1);
    BottomBar = new QWidget;
    // A plain child widget does not paint its palette's window colour unless this is set.
    BottomBar->setAutoFillBackground(true);
    QPalette green = BottomBar->palette();
    green.setColor(QPalette::Window, kDarkGreen);
    BottomBar->setPalette(green);
    auto* bar = new QHBoxLayout(BottomBar);
    SizeLabel = new QLabel;
    SizeLabel->setStyleSheet("color: white;");
    bar->addWidget(SizeLabel);
    bar->addStretch(1);
    RemindButton = new QPushButton("&Remind me later");
    InstallButton = new QPushButton("&Install now");
    for (QPushButton* b : {RemindButton, InstallButton}) {
        b->setFlat(true);
        b->setStyleSheet("color: white;");
        bar->addWidget(b);
    }
    layout->addWidget(BottomBar);
    // reject is virtual, so the click reaches the override below and not QDialog's own version.
    connect(RemindButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(InstallButton, &QPushButton::clicked, this, &TUpdaterForm::InstallNow);
    // Returns false when the main window refuses to close, and then nothing is started or ended.
    // Otherwise the new process is started detached, so it outlives this one, with the same
    // arguments except the first, which is the program's own name.
    Restart = [this](const QString& program) {
        QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
        if (main && !main->close()) return false;
        QProcess::startDetached(program, QApplication::arguments().mid(1));
        QApplication::quit();
        return true;
    };
}

bool TUpdaterForm::CanInstall() const {
    // Asks about the program folder even for a release of data files only, because the install
    // keeps its journal there.
    return FolderWritable(MyApplicationPath);
}

bool TUpdaterForm::Offer(const TUpdateInfo& info, const QString& ownVersion) {
    // Kept even when the release is refused below; Fetch and Install later read the release from
    // here.
    Remote = info;
    if (const std::string problem = ReleaseProblem(Remote, ownVersion.toStdString()); !problem.empty()) {
        Client.Log(QString::fromStdString(problem));
        return false;
    }
    QString text = Remote.Info.empty()
                       ? QString("An updated version of this software is available.\r\nDo you want to install it?")
                       : QString::fromStdString(Remote.Info);
    if (!CanInstall()) text += kPackageManagerText;
    StepMemo->setPlainText(text);
    SizeLabel->setText(QString::fromStdString(DownloadSizeText(Remote.DownloadSize)));
    // Without the button the user can read the notes but has no way to start InstallNow from the
    // dialog.
    InstallButton->setVisible(CanInstall());
    return true;
}

void TUpdaterForm::SetStep(const QString& text) {
    StepMemo->setPlainText(text);
    // Lets the window repaint now, before the caller goes on with work that holds up the event
    // loop.
    QApplication::processEvents();
}

void TUpdaterForm::reject() {
    if (InstallRunning) {
        // The dialog must stay while Install is still running on it. InstallNow closes it once
        // Install has returned.
        Cancel = true;
        return;
    }
    QDialog::reject();
}

void TUpdaterForm::closeEvent(QCloseEvent* event) {
    if (InstallRunning) {
        Cancel = true;
        return event->ignore();
    }
    QDialog::closeEvent(event);
}

// Ends the dialog with a message and a single button, also when the update is installed but the
// restart was declined. InstallRunning must be false by then, or the Close button would merely
// raise Cancel.
void TUpdaterForm::ShowRefusal(const QString& reason) {
    resize(width(), 240);
    setWindowTitle("Ampliko Updater");
    ProgressBar1->hide();
    StepMemo->setPlainText(reason);
    StepMemo->show();
    SizeLabel->clear();
    InstallButton->hide();
    RemindButton->setText("&Close");
    BottomBar->show();
}

QString TUpdaterForm::Fetch(const TFileRecord& file, const QString& staged, const TMinisignKey& key) {
    const QString name = QString::fromStdString(file.filename);
    const QString address = QString::fromStdString(EncodeUpdateUrl(Remote.BasePath + "/" + file.filename));
    // At least 1, so that a release of empty files does not divide by zero below.
    const qint64 all = std::max<qint64>(1, Remote.DownloadSize);
    QString error;
    if (!Client.Download(address, staged, file.size, &error, [this, all](qint64 received) {
            // With 4,000,000 bytes in the release, 1,000,000 from finished files and 500,000 of
            // this one, the bar shows 37.
            ProgressBar1->setValue(static_cast<int>((RemoteAlreadyDownloadedSize + received) * 100 / all));
        }))
        return name + ": " + error;
    // Checked before the hash so that a short or overlong download is reported with its byte
    // counts.
    if (QFileInfo(staged).size() != file.size)
        return name + QString(": %1 bytes arrived, the release lists %2").arg(QFileInfo(staged).size()).arg(file.size);
    if (Sha256OfFile(staged.toStdString()) != file.sha256) return name + ": the file is not the one the release lists";
    // The signature is an additional check for files that name one; size and hash have been
    // compared for every file by now.
    if (!file.minisig.empty()) {
        const QString sigAddress = QString::fromStdString(EncodeUpdateUrl(Remote.BasePath + "/" + file.minisig));
        const QByteArray signature = Client.Get(sigAddress, &error, TUpdateClient::kSignatureLimit);
        if (!VerifyMinisignFile(key, staged.toStdString(), signature.toStdString()))
            return name + ": the file does not match its signature";
    }
    // Counted only after all checks, so the next file's progress starts from the sum of the
    // accepted ones.
    RemoteAlreadyDownloadedSize += file.size;
    return {};
}

QString TUpdaterForm::Install(const TMinisignKey& key, bool& programReplaced) {
    const TInstallPlan plan =
        PlanInstall(Remote, MyApplicationPath.toStdString(), MyApplicationDataPath.toStdString(), ApplicationFile.toStdString());
    // Nothing has been written yet, so a refused plan needs no cleaning up.
    if (!plan.Problem.empty()) return QString::fromStdString(plan.Problem);
    for (const std::string& name : plan.Skipped)
        Client.Log(QString::fromStdString(name) + ": its destination lies outside the program and data folders; skipped");
    TUpdateInstall install(MyApplicationPath.toStdString(), MyApplicationDataPath.toStdString(), ApplicationFile.toStdString());
    std::string problem = install.Begin();
    QStringList dataFiles;
    // The closing "/" keeps a neighbour such as "/home/u/data2" from matching "/home/u/data".
    const QString dataRoot = QDir(MyApplicationDataPath).canonicalPath() + "/";
    for (size_t k = 0; k < plan.Items.size() && problem.empty(); ++k) {
        const TFileRecord& file = Remote.Files[plan.Items[k].File];
        const std::string& destination = plan.Items[k].Destination;
        setWindowTitle(QString("Updating ... file %1 of %2").arg(k + 1).arg(plan.Items.size()));
        const std::string staged = install.StagingFileFor(destination, problem);
        if (problem.empty()) problem = Fetch(file, QString::fromStdString(staged), key).toStdString();
        // Tested before `problem`, so a download that failed after the user cancelled counts as
        // cancelled and not as an error.
        if (Cancel) return "cancelled"; // the install cleans up after itself
        // Set before the commit, so the caller may rely on it only when Install returns no
        // problem.
        programReplaced |= destination == ApplicationFile.toStdString();
        if (QString::fromStdString(destination).startsWith(dataRoot)) dataFiles << QString::fromStdString(destination);
    }
    // Reached with every planned file fetched and checked, or with a problem that keeps the commit
    // from running.
    if (problem.empty()) problem = install.Commit(BetweenSteps);
    if (!problem.empty()) return QString::fromStdString(problem);
    // Skipped files count in DownloadSize but are never fetched: with 2 of 10 MB skipped, the bar
    // would stop at 80.
    ProgressBar1->setValue(100);
    // Called only after the commit, when the files stand at their destinations.
    if (!dataFiles.isEmpty() && DataFilesInstalled) DataFilesInstalled(dataFiles);
    return {};
}

void TUpdaterForm::InstallNow() {
    StepMemo->hide();
    BottomBar->hide();
    resize(width(), 50);
    setWindowTitle("Updating ...");
    ProgressBar1->show();
    SetStep("Downloading:\r\nPlease wait ...");
    RemoteAlreadyDownloadedSize = 0;
    const auto key = ReadReleaseKey(Settings);
    // Without a key no signature could be checked, so this ends before anything is downloaded.
    if (!key) return ShowRefusal("The update was not installed: no release key could be read from \"" + Settings.KeyFile + "\".");
    InstallRunning = true;
    Cancel = false;
    bool programReplaced = false;
    const QString problem = Install(*key, programReplaced);
    InstallRunning = false;
    // Cancel alone is not enough: raised too late to stop the commit, it leaves a finished
    // install, which is treated as a success below.
    if (Cancel && !problem.isEmpty()) return QDialog::reject();
    if (!problem.isEmpty()) {
        Client.Log(problem);
        return ShowRefusal("The update was not installed; nothing of it was kept.\n\n" + problem);
    }
    // A release that leaves the program file alone needs no restart, and the dialog simply closes
    // as accepted.
    if (programReplaced && !Restart(ApplicationFile))
        return ShowRefusal("The update is installed. Ampliko uses it from its next start.");
    accept();
}
