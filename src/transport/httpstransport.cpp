#include "transport/httpstransport.h"

#include <glog/logging.h>

#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

// The proxy the system's settings give for each request, for this manager alone.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

// The system's trusted roots, with the private service's CA added when one is configured.
QSslConfiguration serviceTlsConfiguration(const QString &caFile)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (caFile.isEmpty())
        return tls;
    QFile file(caFile);
    const qint64 maxCaBytes = 1024 * 1024;
    QList<QSslCertificate> extra;
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxCaBytes)
        extra = QSslCertificate::fromData(file.read(maxCaBytes), QSsl::Pem);
    if (extra.isEmpty()) {
        LOG(WARNING) << "no CA certificate in " << caFile.toStdString();
        return tls;
    }
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    return tls;
}

// The network-accessible switch no longer does anything; it is asked only for the log.
bool claimNetworkAccessible(QNetworkAccessManager *manager)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    manager->setNetworkAccessible(QNetworkAccessManager::Accessible);
    return manager->networkAccessible() != QNetworkAccessManager::NotAccessible;
    QT_WARNING_POP
}

// Errors that leave a reply's body whole: none, or an answer with an HTTP error status. A reply
// cut off by the network, by the time limit or by its size tells nothing about the service.
bool bodyIsComplete(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied
            && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError
            && error <= QNetworkReply::UnknownServerError);
}

} // namespace

void HttpsTransport::post(ServiceExchange &exchange)
{
    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxyFactory);
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    LOG(INFO) << "Network Manager support shemes: "
              << manager.supportedSchemes().join(QLatin1Char(',')).toStdString();

    LOG(INFO) << "url: " << exchange.url.toStdString();
    LOG(INFO) << QSslSocket::sslLibraryBuildVersionString().toStdString();

    QNetworkRequest request { QUrl(exchange.url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(serviceTlsConfiguration(exchange.caFile));
    request.setTransferTimeout(exchange.timeLimitMs);

    if (!claimNetworkAccessible(&manager))
        LOG(INFO) << "set network accessible fails!";

    QNetworkReply *reply = manager.post(request, exchange.body);
    // An answer bigger than any the service gives is cut off, and so is one that never ends.
    bool cutOff = false;
    const qint64 maxReplyBytes = exchange.maxReplyBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [reply, &cutOff, maxReplyBytes](qint64 received, qint64) {
            if (received > maxReplyBytes && !cutOff) {
                cutOff = true;
                reply->abort();
            }
        });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [reply, &cutOff] {
        cutOff = true;
        reply->abort();
    });
    deadline.start(exchange.timeLimitMs);

    QEventLoop loop;
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // The application may be quitting, which ends the wait before the reply.
    if (!reply->isFinished()) {
        cutOff = true;
        reply->abort();
    }
    deadline.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const char *errorName = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    LOG(INFO) << "reply error: " << (errorName ? errorName : "");
    LOG(INFO) << reply->errorString().toStdString();

    exchange.reply = reply->read(maxReplyBytes + 1);
    exchange.replyWhole = !cutOff && bodyIsComplete(error);
    delete reply;
}
