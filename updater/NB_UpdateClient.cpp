#include "updater/NB_UpdateClient.h"

#include "updater/NB_Signature.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTimer>

#include <cstdio>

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
    request.setTransferTimeout(30000);
    return request;
}

bool TUpdateClient::Wait(QNetworkReply* reply, const QString& address, QString* error) {
    QString stopped;
    QEventLoop wait;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, reply, [&] {
        if (Cancel && *Cancel)
            stopped = "cancelled";
        else if (Deadline.hasExpired())
            stopped = "the server took too long";
        if (!stopped.isEmpty()) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    watch.start(100);
    if (!reply->isFinished()) wait.exec();
    if (!reply->isFinished()) { // the application is leaving its event loops
        stopped = "cancelled";
        reply->abort();
    }
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) return true;
    const QString why = stopped.isEmpty() ? reply->errorString() : stopped;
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
    body += reply->readAll();
    return body.size() > limit ? QByteArray() : body;
}

bool TUpdateClient::Download(const QString& address, const QString& file, qint64 limit, QString* error,
                             const std::function<void(qint64)>& received) {
    QString why;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) why = file + ": " + out.errorString();
    QNetworkReply* reply = why.isEmpty() ? Manager.get(Request(address)) : nullptr;
    qint64 written = 0;
    auto store = [&] {
        const QByteArray piece = reply->readAll();
        written += piece.size();
        if (written > limit)
            why = QString("more than the %1 bytes the release lists").arg(limit);
        else if (out.write(piece) != piece.size())
            why = file + ": " + out.errorString();
        if (!why.isEmpty()) return reply->abort();
        if (received) received(written);
    };
    if (reply) {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, store);
        if (Wait(reply, address, &why)) store();
    }
    if (why.isEmpty() && !out.flush()) why = file + ": " + out.errorString();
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
        Result = {};
        Result.Problem = std::string("the check failed: ") + e.what();
    }
}

void TMyOwnThread::Check() {
    TUpdateClient client(Settings, &Stop);
    client.SetDeadline(QDeadlineTimer(static_cast<qint64>(Settings.CheckSeconds) * 1000));
    const QString document = Settings.Server + QString::fromStdString(UpdateDocumentPath(ApplicationFile.toStdString()));
    if (client.HeadSize(document) < 1) return; // no update information: no result
    QString error;
    const QByteArray text = client.Get(document, &error, TUpdateClient::kDocumentLimit);
    if (text.isEmpty()) return;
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
