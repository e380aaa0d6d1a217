#include "transport/httpstransport.h"

#include <glog/logging.h>

#include <QEventLoop>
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
QSslConfiguration serviceTlsConfiguration(const QString &caFile, const QByteArray &caCertificates)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (caFile.isEmpty())
        return tls;
    const QList<QSslCertificate> extra = QSslCertificate::fromData(caCertificates, QSsl::Pem);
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

// Errors by which the network layer says that an answer did not arrive whole: those of the
// connection and of the protocol. Every other error that comes with an HTTP status is that status
// itself, whose answer Qt has read to its end (a 400 or a 407 as much as a 404 or a 500).
bool cutShortByTheNetwork(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError
        && (error < QNetworkReply::ProxyConnectionRefusedError
            || error == QNetworkReply::ProtocolUnknownError
            || error == QNetworkReply::ProtocolFailure);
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
    request.setSslConfiguration(serviceTlsConfiguration(exchange.caFile, exchange.caCertificates));
    request.setTransferTimeout(exchange.timeLimitMs);

    if (!claimNetworkAccessible(&manager))
        LOG(INFO) << "set network accessible fails!";

    QNetworkReply *reply = manager.post(request, exchange.body);
    // An answer bigger than any the service gives is cut off, and so is one that never ends.
    // What came of it is kept, so that the log can tell what was passed over and why.
    QString cutOff;
    QByteArray receivedBeforeCut;
    const qint64 maxReplyBytes = exchange.maxReplyBytes;
    const auto cut = [&](const QString &why) {
        if (!cutOff.isEmpty())
            return;
        cutOff = why;
        receivedBeforeCut = reply->read(maxReplyBytes + 1);
        reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [&cut, maxReplyBytes](qint64 received, qint64) {
            if (received > maxReplyBytes)
                cut(QStringLiteral("larger than %1 bytes").arg(maxReplyBytes));
        });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [&cut, &exchange] {
        cut(QStringLiteral("not complete within %1 ms").arg(exchange.timeLimitMs));
    });
    deadline.start(exchange.timeLimitMs);

    QEventLoop loop;
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // The application may be quitting, which ends the wait before the reply.
    if (!reply->isFinished())
        cut(QStringLiteral("the program is ending"));
    deadline.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const char *errorName = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    LOG(INFO) << "reply error: " << (errorName ? errorName : "");
    LOG(INFO) << reply->errorString().toStdString();

    exchange.reply = cutOff.isEmpty() ? reply->read(maxReplyBytes + 1) : receivedBeforeCut;
    exchange.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!cutOff.isEmpty())
        exchange.notWholeWhy = cutOff;
    else if (exchange.httpStatus <= 0)
        exchange.notWholeWhy = QStringLiteral("no HTTP answer");
    else if (cutShortByTheNetwork(error))
        exchange.notWholeWhy = QStringLiteral("cut short: ") + QLatin1String(errorName);
    exchange.replyWhole = exchange.notWholeWhy.isEmpty();
    delete reply;
}
