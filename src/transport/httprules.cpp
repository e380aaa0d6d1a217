#include "transport/httprules.h"

#include <QHostAddress>
#include <QList>

namespace httprules {

namespace {

bool isIpv6(const QString &host)
{
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

// An IP literal of the family given, as curl reads one (IPv4 in four dotted parts).
bool ipLiteral(
    const QString &text, QAbstractSocket::NetworkLayerProtocol family, QHostAddress *address)
{
    if (family == QAbstractSocket::IPv4Protocol && text.count(QLatin1Char('.')) != 3)
        return false;
    return address->setAddress(text) && address->protocol() == family;
}

bool ipMatches(
    const QString &host, QAbstractSocket::NetworkLayerProtocol family, const QString &entry)
{
    QHostAddress address;
    if (!ipLiteral(host, family, &address))
        return false;
    const int slash = entry.indexOf(QLatin1Char('/'));
    QHostAddress network;
    if (!ipLiteral(slash < 0 ? entry : entry.left(slash), family, &network))
        return false;
    const int all = family == QAbstractSocket::IPv4Protocol ? 32 : 128;
    int bits = all;
    if (slash >= 0) {
        bool ok = false;
        bits = entry.mid(slash + 1).toInt(&ok);
        // curl reads no number as 0, which compares the whole address.
        if (!ok || bits == 0)
            bits = all;
        if (bits < 0 || bits > all)
            return false;
    }
    return address.isInSubnet(network, bits);
}

bool nameMatches(QString host, QString entry)
{
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (entry.endsWith(QLatin1Char('.')))
        entry.chop(1);
    if (entry.startsWith(QLatin1Char('.')))
        entry.remove(0, 1);
    if (entry.isEmpty())
        return false;
    if (entry.size() == host.size())
        return entry.compare(host, Qt::CaseInsensitive) == 0;
    return entry.size() < host.size() && host.at(host.size() - entry.size() - 1) == QLatin1Char('.')
        && host.endsWith(entry, Qt::CaseInsensitive);
}

} // namespace

QByteArray hostText(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return isIpv6(host) ? '[' + host.toLatin1() + ']' : host.toLatin1();
}

QByteArray hostField(const QUrl &url)
{
    const int port = url.port(443);
    return port == 443 ? hostText(url) : hostText(url) + ':' + QByteArray::number(port);
}

QByteArray connectTarget(const QUrl &url)
{
    return hostText(url) + ':' + QByteArray::number(url.port(443));
}

QByteArray requestTarget(const QUrl &url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return path;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307
        || status == 308;
}

// In the order Qt's network access checks them: the Location, the count, the scheme, then the
// fall from HTTPS to HTTP.
Redirect redirect(int status, const QByteArray &location, const QUrl &current, int followed)
{
    Redirect step;
    const QUrl given = QUrl::fromEncoded(location);
    if (location.isEmpty() || !given.isValid()) {
        step.refusal = Redirect::NoLocation;
        return step;
    }
    if (followed >= maxRedirects) {
        step.refusal = Redirect::TooMany;
        return step;
    }
    step.url = given.isRelative() ? current.resolved(given) : given;
    const QString scheme = step.url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        step.refusal = Redirect::UnknownScheme;
        return step;
    }
    if (current.scheme() == QLatin1String("https") && scheme == QLatin1String("http")) {
        step.refusal = Redirect::LessSafe;
        return step;
    }
    step.keepsMethod = status == 307 || status == 308;
    return step;
}

bool bypassesProxy(const QString &host, const QString &noProxy)
{
    if (host.isEmpty() || noProxy.isEmpty())
        return false;
    if (noProxy == QLatin1String("*"))
        return true;
    QHostAddress address;
    const QAbstractSocket::NetworkLayerProtocol family
        = ipLiteral(host, QAbstractSocket::IPv4Protocol, &address) ? QAbstractSocket::IPv4Protocol
        : isIpv6(host)                                             ? QAbstractSocket::IPv6Protocol
                       : QAbstractSocket::UnknownNetworkLayerProtocol;
    int at = 0;
    const auto blank = [&noProxy](int i) {
        return i < noProxy.size()
            && (noProxy.at(i) == QLatin1Char(' ') || noProxy.at(i) == QLatin1Char('\t'));
    };
    while (at < noProxy.size()) {
        while (blank(at))
            ++at;
        const int start = at;
        while (at < noProxy.size() && !blank(at) && noProxy.at(at) != QLatin1Char(','))
            ++at;
        const QString entry = noProxy.mid(start, at - start);
        if (!entry.isEmpty()) {
            const bool match = family == QAbstractSocket::UnknownNetworkLayerProtocol
                ? nameMatches(host, entry)
                : ipMatches(host, family, entry);
            if (match)
                return true;
        }
        while (blank(at))
            ++at;
        // Anything but a comma after an entry ends the list, as curl reads it.
        if (at >= noProxy.size() || noProxy.at(at) != QLatin1Char(','))
            return false;
        while (at < noProxy.size() && noProxy.at(at) == QLatin1Char(','))
            ++at;
    }
    return false;
}

Proxy proxyFor(const QUrl &target, const QString &proxy, const QString &noProxy)
{
    Proxy choice;
    if (proxy.isEmpty() || bypassesProxy(target.host(), noProxy))
        return choice;
    const QUrl address(
        proxy.contains(QLatin1String("://")) ? proxy : QStringLiteral("http://") + proxy);
    const QString scheme = address.scheme().toLower();
    choice.host = address.host();
    choice.port = quint16(address.port(1080));
    choice.user = address.userName(QUrl::FullyDecoded);
    choice.password = address.password(QUrl::FullyDecoded);
    if (!address.isValid() || choice.host.isEmpty()) {
        choice.kind = Proxy::Unsupported;
        choice.why = QStringLiteral("the proxy's address names no host");
    } else if (scheme == QLatin1String("http")) {
        choice.kind = Proxy::Http;
    } else if (scheme == QLatin1String("socks5")) {
        choice.kind = Proxy::Socks5;
    } else if (scheme == QLatin1String("socks5h")) {
        choice.kind = Proxy::Socks5Hostname;
    } else {
        choice.kind = Proxy::Unsupported;
        choice.why = QStringLiteral("a proxy of the scheme \"%1\" is not supported").arg(scheme);
    }
    return choice;
}

QByteArray proxyAuthorization(const Proxy &proxy)
{
    if (proxy.user.isEmpty())
        return QByteArray();
    return "Basic " + (proxy.user + QLatin1Char(':') + proxy.password).toUtf8().toBase64();
}

} // namespace httprules
