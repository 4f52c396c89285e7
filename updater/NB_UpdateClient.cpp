#include "updater/NB_UpdateClient.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>

#include <cstdio>

using namespace ampliko;

TUpdateClient::TUpdateClient(const TUpdateSettings& settings)
    : Settings(settings), Tls(QSslConfiguration::defaultConfiguration()) {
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

qint64 TUpdateClient::HeadSize(const QString& address) {
    QNetworkReply* reply = Manager.head(Request(address));
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        Log(address + ": " + reply->errorString());
        return -1;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QByteArray TUpdateClient::Get(const QString& address, QString* error, qint64 limit,
                              const std::function<void(qint64, qint64)>& progress) {
    QNetworkReply* reply = Manager.get(Request(address));
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, progress](qint64 received, qint64 total) {
        if (received > limit || total > limit) return reply->abort();
        if (progress) progress(received, total);
    });
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        if (error) *error = reply->errorString();
        Log(address + ": " + reply->errorString());
        return {};
    }
    return reply->readAll();
}

TMyOwnThread::TMyOwnThread(const TUpdateSettings& settings, const QString& programFile, QObject* parent)
    : QThread(parent), Settings(settings), ApplicationFile(programFile) {}

void TMyOwnThread::run() {
    TUpdateClient client(Settings);
    const QString document = Settings.Server + QString::fromStdString(UpdateDocumentPath(ApplicationFile.toStdString()));
    if (client.HeadSize(document) < 1) return; // no update information: no result
    QString error;
    const QByteArray text = client.Get(document, &error, TUpdateClient::kDocumentLimit);
    if (text.isEmpty()) return;
    Result = ReadUpdateDocument(text.toStdString(), [&client](const std::string& address) -> int64_t {
        return std::max<qint64>(0, client.HeadSize(QString::fromStdString(EncodeUpdateUrl(address))));
    });
    client.Log("the server offers version " + QString::fromStdString(Result.Version));
}
