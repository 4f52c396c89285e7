#include "updater/NB_UpdaterForm.h"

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
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace ampliko;

namespace {
const QColor kDarkGreen(0, 80, 0);
const char* kPackageManagerText = "\n\nThis copy of Ampliko was installed by the system's package manager: the update comes "
                                  "through the package manager.";
} // namespace

// A downloaded, verified file waiting in a folder beside its destination.
struct TUpdaterForm::TStaged {
    std::unique_ptr<QTemporaryDir> Folder;
    QString File, Destination;
};

TUpdaterForm::TUpdaterForm(const TUpdateSettings& settings, const QString& programFile, const QString& dataFolder,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      MyApplicationPath(QFileInfo(programFile).absolutePath()), MyApplicationDataPath(QDir::cleanPath(dataFolder)),
      ApplicationFile(QFileInfo(programFile).absoluteFilePath()), Settings(settings), Client(settings) {
    setWindowTitle("Ampliko Updater");
    resize(869, 480);
    setMinimumSize(400, 50);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    StepMemo = new QPlainTextEdit;
    StepMemo->setReadOnly(true);
    StepMemo->setFrameShape(QFrame::NoFrame);
    StepMemo->setStyleSheet("QPlainTextEdit { color: rgb(0, 80, 0); background: white; font-family: Tahoma; }");
    layout->addWidget(StepMemo, 1);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1, 1);
    BottomBar = new QWidget;
    BottomBar->setAutoFillBackground(true);
    QPalette green = BottomBar->palette();
    green.setColor(QPalette::Window, kDarkGreen);
    BottomBar->setPalette(green);
    auto* bar = new QHBoxLayout(BottomBar);
    SizeLabel = new QLabel;
    SizeLabel->setStyleSheet("color: white;");
    bar->addWidget(SizeLabel);
    bar->addStretch(1);
    RemindButton = new QPushButton("Remind me later");
    InstallButton = new QPushButton("Install now");
    for (QPushButton* b : {RemindButton, InstallButton}) {
        b->setFlat(true);
        b->setStyleSheet("color: white;");
        bar->addWidget(b);
    }
    layout->addWidget(BottomBar);
    connect(RemindButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(InstallButton, &QPushButton::clicked, this, &TUpdaterForm::InstallNow);
    Restart = [](const QString& program) {
        QProcess::startDetached(program, QApplication::arguments().mid(1));
        QApplication::quit();
    };
}

bool TUpdaterForm::CanInstall() const {
    return QFileInfo(MyApplicationPath).isWritable();
}

bool TUpdaterForm::Offer(const TUpdateInfo& info, const QString& ownVersion) {
    Remote = info;
    if (!IsNewerVersion(Remote.Version, ownVersion.toStdString())) return false;
    QString text = Remote.Info.empty()
                       ? QString("An updated version of this software is available.\r\nDo you want to install it?")
                       : QString::fromStdString(Remote.Info);
    if (!CanInstall()) text += kPackageManagerText;
    StepMemo->setPlainText(text);
    SizeLabel->setText(QString::fromStdString(DownloadSizeText(Remote.DownloadSize)));
    InstallButton->setVisible(CanInstall());
    return true;
}

void TUpdaterForm::SetStep(const QString& text) {
    StepMemo->setPlainText(text);
    QApplication::processEvents();
}

bool TUpdaterForm::Stage(const TFileRecord& file, const TMinisignKey& key, std::vector<TStaged>& staged) {
    const auto destination = DestinationOf(file, MyApplicationPath.toStdString(), MyApplicationDataPath.toStdString());
    if (!destination) {
        Client.Log(QString::fromStdString(file.filename) +
                   ": its destination lies outside the program and data folders; skipped");
        RemoteAlreadyDownloadedSize += file.size;
        return true;
    }
    const QString to = QString::fromStdString(*destination);
    const QString folder = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    TStaged s{std::make_unique<QTemporaryDir>(folder + "/.ampliko-update-XXXXXX"), {}, to};
    if (!s.Folder->isValid()) return false;
    const QString address = QString::fromStdString(EncodeUpdateUrl(Remote.BasePath + "/" + file.filename));
    QString error;
    const QByteArray bytes = Client.Get(address, &error, TUpdateClient::kFileLimit, [this, &file](qint64 received, qint64 total) {
        const qint64 size = std::max<qint64>(file.size, total);
        const qint64 all = std::max<qint64>(1, Remote.DownloadSize);
        ProgressBar1->setValue(static_cast<int>((RemoteAlreadyDownloadedSize + std::min(received, size)) * 100 / all));
        QApplication::processEvents();
    });
    const QByteArray signature = Client.Get(address + ".minisig", &error, TUpdateClient::kDocumentLimit);
    if (bytes.isEmpty() ||
        !VerifyMinisign(key, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), signature.toStdString())) {
        Client.Log(address + ": the file does not match its signature; nothing of this release is installed");
        return false; // the staging folder goes with `s`
    }
    s.File = s.Folder->filePath(QFileInfo(to).fileName());
    QFile out(s.File);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) return false;
    out.close();
    if (to == ApplicationFile) out.setPermissions(QFile(ApplicationFile).permissions());
    RemoteAlreadyDownloadedSize += file.size;
    staged.push_back(std::move(s));
    return true;
}

bool TUpdaterForm::PutInPlace(std::vector<TStaged>& staged) {
    const QString backup = ApplicationFile + ".bak";
    bool replaced = false;
    for (TStaged& s : staged) {
        if (s.Destination == ApplicationFile) {
            QFile::remove(backup);
            if (!QFile::rename(ApplicationFile, backup)) return false;
            replaced = true;
        } else {
            QFile::remove(s.Destination);
        }
        if (!QFile::rename(s.File, s.Destination)) {
            if (s.Destination == ApplicationFile) QFile::rename(backup, ApplicationFile); // the old program comes back
            return false;
        }
    }
    return replaced;
}

void TUpdaterForm::InstallNow() {
    StepMemo->hide();
    BottomBar->hide();
    resize(width(), 50);
    setWindowTitle("Updating ...");
    ProgressBar1->show();
    SetStep("Downloading:\r\nPlease wait ...");
    RemoteAlreadyDownloadedSize = 0;
    QFile keyFile(Settings.KeyFile);
    const auto key = keyFile.open(QIODevice::ReadOnly) ? ReadMinisignPublicKey(keyFile.readAll().toStdString()) : std::nullopt;
    if (!key) {
        Client.Log("no update key could be read from \"" + Settings.KeyFile + "\"; nothing is installed");
        return accept();
    }
    std::vector<TStaged> staged;
    const auto n = Remote.Files.size();
    for (size_t k = 0; k < n; ++k) {
        const TFileRecord& file = Remote.Files[k];
        setWindowTitle(QString("Updating ... file %1 of %2").arg(k + 1).arg(n));
        if (!Stage(file, *key, staged)) return accept(); // staged files are removed with their folders
    }
    ProgressBar1->setValue(100);
    if (PutInPlace(staged)) Restart(ApplicationFile);
    accept();
}
