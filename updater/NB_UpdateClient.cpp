/*
 * Fetches over HTTPS with blocking calls and runs the update check on a thread of its own.
 * HeadSize, Get and Download build a request, start it and hand the reply to Wait, which runs a
 * local event loop until the reply ends, the deadline passes or the cancel flag is set. The thread
 * asks for the document's size, the document and its signature in that order, under one deadline,
 * and fills its result from the document once the signature holds.
 */
#include "updater/NB_UpdateClient.h"

#include "updater/NB_Signature.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace ampliko;

TUpdateClient::TUpdateClient(const TUpdateSettings& settings, const std::atomic<bool>* cancel)
    : Settings(settings), Cancel(cancel), Tls(QSslConfiguration::defaultConfiguration()) {
    if (!Settings.CAFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(Settings.CAFile, QSsl::Pem);
        if (extra.isEmpty()) Log("no certificate could be read from " + Settings.CAFile);
        Tls.addCaCertificates(extra);
    }
}

void TUpdateClient::Log(const QString& text) const {
    if (Settings.Verbose) std::fprintf(stderr, "update: %s\n", qPrintable(text));
}

QNetworkRequest TUpdateClient::Request(const QString& address) const {
    QNetworkRequest request(QUrl(QString::fromStdString(ForceHttps(address.toStdString()))));
    request.setSslConfiguration(Tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The timeout is in milliseconds and restarts when data arrives, so it ends a stalled request
    // and not a slow one; Deadline limits the total.
    request.setTransferTimeout(Settings.StallSeconds * 1000);
    return request;
}

bool TUpdateClient::Wait(QNetworkReply* reply, const QString& address, QString* error) {
    QString stopped;
    QEventLoop wait;
    QTimer watch;
    // The flag and the deadline are polled every 100 ms, since another thread sets the flag
    // without waking this loop. abort() makes the reply finish, which quits the loop.
    QObject::connect(&watch, &QTimer::timeout, reply, [&] {
        if (Cancel && *Cancel)
            stopped = "cancelled";
        else if (Deadline.hasExpired())
            stopped = "the server took too long";
        if (!stopped.isEmpty()) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    watch.start(100);
    // A reply that has finished already sent its signal, and the loop would wait for it in vain.
    if (!reply->isFinished()) wait.exec();
    if (!reply->isFinished()) { // the application is leaving its event loops
        stopped = "cancelled";
        reply->abort();
    }
    // The deletion waits for an event loop, so callers can still read headers and body right after
    // Wait returns.
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) return true;
    // Qt ends a stalled transfer as if it had been cancelled; nobody here cancelled it.
    if (stopped.isEmpty() &&
        (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError))
        stopped = QString("the server sent nothing for %1 s").arg(Settings.StallSeconds);
    const QString why = stopped.isEmpty() ? reply->errorString() : stopped;
    // A reason the caller's handler wrote before aborting wins: Get's size message would otherwise
    // be lost under the text chosen above.
    if (error && error->isEmpty()) *error = why;
    Log(address + ": " + (error ? *error : why));
    return false;
}

qint64 TUpdateClient::HeadSize(const QString& address) {
    QNetworkReply* reply = Manager.head(Request(address));
    if (!Wait(reply, address, nullptr)) return -1;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QByteArray TUpdateClient::Get(const QString& address, QString* error, qint64 limit) {
    QNetworkReply* reply = Manager.get(Request(address));
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > limit) {
            if (error) *error = QString("more than %1 bytes").arg(limit);
            reply->abort();
        }
    });
    if (!Wait(reply, address, error)) return {};
    // Picks up bytes that came after the last readyRead, so the limit is tested again. A body of
    // exactly `limit` bytes passes.
    body += reply->readAll();
    return body.size() > limit ? QByteArray() : body;
}

namespace {
// Writes all of `piece` to a descriptor; the system's reason (a full disk says so) on failure.
QString WritePiece(int fd, const QByteArray& piece) {
    for (qsizetype done = 0; done < piece.size();) {
        // write() may take part of the piece, and the loop goes on from there. A result of 0 sets
        // no errno, so it is reported as a full disk.
        const ssize_t n = ::write(fd, piece.constData() + done, static_cast<size_t>(piece.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
        done += n;
    }
    return {};
}
} // namespace

bool TUpdateClient::Download(const QString& address, const QString& file, qint64 limit, QString* error,
                             const std::function<void(qint64)>& received) {
    QString why;
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) why = file + ": " + QString::fromLocal8Bit(std::strerror(errno));
    QNetworkReply* reply = why.isEmpty() ? Manager.get(Request(address)) : nullptr;
    qint64 written = 0;
    auto store = [&] {
        const QByteArray piece = reply->readAll();
        // Counted before writing, so a piece that crosses the limit is not written: with a limit
        // of 100 and 90 on disk, a piece of 20 makes 110 and aborts.
        written += piece.size();
        if (written > limit)
            why = QString("more than the %1 bytes the release lists").arg(limit);
        else if (const QString problem = WritePiece(fd, piece); !problem.isEmpty())
            why = file + ": " + problem;
        if (!why.isEmpty()) return reply->abort();
        if (received) received(written);
    };
    if (reply) {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, store);
        // The last bytes may still be waiting in the reply; store() can fail here too and set the
        // reason.
        if (Wait(reply, address, &why)) store();
    }
    if (fd >= 0 && ::close(fd) != 0 && why.isEmpty()) why = file + ": " + QString::fromLocal8Bit(std::strerror(errno));
    if (error) *error = why;
    return why.isEmpty();
}

std::optional<TMinisignKey> ReadReleaseKey(const TUpdateSettings& settings) {
    QFile keyFile(settings.KeyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) return std::nullopt;
    return ReadMinisignPublicKey(keyFile.read(4096).toStdString());
}

TMyOwnThread::TMyOwnThread(const TUpdateSettings& settings, const QString& programFile, QObject* parent)
    : QThread(parent), Settings(settings), ApplicationFile(programFile) {}

void TMyOwnThread::run() {
    // Nothing may leave a thread's run: a failure ends the check with its reason.
    try {
        Check();
    } catch (const std::exception& e) {
        // A result filled halfway must not be taken for an offer, so just the reason is left.
        Result = {};
        Result.Problem = std::string("the check failed: ") + e.what();
    }
}

void TMyOwnThread::Check() {
    // Built inside the thread, because a QNetworkAccessManager has to be used in the thread it
    // belongs to.
    TUpdateClient client(Settings, &Stop);
    client.SetDeadline(QDeadlineTimer(static_cast<qint64>(Settings.CheckSeconds) * 1000));
    const QString document = Settings.Server + QString::fromStdString(UpdateDocumentPath(ApplicationFile.toStdString()));
    if (client.HeadSize(document) < 1) return; // no update information: no result
    QString error;
    const QByteArray text = client.Get(document, &error, TUpdateClient::kDocumentLimit);
    if (text.isEmpty()) return;
    // A failed fetch leaves this empty, and verification then refuses the document, so a missing
    // signature ends as a Problem.
    const QByteArray signature = client.Get(document + ".minisig", &error, TUpdateClient::kSignatureLimit);
    const auto key = ReadReleaseKey(Settings);
    // The document binds the release: nothing of it counts before its signature holds.
    if (!key) {
        Result.Problem = "no release key could be read from \"" + Settings.KeyFile.toStdString() + "\"";
    } else if (!VerifyMinisign(*key, std::string_view(text.constData(), static_cast<size_t>(text.size())),
                               signature.toStdString())) {
        Result.Problem = "the update document is not signed by the release key";
    } else {
        Result = ReadUpdateDocument(text.toStdString());
        client.Log("the server offers version " + QString::fromStdString(Result.Version));
    }
    if (!Result.Problem.empty()) client.Log(QString::fromStdString(Result.Problem));
}
