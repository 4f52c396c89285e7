#pragma once

#include "updater/NB_UpdateClient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;
class TAssemblyProject;
struct TProgramPreferences;

// The main window's question for a newer release, asked in the background at start-up; a newer
// release opens the updater window.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    TUpdateCheck(TAssemblyProject& project, const TProgramPreferences& preferences, QWidget& window);
    // The check must not keep a quitting program alive.
    ~TUpdateCheck() override;
    // The update settings of the configuration file (options of one run may override them).
    TUpdateSettings Settings() const;
    // Asks the server when one is set and the check is on. Without a server no request is made.
    void Start(const TUpdateSettings& settings);
    bool Running() const { return !Thread.isNull(); }
    // A release put these files into the data folder: the program reads them again, so that
    // its own copies, written at quit, do not replace them.
    void ReadInstalledDataFiles(const QStringList& files);

private:
    TAssemblyProject& Project;
    const TProgramPreferences& Preferences;
    QWidget& Window;
    QPointer<TMyOwnThread> Thread;
};
