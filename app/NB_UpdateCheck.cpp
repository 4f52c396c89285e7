/*
 * Runs one update query on a worker thread and opens the updater window only if the form accepts
 * the answer. Start hands the settings to the thread; its finished signal brings the result back
 * to this object's thread, where Offer decides whether the form is opened or deleted. When that
 * form reports installed files, ReadInstalledDataFiles reloads the vector primer database into the
 * shared project.
 */
#include "app/NB_UpdateCheck.h"

#include "core/NB_Project.h"
#include "persistence/NB_VectorPrimerDatabase.h"
#include "updater/NB_UpdaterForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

TUpdateCheck::TUpdateCheck(TAssemblyProject& project, const TProgramPreferences& preferences, QWidget& window)
    : Project(project), Preferences(preferences), Window(window) {}

TUpdateCheck::~TUpdateCheck() {
    // The pointer is null before a query starts and again once the finished thread is deleted. A
    // live thread is told to stop and then waited for, since destroying a running QThread, here a
    // child of this object, ends the program.
    if (!Thread) return;
    Thread->RequestStop();
    Thread->wait();
}

TUpdateSettings TUpdateCheck::Settings() const {
    TUpdateSettings s;
    s.Server = QString::fromStdString(Preferences.UpdateServer);
    s.CAFile = QString::fromStdString(Preferences.UpdateCAFile);
    s.KeyFile = QString::fromStdString(Preferences.UpdateKeyFile);
    s.CheckAtStartup = Preferences.CheckForUpdatesAtStartup;
    return s;
}

void TUpdateCheck::Start(const TUpdateSettings& settings) {
    if (!settings.CheckAtStartup || settings.Server.isEmpty()) return;
    const QString program = QCoreApplication::applicationFilePath();
    Thread = new TMyOwnThread(settings, program, this);
    connect(Thread, &QThread::finished, this, [this, settings, program] {
        // Failures stay silent: no result, no window.
        const ampliko::TUpdateInfo result = Thread->Result;
        Thread->deleteLater();
        auto* form = new TUpdaterForm(settings, program, QString::fromStdString(Project.ApplicationDataPath), &Window);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->DataFilesInstalled = [this](const QStringList& files) { ReadInstalledDataFiles(files); };
        if (form->Offer(result, AMPLIKO_VERSION))
            form->open();
        else
            delete form;
    });
    Thread->start();
}

void TUpdateCheck::ReadInstalledDataFiles(const QStringList& files) {
    // canonicalPath is empty for a folder that does not exist, so no file matches then.
    const QString data = QDir(QString::fromStdString(Project.ApplicationDataPath)).canonicalPath();
    try {
        for (const QString& file : files)
            if (QFileInfo(file).fileName() == "VectorPrimerDatabase.xml" && QFileInfo(file).absolutePath() == data)
                ampliko::ReadCreateVectorPrimerDB(Project);
    } catch (const std::exception& e) {
        QMessageBox::critical(&Window, "Ampliko", QString::fromStdString(e.what()));
    }
}
