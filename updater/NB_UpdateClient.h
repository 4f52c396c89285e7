#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QThread>

#include "updater/NB_Signature.h"
#include "updater/NB_UpdateRules.h"

#include <atomic>
#include <functional>

class QNetworkReply;

// Where and how the program asks for updates: the configuration file's values, overridden for
// one run by --update-server, --update-ca and --update-key. No server: no request at all.
struct TUpdateSettings {
    QString Server;  // https://host[:port]
    QString CAFile;  // an extra trusted certificate (PEM), for a private server
    QString KeyFile; // minisign public key the releases are signed with
    bool CheckAtStartup = true;
    bool Verbose = false;  // failures go to stderr
    int CheckSeconds = 60; // the whole check ends after this, however slowly the server answers
    int StallSeconds = 30; // a request that receives nothing for this long ends
};

// Blocking HTTPS requests (HEAD, GET) for the check thread and the installation. Every address
// is turned to https; redirects are followed only to https. A request ends early when the
// client's deadline passes or its cancel flag is set.
class TUpdateClient {
public:
    explicit TUpdateClient(const TUpdateSettings& settings, const std::atomic<bool>* cancel = nullptr);
    void SetDeadline(QDeadlineTimer deadline) { Deadline = deadline; }
    // Content length of the address; -1 when the request fails.
    qint64 HeadSize(const QString& address);
    // The whole body; empty with `error` set when the request fails or the body grows beyond
    // `limit` bytes (a server cannot make the program hold more than that).
    QByteArray Get(const QString& address, QString* error, qint64 limit);
    // The body written to `file` as it arrives; false with `error` set when the request fails or
    // more than `limit` bytes come.
    bool Download(const QString& address, const QString& file, qint64 limit, QString* error,
                  const std::function<void(qint64)>& received = {});
    static constexpr qint64 kDocumentLimit = 4 << 20;   // update documents
    static constexpr qint64 kSignatureLimit = 64 << 10; // minisign signatures
    void Log(const QString& text) const;

private:
    QNetworkRequest Request(const QString& address) const;
    // Runs until the reply ends; false with `error` set when it failed, was cancelled or ran
    // past the deadline.
    bool Wait(QNetworkReply* reply, const QString& address, QString* error);

    TUpdateSettings Settings;
    const std::atomic<bool>* Cancel;
    QDeadlineTimer Deadline{QDeadlineTimer::Forever};
    QNetworkAccessManager Manager;
    QSslConfiguration Tls;
};

// The background check: asks for the update document and its signature, touching nothing but
// its own result, which the interface thread reads once it has finished.
class TMyOwnThread : public QThread {
    Q_OBJECT
public:
    TMyOwnThread(const TUpdateSettings& settings, const QString& programFile, QObject* parent = nullptr);
    ampliko::TUpdateInfo Result; // `Problem` says why a release was refused
    // Ends the check soon (at quit): the running request is aborted.
    void RequestStop() { Stop = true; }

protected:
    void run() override;

private:
    void Check();
    TUpdateSettings Settings;
    QString ApplicationFile;
    std::atomic<bool> Stop{false};
};

// The release key of the settings; nothing when the file cannot be read or holds no key.
std::optional<ampliko::TMinisignKey> ReadReleaseKey(const TUpdateSettings& settings);
