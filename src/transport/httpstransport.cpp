#include "transport/httpstransport.h"

#include <glog/logging.h>

#include "transport/httprules.h"
#include "transport/replyframing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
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

// The text of Qt's TLS socket for a close its peer announced (TLS close_notify). A close
// without it reads as the TCP connection's own, which ends no body that has no length. Looked up
// through the same translation as the socket's, so that a translated Qt says the same.
bool closeAnnounced(const QSslSocket &socket)
{
    static const char *const announced = "The TLS/SSL connection has been closed";
    return socket.errorString() == QCoreApplication::translate("QSslSocket", announced);
}

// One request over one connection: straight to the service, or through a proxy, which is asked
// to CONNECT to the service first. The first request posts the record; a redirect may make the
// next one a GET without it. Every byte that comes back is read once, as it comes, and counts
// against the reply's limits, the proxy's answer as much as the service's, so that no answer
// grows the program's memory beyond them.
class Post
{
public:
    Post(const ServiceExchange &exchange, const QUrl &url, bool withBody,
        const httprules::Proxy &proxy, const QSslConfiguration &tls)
        : exchange(exchange)
        , url(url)
        , withBody(withBody)
        , proxy(proxy)
        , reader(replyLimits(exchange))
        , tunnelReader(replyLimits(exchange), true)
    {
        socket.setSslConfiguration(tls);
        socket.setPeerVerifyName(url.host());
        QObject::connect(&socket, &QAbstractSocket::connected, [this] { connected(); });
        QObject::connect(&socket, &QSslSocket::encrypted, [this] { encrypted(); });
        QObject::connect(&socket, &QIODevice::readyRead, [this] { readSome(); });
        QObject::connect(&socket, &QAbstractSocket::disconnected, [this] { closedByPeer(); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred,
            [this](QAbstractSocket::SocketError error) { failed(error); });
    }

    // Runs the request in an event loop of its own until it has an outcome or the loop is ended.
    void run(QEventLoop &loop)
    {
        done = [&loop] { loop.quit(); };
        const quint16 port = quint16(url.port(443));
        switch (proxy.kind) {
        case httprules::Proxy::Unsupported:
            error = QNetworkReply::UnknownProxyError;
            errorText = proxy.why;
            finish();
            return;
        case httprules::Proxy::Http:
            tunnelling = true;
            socket.setProxy(QNetworkProxy::NoProxy);
            socket.connectToHost(proxy.host, proxy.port);
            break;
        case httprules::Proxy::Socks5:
        case httprules::Proxy::Socks5Hostname: {
            QNetworkProxy socks(
                QNetworkProxy::Socks5Proxy, proxy.host, proxy.port, proxy.user, proxy.password);
            QNetworkProxy::Capabilities capabilities = QNetworkProxy::TunnelingCapability;
            if (proxy.kind == httprules::Proxy::Socks5Hostname)
                capabilities |= QNetworkProxy::HostNameLookupCapability;
            socks.setCapabilities(capabilities);
            socket.setProxy(socks);
            socket.connectToHostEncrypted(url.host(), port);
            break;
        }
        case httprules::Proxy::Direct:
            socket.setProxy(QNetworkProxy::NoProxy);
            socket.connectToHostEncrypted(url.host(), port);
            break;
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

    // A whole answer that is still no answer: a redirect that is not followed.
    void refuse(QNetworkReply::NetworkError why, const QString &text)
    {
        error = why;
        errorText = text;
        cutOff = text;
        refused = true;
    }

    const replyframing::Reply &reply() const { return reader.reply(); }
    bool answered() const { return !refused && reply().state == replyframing::State::Complete; }

    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QString cutOff; // what cut the reply off; empty when it was not

private:
    static replyframing::Limits replyLimits(const ServiceExchange &exchange)
    {
        replyframing::Limits limits;
        limits.maxBodyBytes = exchange.maxReplyBytes;
        return limits;
    }

    void connected()
    {
        if (!tunnelling)
            return;
        const QByteArray target = httprules::connectTarget(url);
        QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        const QByteArray authorization = httprules::proxyAuthorization(proxy);
        if (!authorization.isEmpty())
            request += "Proxy-Authorization: " + authorization + "\r\n";
        socket.write(request + "\r\n");
    }

    void encrypted()
    {
        const QByteArray head = (withBody ? "POST " : "GET ") + httprules::requestTarget(url)
            + " HTTP/1.1\r\nHost: " + httprules::hostField(url) + "\r\n";
        if (withBody)
            socket.write(head + "Content-Type: application/json\r\nContent-Length: "
                + QByteArray::number(exchange.body.size()) + "\r\nConnection: close\r\n\r\n"
                + exchange.body);
        else
            socket.write(head + "Connection: close\r\n\r\n");
    }

    // Each byte is handed to the reader once; what comes after a whole answer is left unread.
    void readSome()
    {
        char block[16 * 1024];
        while (!finished && socket.bytesAvailable() > 0) {
            const qint64 got = socket.read(block, sizeof block);
            if (got <= 0)
                break;
            replyframing::Reader &current = tunnelling && !inTunnel ? tunnelReader : reader;
            current.feed(block, got);
            judge();
        }
    }

    void judge()
    {
        if (finished)
            return;
        const bool toProxy = tunnelling && !inTunnel;
        const replyframing::Reply &answer = toProxy ? tunnelReader.reply() : reader.reply();
        if (answer.state == replyframing::State::Incomplete)
            return;
        if (answer.state == replyframing::State::NotComplete) {
            if (toProxy) {
                error = QNetworkReply::ProxyConnectionClosedError;
                errorText = QStringLiteral("the proxy's answer to CONNECT: ") + answer.why;
                cutOff = errorText;
            } else {
                error = answer.why.startsWith(QLatin1String("a head larger"))
                        || answer.why.startsWith(QLatin1String("larger"))
                    ? QNetworkReply::OperationCanceledError
                    : QNetworkReply::ProtocolFailure;
                errorText = answer.why;
                cutOff = answer.why;
            }
            finish();
            return;
        }
        if (toProxy) {
            tunnelAnswered();
            return;
        }
        error = statusError(answer.status);
        if (error != QNetworkReply::NoError)
            errorText
                = QStringLiteral("the service answered with HTTP status %1").arg(answer.status);
        finish();
    }

    void tunnelAnswered()
    {
        const int status = tunnelReader.reply().status;
        if (status < 200 || status >= 300) {
            error = status == 407 ? QNetworkReply::ProxyAuthenticationRequiredError
                                  : QNetworkReply::ProxyConnectionRefusedError;
            errorText = QStringLiteral("the proxy refused to CONNECT: HTTP status %1").arg(status);
            finish();
            return;
        }
        // A proxy that sent bytes after its answer would speak for the service: none is taken.
        socket.readAll();
        inTunnel = true;
        socket.startClientEncryption();
    }

    void closedByPeer() { ended(false); }

    // The other side closed: what it sent before counts, and whether it announced the close
    // tells whether a body without a length is whole.
    void ended(bool announced)
    {
        if (finished)
            return;
        readSome();
        if (finished)
            return;
        (tunnelling && !inTunnel ? tunnelReader : reader).close(announced);
        judge();
        if (!finished) {
            error = socketError(QAbstractSocket::RemoteHostClosedError, tunnelling && !inTunnel);
            errorText = socket.errorString();
            finish();
        }
    }

    void failed(QAbstractSocket::SocketError socketErrorCode)
    {
        if (finished)
            return;
        if (socketErrorCode == QAbstractSocket::RemoteHostClosedError) {
            ended((!tunnelling || inTunnel) && closeAnnounced(socket));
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
    const bool withBody;
    const httprules::Proxy proxy;
    replyframing::Reader reader;
    replyframing::Reader tunnelReader;
    QSslSocket socket;
    bool tunnelling = false;
    bool inTunnel = false;
    bool refused = false;
    std::function<void()> done;
};

// A redirect that is not followed, as Qt's network access names it.
void refuseRedirect(Post &post, httprules::Redirect::Refusal refusal)
{
    switch (refusal) {
    case httprules::Redirect::NoLocation:
    case httprules::Redirect::UnknownScheme:
        post.refuse(
            QNetworkReply::ProtocolUnknownError, QStringLiteral("Unknown protocol specified"));
        break;
    case httprules::Redirect::TooMany:
        post.refuse(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
        break;
    case httprules::Redirect::LessSafe:
        post.refuse(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect"));
        break;
    case httprules::Redirect::None:
        break;
    }
}

} // namespace

void HttpsTransport::post(ServiceExchange &exchange)
{
    LOG(INFO) << "Network Manager support shemes: https";
    LOG(INFO) << "url: " << exchange.url.toStdString();
    LOG(INFO) << QSslSocket::sslLibraryBuildVersionString().toStdString();
    const QSslConfiguration tls = serviceTlsConfiguration(exchange.caFile, exchange.caCertificates);

    QUrl url(exchange.url);
    bool withBody = true;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Post> post;
    for (int followed = 0;; ++followed) {
        const httprules::Proxy proxy = httprules::proxyFor(url, exchange.proxy, exchange.noProxy);
        // The proxy's host alone: its address may hold a password.
        if (proxy.kind != httprules::Proxy::Direct)
            LOG(INFO) << "through the proxy " << proxy.host.toStdString() << ':' << proxy.port;
        post = std::make_unique<Post>(exchange, url, withBody, proxy, tls);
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
        const int status = post->reply().status;
        if (!post->answered() || !httprules::isRedirect(status))
            break;
        const httprules::Redirect step = httprules::redirect(
            status, replyframing::field(post->reply().head, "Location"), url, followed);
        if (step.refusal != httprules::Redirect::None) {
            refuseRedirect(*post, step.refusal);
            break;
        }
        LOG(INFO) << "redirected to " << step.url.toString().toStdString();
        url = step.url;
        withBody = withBody && step.keepsMethod;
    }

    LOG(INFO) << "reply error: " << errorName(post->error);
    LOG(INFO) << post->errorText.toStdString();

    const replyframing::Reply &reply = post->reply();
    const bool answered = post->answered();
    exchange.httpStatus = reply.state == replyframing::State::Complete ? reply.status : 0;
    // What came of an answer that was cut off is kept, so that the log can tell what was passed
    // over and why; a redirect that was not followed said nothing of the record.
    if (answered)
        exchange.reply = reply.body;
    else if (reply.state != replyframing::State::Complete)
        exchange.reply = post->reply().body.left(int(exchange.maxReplyBytes + 1));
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
