#include "transport/httpstransport.h"

#include <glog/logging.h>

#include "results/replyframing.h"

#include <QElapsedTimer>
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

#include <functional>
#include <memory>

namespace {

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

// The names by which the log tells an outcome, as Qt's network replies name them.
const char *errorName(QNetworkReply::NetworkError error)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? name : "";
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error, bool toProxy)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return toProxy ? QNetworkReply::ProxyConnectionRefusedError
                       : QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return toProxy ? QNetworkReply::ProxyConnectionClosedError
                       : QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return toProxy ? QNetworkReply::ProxyNotFoundError : QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// An HTTP status as Qt's replies name it; the status itself decides nothing here.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status >= 400 && status < 500)
        return QNetworkReply::UnknownContentError;
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    return QNetworkReply::NoError;
}

// The most redirects followed, as many as Qt's network access follows.
constexpr int maxRedirects = 50;

// One post over one connection: straight to the service, or through the system's proxy, which
// is asked to CONNECT to the service first. Every byte that comes back counts against the reply's
// limits, the proxy's answer as much as the service's, so that no answer grows the program's
// memory beyond them.
class Post
{
public:
    Post(const ServiceExchange &exchange, const QUrl &url, const QSslConfiguration &tls)
        : exchange(exchange)
        , url(url)
    {
        limits.maxBodyBytes = exchange.maxReplyBytes;
        socket.setSslConfiguration(tls);
        socket.setPeerVerifyName(url.host());
        QObject::connect(&socket, &QAbstractSocket::connected, [this] { connected(); });
        QObject::connect(&socket, &QSslSocket::encrypted, [this] { encrypted(); });
        QObject::connect(&socket, &QIODevice::readyRead, [this] { readSome(); });
        QObject::connect(&socket, &QAbstractSocket::disconnected, [this] { closedByPeer(); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred,
            [this](QAbstractSocket::SocketError error) { failed(error); });
    }

    // Runs the post in an event loop of its own until it has an outcome or the loop is ended.
    void run(QEventLoop &loop)
    {
        done = [&loop] { loop.quit(); };
        const QList<QNetworkProxy> proxies
            = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        const QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
        const quint16 port = quint16(url.port(443));
        if (proxy.type() == QNetworkProxy::HttpProxy
            || proxy.type() == QNetworkProxy::HttpCachingProxy) {
            tunnelling = true;
            socket.setProxy(QNetworkProxy::NoProxy);
            socket.connectToHost(proxy.hostName(), proxy.port());
        } else {
            socket.setProxy(proxy.type() == QNetworkProxy::Socks5Proxy
                    ? proxy
                    : QNetworkProxy(QNetworkProxy::NoProxy));
            socket.connectToHostEncrypted(url.host(), port);
        }
        if (!finished)
            loop.exec();
    }

    void cut(const QString &why)
    {
        if (finished)
            return;
        cutOff = why;
        error = QNetworkReply::OperationCanceledError;
        errorText = QStringLiteral("Operation canceled");
        finish();
    }

    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QString cutOff; // what cut the reply off; empty when it was not
    replyframing::Reply reply;
    QByteArray received; // what the service sent, head and body, within the limits
    QUrl redirectTo;

private:
    QString authority() const
    {
        const int port = url.port(443);
        return port == 443 ? url.host() : url.host() + QLatin1Char(':') + QString::number(port);
    }

    void connected()
    {
        if (!tunnelling)
            return;
        const QByteArray target
            = (url.host() + QLatin1Char(':') + QString::number(url.port(443))).toUtf8();
        socket.write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    }

    void encrypted()
    {
        QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
        if (path.isEmpty())
            path = "/";
        if (url.hasQuery())
            path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        socket.write("POST " + path + " HTTP/1.1\r\nHost: " + authority().toUtf8()
            + "\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(exchange.body.size()) + "\r\nConnection: close\r\n\r\n"
            + exchange.body);
    }

    // Never more than the limits allow is held: the head's and the body's, and a byte more.
    void readSome()
    {
        const qint64 room = limits.maxHeadBytes + limits.maxBodyBytes + 2 - received.size();
        received += socket.read(qMax<qint64>(room, 0));
        judge(false);
        // What is beyond the limits is not kept: the reply is no answer then.
        if (!finished && received.size() > limits.maxHeadBytes + limits.maxBodyBytes + 1)
            cut(QStringLiteral("larger than %1 bytes").arg(limits.maxBodyBytes));
    }

    void judge(bool closed)
    {
        if (finished)
            return;
        reply = replyframing::read(received, closed, limits, tunnelling && !inTunnel);
        if (reply.state == replyframing::State::Incomplete)
            return;
        if (reply.state == replyframing::State::NotComplete) {
            const bool headTooLarge = reply.why.startsWith(QLatin1String("a head larger"));
            if (tunnelling && !inTunnel) {
                error = QNetworkReply::ProxyConnectionClosedError;
                errorText = QStringLiteral("the proxy's answer to CONNECT: ") + reply.why;
                cutOff = errorText;
            } else {
                error = headTooLarge || reply.why.startsWith(QLatin1String("larger"))
                    ? QNetworkReply::OperationCanceledError
                    : QNetworkReply::ProtocolFailure;
                errorText = reply.why;
                cutOff = reply.why;
            }
            finish();
            return;
        }
        if (tunnelling && !inTunnel) {
            tunnelAnswered();
            return;
        }
        const int status = reply.status;
        if (status >= 300 && status < 400 && status != 304) {
            const QByteArray location = replyframing::field(reply.head, "Location");
            if (!location.isEmpty()) {
                redirectTo = url.resolved(QUrl::fromEncoded(location));
                if (redirectTo.scheme() != QLatin1String("https")) {
                    error = QNetworkReply::InsecureRedirectError;
                    errorText = QStringLiteral("Insecure redirect");
                }
            }
        }
        if (error == QNetworkReply::NoError)
            error = statusError(status);
        if (errorText.isEmpty() && error != QNetworkReply::NoError)
            errorText = QStringLiteral("the service answered with HTTP status %1").arg(status);
        finish();
    }

    void tunnelAnswered()
    {
        if (reply.status < 200 || reply.status >= 300) {
            error = reply.status == 407 ? QNetworkReply::ProxyAuthenticationRequiredError
                                        : QNetworkReply::ProxyConnectionRefusedError;
            errorText
                = QStringLiteral("the proxy refused to CONNECT: HTTP status %1").arg(reply.status);
            reply = replyframing::Reply();
            finish();
            return;
        }
        // A proxy that sent bytes after its answer would speak for the service: none is taken.
        received.clear();
        reply = replyframing::Reply();
        inTunnel = true;
        socket.startClientEncryption();
    }

    void closedByPeer()
    {
        judge(true);
        if (!finished)
            failed(QAbstractSocket::RemoteHostClosedError);
    }

    void failed(QAbstractSocket::SocketError socketErrorCode)
    {
        if (finished)
            return;
        if (socketErrorCode == QAbstractSocket::RemoteHostClosedError) {
            judge(true);
            if (finished)
                return;
        }
        error = socketError(socketErrorCode, tunnelling && !inTunnel);
        errorText = socket.errorString();
        finish();
    }

    void finish()
    {
        if (finished)
            return;
        finished = true;
        socket.abort();
        if (done)
            done();
    }

    const ServiceExchange &exchange;
    const QUrl url;
    replyframing::Limits limits;
    QSslSocket socket;
    bool tunnelling = false;
    bool inTunnel = false;
    std::function<void()> done;
};

} // namespace

void HttpsTransport::post(ServiceExchange &exchange)
{
    LOG(INFO) << "Network Manager support shemes: https";
    LOG(INFO) << "url: " << exchange.url.toStdString();
    LOG(INFO) << QSslSocket::sslLibraryBuildVersionString().toStdString();
    const QSslConfiguration tls = serviceTlsConfiguration(exchange.caFile, exchange.caCertificates);

    QUrl url(exchange.url);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Post> post;
    for (int redirects = 0;; ++redirects) {
        post = std::make_unique<Post>(exchange, url, tls);
        QEventLoop loop;
        // The time limit counts for the whole exchange, redirects included, as it would for a
        // reply that never ends.
        QTimer deadline;
        deadline.setSingleShot(true);
        Post *current = post.get();
        QObject::connect(&deadline, &QTimer::timeout, [current, &exchange] {
            current->cut(QStringLiteral("not complete within %1 ms").arg(exchange.timeLimitMs));
        });
        deadline.start(int(qMax<qint64>(0, exchange.timeLimitMs - clock.elapsed())));
        post->run(loop);
        // The application may be quitting, which ends the wait before the reply.
        if (!post->finished)
            post->cut(QStringLiteral("the program is ending"));
        if (post->error != QNetworkReply::NoError || post->redirectTo.isEmpty()
            || redirects + 1 >= maxRedirects)
            break;
        LOG(INFO) << "redirected to " << post->redirectTo.toString().toStdString();
        url = post->redirectTo;
    }

    LOG(INFO) << "reply error: " << errorName(post->error);
    LOG(INFO) << post->errorText.toStdString();

    const bool answered = post->reply.state == replyframing::State::Complete;
    exchange.httpStatus = answered ? post->reply.status : 0;
    // What came of an answer that was cut off is kept, so that the log can tell what was passed
    // over and why.
    const int headEnd = post->received.indexOf("\r\n\r\n");
    exchange.reply = answered ? post->reply.body
        : headEnd < 0         ? QByteArray()
                              : post->received.mid(headEnd + 4, int(exchange.maxReplyBytes + 1));
    const bool statusAlone
        = post->error == QNetworkReply::NoError || post->error == statusError(exchange.httpStatus);
    if (!post->cutOff.isEmpty())
        exchange.notWholeWhy = post->cutOff;
    else if (!answered)
        exchange.notWholeWhy = QStringLiteral("no HTTP answer");
    else if (!statusAlone)
        exchange.notWholeWhy
            = QStringLiteral("cut short: ") + QLatin1String(errorName(post->error));
    exchange.replyWhole = exchange.notWholeWhy.isEmpty();
}
