#include "app/NB_Manual.h"

#include "widgets/NB_WindowSize.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace ampliko;

QString ampliko::ManualPath(const QString& dataFolder) {
    // The installed copy where the program is installed; otherwise the one built into the program,
    // written out once per version, pictures and all, to the data folder given for the run or
    // else to the user's cache.
    const QString installed = QApplication::applicationDirPath() + "/../share/ampliko/manual.html";
    if (QFileInfo::exists(installed)) return QFileInfo(installed).canonicalFilePath();
    const QString folder =
        dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : QDir::cleanPath(dataFolder);
    return WriteOutBuiltInManual(folder + "/manual-" AMPLIKO_VERSION);
}

QString ampliko::WriteOutBuiltInManual(const QString& folder) {
    const QString manual = folder + "/manual.html";
    if (QFileInfo::exists(manual)) return manual;
    // Written into a fresh folder that then takes its name, so no half-written manual is ever found.
    const QString partial = folder + ".partial";
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial + "/images")) return {};
    QDirIterator files(":/manual", QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        if (QFileInfo(from).isDir()) continue;
        const QString to = partial + from.mid(QString(":/manual").size());
        if (!QFile::copy(from, to)) return {};
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    QDir(folder).removeRecursively();
    if (!QDir().rename(partial, folder)) return {};
    return QFileInfo::exists(manual) ? manual : QString();
}

namespace {
// Where the desktop has no browser, the manual is shown in a window of our own, made once.
void ShowManualWindow(QWidget& owner, const QString& manual) {
    auto* window = owner.findChild<QDialog*>("ManualWindow", Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new QDialog(&owner, Qt::Window);
        window->setObjectName("ManualWindow");
        window->setWindowTitle("Ampliko - Manual");
        window->resize(720, 800);
        FitOnScreen(*window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setOpenExternalLinks(true);
        browser->setSource(QUrl::fromLocalFile(manual));
        layout->addWidget(browser);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

bool ampliko::ShowManual(QWidget& owner, const QString& dataFolder) {
    const QString manual = ManualPath(dataFolder);
    if (manual.isEmpty()) return false;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) ShowManualWindow(owner, manual);
    return true;
}
