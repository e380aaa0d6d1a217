#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The rules of the submission's HTTP exchange that need no connection: how a request names its
// host, which redirects are followed and how (as Qt's network access follows them), and which
// proxy carries it (as curl chooses one from the environment).
namespace httprules {

// The host as a request names it: an IPv6 literal in brackets, a name in its ASCII form.
QByteArray hostText(const QUrl &url);
// The Host field: the host, with its port unless that is HTTPS's own.
QByteArray hostField(const QUrl &url);
// What CONNECT asks a proxy for: the host and its port.
QByteArray connectTarget(const QUrl &url);
// The request's target: the path (at least "/") and the query.
QByteArray requestTarget(const QUrl &url);

// Redirects followed after the first request, at most, as Qt's network access follows them.
constexpr int maxRedirects = 50;

// Whether an answer with this status is a redirect to follow: 301, 302, 303, 305, 307, 308.
bool isRedirect(int status);

struct Redirect
{
    enum Refusal {
        None, // followed to url
        NoLocation, // no Location, or one that is no address
        TooMany, // beyond maxRedirects
        UnknownScheme, // to an address neither HTTPS nor HTTP
        LessSafe, // from HTTPS to plain HTTP
    };
    Refusal refusal = None;
    QUrl url;
    // 307 and 308 keep the method and the body; every other redirect is followed by a GET
    // without a body.
    bool keepsMethod = false;
};

// The redirect that an answer with a redirect status and the Location field location (the
// first one) makes of the request to current, when followed already followed times.
Redirect redirect(int status, const QByteArray &location, const QUrl &current, int followed);

struct Proxy
{
    enum Kind {
        Direct, // no proxy
        Http, // an HTTP proxy asked to CONNECT
        Socks5, // names resolved here
        Socks5Hostname, // names resolved by the proxy
        Unsupported, // a proxy the module cannot speak to; why says which
    };
    Kind kind = Direct;
    QString host;
    quint16 port = 0;
    // Percent-decoded, as the address gave them; a secret, never logged.
    QString user;
    QString password;
    QString why;
};

// The proxy for target from curl's forms of the environment: proxy is
// "[scheme://][user[:password]@]host[:port]" (no scheme: HTTP; no port: 1080), noProxy the hosts
// reached without it.
Proxy proxyFor(const QUrl &target, const QString &proxy, const QString &noProxy);

// Whether host (a name or an IP literal, without brackets) is reached without the proxy by
// curl's rules: "*" alone for every host; else a list separated by commas (blanks around them
// allowed) of names that match the host or a domain above it (a leading or trailing dot is
// passed over) and of IP literals, IPv4 or IPv6, with an optional "/bits" prefix length.
// Letter case does not count; the target's port plays no part, and an entry with a port matches
// nothing.
bool bypassesProxy(const QString &host, const QString &noProxy);

// The Proxy-Authorization field's value for a proxy with a user name: "Basic " and the name and
// password in base64; empty without a user name.
QByteArray proxyAuthorization(const Proxy &proxy);

} // namespace httprules
