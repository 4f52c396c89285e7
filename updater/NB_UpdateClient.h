#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QThread>

#include "updater/NB_UpdateRules.h"

#include <functional>

// Where and how the program asks for updates: the configuration file's values, overridden for
// one run by --update-server, --update-ca and --update-key. No server: no request at all.
struct TUpdateSettings {
    QString Server;  // https://host[:port]
    QString CAFile;  // an extra trusted certificate (PEM), for a private server
    QString KeyFile; // minisign public key the releases are signed with
    bool CheckAtStartup = true;
    bool Verbose = false; // failures go to stderr
};

// Blocking HTTPS requests (HEAD, GET) for the check thread and the installation. Every address
// is turned to https; redirects are followed only to https.
class TUpdateClient {
public:
    explicit TUpdateClient(const TUpdateSettings& settings);
    // Content length of the address; -1 when the request fails.
    qint64 HeadSize(const QString& address);
    // The whole body; empty with `error` set when the request fails or the body grows beyond
    // `limit` bytes (a server cannot make the program hold more than that).
    QByteArray Get(const QString& address, QString* error, qint64 limit,
                   const std::function<void(qint64, qint64)>& progress = {});
    static constexpr qint64 kDocumentLimit = 4 << 20;     // update documents and signatures
    static constexpr qint64 kFileLimit = qint64(1) << 30; // one file of a release
    void Log(const QString& text) const;

private:
    QNetworkRequest Request(const QString& address) const;
    TUpdateSettings Settings;
    QNetworkAccessManager Manager;
    QSslConfiguration Tls;
};

// The background check: asks for the update document and the sizes of its files, touching
// nothing but its own result, which the interface thread reads once it has finished.
class TMyOwnThread : public QThread {
    Q_OBJECT
public:
    TMyOwnThread(const TUpdateSettings& settings, const QString& programFile, QObject* parent = nullptr);
    ampliko::TUpdateInfo Result;

protected:
    void run() override;

private:
    TUpdateSettings Settings;
    QString ApplicationFile;
};
