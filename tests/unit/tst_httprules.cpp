#include "transport/httprules.h"

#include <QtTest>

using httprules::Proxy;
using httprules::Redirect;

class tst_httprules : public QObject
{
    Q_OBJECT

private slots:
    void hostAsTheRequestNamesIt_data();
    void hostAsTheRequestNamesIt();
    void redirectsAsQtFollowsThem_data();
    void redirectsAsQtFollowsThem();
    void noProxyAsCurlReadsIt_data();
    void noProxyAsCurlReadsIt();
    void proxyFromTheEnvironment_data();
    void proxyFromTheEnvironment();
};

void tst_httprules::hostAsTheRequestNamesIt_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("host"); // the Host field
    QTest::addColumn<QByteArray>("connect"); // what CONNECT asks for
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("a name on HTTPS's own port")
        << "https://api.vexa.example/fusion-api/benchmark/renderIndex"
        << QByteArray("api.vexa.example") << QByteArray("api.vexa.example:443")
        << QByteArray("/fusion-api/benchmark/renderIndex");
    QTest::newRow("a name and a port")
        << "https://localhost:8443/a?b=c d" << QByteArray("localhost:8443")
        << QByteArray("localhost:8443") << QByteArray("/a?b=c%20d");
    QTest::newRow("an IPv6 literal and a port")
        << "https://[::1]:8443/r" << QByteArray("[::1]:8443") << QByteArray("[::1]:8443")
        << QByteArray("/r");
    QTest::newRow("an IPv6 literal on HTTPS's own port")
        << "https://[2001:db8::7]/" << QByteArray("[2001:db8::7]")
        << QByteArray("[2001:db8::7]:443") << QByteArray("/");
    QTest::newRow("an IPv4 literal, no path") << "https://127.0.0.1:9" << QByteArray("127.0.0.1:9")
                                              << QByteArray("127.0.0.1:9") << QByteArray("/");
    QTest::newRow("an international name in its ASCII form")
        << "https://b\xc3\xbc"
           "cher.example/"
        << QByteArray("xn--bcher-kva.example") << QByteArray("xn--bcher-kva.example:443")
        << QByteArray("/");
}

void tst_httprules::hostAsTheRequestNamesIt()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, connect);
    QFETCH(QByteArray, target);
    const QUrl address(url);
    QCOMPARE(httprules::hostField(address), host);
    QCOMPARE(httprules::connectTarget(address), connect);
    QCOMPARE(httprules::requestTarget(address), target);
}

void tst_httprules::redirectsAsQtFollowsThem_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("followed"); // redirects followed before this one
    QTest::addColumn<bool>("isRedirect");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("keepsMethod");

    const QByteArray next = "https://next.example/result";
    for (const int status : { 301, 302, 303, 305 })
        QTest::addRow("%d: GET without the body", status)
            << status << next << 0 << true << int(Redirect::None) << QString(next) << false;
    for (const int status : { 307, 308 })
        QTest::addRow("%d: the same method and body", status)
            << status << next << 0 << true << int(Redirect::None) << QString(next) << true;
    for (const int status : { 300, 304, 306, 200, 404 })
        QTest::addRow("%d is no redirect", status)
            << status << next << 0 << false << int(Redirect::None) << QString(next) << false;
    QTest::newRow("a relative address")
        << 303 << QByteArray("../result?x=1") << 0 << true << int(Redirect::None)
        << "https://api.example:8443/fusion-api/result?x=1" << false;
    QTest::newRow("the 50th redirect is followed")
        << 307 << next << 49 << true << int(Redirect::None) << QString(next) << true;
    QTest::newRow("the 51st is too many")
        << 307 << next << 50 << true << int(Redirect::TooMany) << QString() << false;
    QTest::newRow("no Location") << 302 << QByteArray() << 0 << true << int(Redirect::NoLocation)
                                 << QString() << false;
    QTest::newRow("no Location counts before too many")
        << 302 << QByteArray() << 50 << true << int(Redirect::NoLocation) << QString() << false;
    QTest::newRow("to plain HTTP") << 307 << QByteArray("http://next.example/") << 0 << true
                                   << int(Redirect::LessSafe) << QString() << false;
    QTest::newRow("to another scheme") << 301 << QByteArray("ftp://next.example/") << 0 << true
                                       << int(Redirect::UnknownScheme) << QString() << false;
}

void tst_httprules::redirectsAsQtFollowsThem()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(int, followed);
    QFETCH(bool, isRedirect);
    QFETCH(int, refusal);
    QFETCH(QString, url);
    QFETCH(bool, keepsMethod);

    QCOMPARE(httprules::isRedirect(status), isRedirect);
    if (!isRedirect)
        return;
    const QUrl current("https://api.example:8443/fusion-api/benchmark/renderIndex");
    const Redirect step = httprules::redirect(status, location, current, followed);
    QCOMPARE(int(step.refusal), refusal);
    if (step.refusal == Redirect::None) {
        QCOMPARE(step.url.toString(), url);
        QCOMPARE(step.keepsMethod, keepsMethod);
    }
}

void tst_httprules::noProxyAsCurlReadsIt_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<bool>("bypasses");

    QTest::newRow("empty") << "api.example"
                           << "" << false;
    QTest::newRow("* alone") << "api.example"
                             << "*" << true;
    QTest::newRow("* in a list is a name like any") << "api.example"
                                                    << "*,other" << false;
    QTest::newRow("the name itself") << "api.example"
                                     << "api.example" << true;
    QTest::newRow("a domain above it") << "api.vexa.example"
                                       << "vexa.example" << true;
    QTest::newRow("a domain with a leading dot") << "api.vexa.example"
                                                 << ".vexa.example" << true;
    QTest::newRow("a leading dot matches the name itself") << "vexa.example"
                                                           << ".vexa.example" << true;
    QTest::newRow("a trailing dot") << "api.vexa.example."
                                    << "vexa.example." << true;
    QTest::newRow("another name that ends alike") << "notvexa.example"
                                                  << "vexa.example" << false;
    QTest::newRow("letter case does not count") << "api.vexa.example"
                                                << "VEXA.Example" << true;
    QTest::newRow("a list with blanks and doubled commas")
        << "localhost"
        << " other.example ,, localhost ,x" << true;
    QTest::newRow("a list separated by blanks ends after its first entry")
        << "localhost"
        << "other.example localhost" << false;
    QTest::newRow("an entry with a port matches nothing") << "localhost"
                                                          << "localhost:8443" << false;
    QTest::newRow("an IPv4 literal") << "127.0.0.1"
                                     << "10.0.0.1,127.0.0.1" << true;
    QTest::newRow("an IPv4 network") << "10.1.2.3"
                                     << "10.0.0.0/8" << true;
    QTest::newRow("outside an IPv4 network") << "11.1.2.3"
                                             << "10.0.0.0/8" << false;
    QTest::newRow("a name never matches an address") << "127.0.0.1"
                                                     << "localhost" << false;
    QTest::newRow("an IPv6 literal") << "::1"
                                     << "::1" << true;
    QTest::newRow("an IPv6 literal written otherwise") << "::1"
                                                       << "0:0::1" << true;
    QTest::newRow("an IPv6 network") << "2001:db8::7"
                                     << "2001:db8::/32" << true;
    QTest::newRow("outside an IPv6 network") << "2001:db9::7"
                                             << "2001:db8::/32" << false;
    QTest::newRow("a prefix beyond the address's bits") << "10.1.2.3"
                                                        << "10.0.0.0/33" << false;
}

void tst_httprules::noProxyAsCurlReadsIt()
{
    QFETCH(QString, host);
    QFETCH(QString, noProxy);
    QFETCH(bool, bypasses);
    QCOMPARE(httprules::bypassesProxy(host, noProxy), bypasses);
}

void tst_httprules::proxyFromTheEnvironment_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("authorization");

    const QString target = "https://api.vexa.example/fusion-api/benchmark/renderIndex";
    QTest::newRow("none") << target << ""
                          << "" << int(Proxy::Direct) << "" << 0 << QByteArray();
    QTest::newRow("an HTTP proxy")
        << target << "http://proxy.example:3128"
        << "" << int(Proxy::Http) << "proxy.example" << 3128 << QByteArray();
    QTest::newRow("no scheme is HTTP, no port is 1080")
        << target << "proxy.example"
        << "" << int(Proxy::Http) << "proxy.example" << 1080 << QByteArray();
    QTest::newRow("credentials, percent-decoded")
        << target << "http://us%65r:p%40ss:w@proxy.example:3128/"
        << "" << int(Proxy::Http) << "proxy.example" << 3128
        << "Basic " + QByteArray("user:p@ss:w").toBase64();
    QTest::newRow("a user without a password") << target << "http://user@proxy.example:3128"
                                               << "" << int(Proxy::Http) << "proxy.example" << 3128
                                               << "Basic " + QByteArray("user:").toBase64();
    QTest::newRow("an IPv6 proxy") << target << "http://[::1]:3128"
                                   << "" << int(Proxy::Http) << "::1" << 3128 << QByteArray();
    QTest::newRow("SOCKS5") << target << "socks5://proxy.example"
                            << "" << int(Proxy::Socks5) << "proxy.example" << 1080 << QByteArray();
    QTest::newRow("SOCKS5 resolving names")
        << target << "socks5h://proxy.example:9050"
        << "" << int(Proxy::Socks5Hostname) << "proxy.example" << 9050 << QByteArray();
    QTest::newRow("an HTTPS proxy is not supported")
        << target << "https://proxy.example"
        << "" << int(Proxy::Unsupported) << "proxy.example" << 1080 << QByteArray();
    QTest::newRow("the target is in no_proxy")
        << target << "http://user:secret@proxy.example:3128"
        << "localhost,vexa.example" << int(Proxy::Direct) << "" << 0 << QByteArray();
    QTest::newRow("an IPv6 target in no_proxy")
        << "https://[::1]:8443/"
        << "http://proxy.example"
        << "::1" << int(Proxy::Direct) << "" << 0 << QByteArray();
}

void tst_httprules::proxyFromTheEnvironment()
{
    QFETCH(QString, target);
    QFETCH(QString, proxy);
    QFETCH(QString, noProxy);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, authorization);

    const Proxy choice = httprules::proxyFor(QUrl(target), proxy, noProxy);
    QCOMPARE(int(choice.kind), kind);
    if (choice.kind == Proxy::Direct)
        return;
    QCOMPARE(choice.host, host);
    QCOMPARE(int(choice.port), port);
    QCOMPARE(httprules::proxyAuthorization(choice), authorization);
    QCOMPARE(choice.why.isEmpty(), choice.kind != Proxy::Unsupported);
}

QTEST_GUILESS_MAIN(tst_httprules)
#include "tst_httprules.moc"
