// Posting a result record to the service stand-in over real TLS on loopback.
#include "displayresultsaccess.h"
#include "logcapture.h"
#include "results/displayresults.h"
#include "servicestandin.h"
#include "testca.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A record as the run writes it: indented, keys in order, UTF-8 text.
const QByteArray record = "{\n"
                          "    \"averageFPS\": 29.5,\n"
                          "    \"cid\": \"c-1\",\n"
                          "    \"cpu\": \"Test CPU @ 3.00GHz\",\n"
                          "    \"gpu\": \"\xe6\x98\xbe\xe5\x8d\xa1 Test 8 GB\",\n"
                          "    \"gpuDriverBrand\": \"NVIDIA\",\n"
                          "    \"gpuDriverVersion\": \"551.23\",\n"
                          "    \"installerVersion\": \"2.9.0.1234\",\n"
                          "    \"memory\": \"32 GB\",\n"
                          "    \"osVersion\": \"Windows 11\",\n"
                          "    \"picTime\": \"61234\",\n"
                          "    \"renderQuality\": \"lumen\",\n"
                          "    \"screen\": \"1920x1080\",\n"
                          "    \"videoTime\": \"100000\"\n"
                          "}\n";

// Expected in the logged url and in the POST request line, and used to build the https redirect
// target. redirectToHttpIsRefused spells the same path out for itself, so a change here does not
// reach it.
const char *const endpoint = "/fusion-api/benchmark/renderIndex";

// An HTTP proxy that tunnels CONNECT requests, in this process: it runs while the submission
// waits in its event loop.
class TunnelProxy : public QTcpServer
{
public:
    QList<QByteArray> requests; // each CONNECT's request line
    QList<QByteArray> heads; // and its whole head

    TunnelProxy()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                tunnel(client);
        });
    }

private:
    void tunnel(QTcpSocket *client)
    {
        auto *buffer = new QByteArray;
        connect(client, &QObject::destroyed, [buffer] { delete buffer; });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, client, [this, client, buffer] {
            *buffer += client->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            heads.append(buffer->left(end + 4));
            const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
            requests.append(line);
            // host:port, an IPv6 host in brackets
            const QByteArray target = line.split(' ').value(1);
            const int colon = target.lastIndexOf(':');
            QByteArray host = target.left(colon);
            if (host.startsWith('[') && host.endsWith(']'))
                host = host.mid(1, host.size() - 2);
            disconnect(client, &QTcpSocket::readyRead, nullptr, nullptr);
            auto *upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::connected, client,
                [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
            connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
            connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(QString::fromLatin1(host == "localhost" ? "127.0.0.1" : host),
                target.mid(colon + 1).toUShort());
        });
    }
};

// The service over TLS in this process, answering each request from a script: it keeps every
// request it got and answers each with the bytes the script gives, then closes, announcing the
// close (TLS close_notify) or merely cutting the connection. An answer may go out in pieces, one
// per turn of the event loop, each in a TLS record of its own, as a slow network would bring it.
class ScriptedService : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray head;
        QByteArray body;
    };
    using Script = std::function<QByteArray(const Request &request, int index)>;

    ScriptedService(const QString &certificate, const QString &key, Script script,
        const QHostAddress &address = QHostAddress::LocalHost)
        : certificate(certificate)
        , key(key)
        , script(std::move(script))
    {
        listen(address);
    }

    QList<Request> requests;
    bool announceClose = true;
    int pieceBytes = 0; // 0: the whole answer at once

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *client = new QSslSocket(this);
        client->setSocketDescriptor(descriptor);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        auto *buffer = new QByteArray;
        connect(client, &QObject::destroyed, [buffer] { delete buffer; });
        connect(client, &QTcpSocket::readyRead, client, [this, client, buffer] {
            *buffer += client->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            request.head = buffer->left(end + 4);
            const QList<QByteArray> words
                = request.head.left(request.head.indexOf("\r\n")).split(' ');
            request.method = words.value(0);
            request.target = words.value(1);
            qint64 length = 0;
            for (const QByteArray &line : request.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, int(length));
            disconnect(client, &QTcpSocket::readyRead, nullptr, nullptr);
            requests.append(request);
            answer(client, script(request, requests.size() - 1));
        });
        client->setLocalCertificate(certificate);
        client->setPrivateKey(key, QSsl::Ec);
        client->startServerEncryption();
    }

private:
    void answer(QSslSocket *client, const QByteArray &bytes)
    {
        if (pieceBytes <= 0) {
            client->write(bytes);
            finish(client);
            return;
        }
        auto *pump = new QTimer(client);
        auto *at = new int(0);
        connect(pump, &QObject::destroyed, [at] { delete at; });
        connect(pump, &QTimer::timeout, client, [this, client, pump, at, bytes] {
            client->write(bytes.mid(*at, pieceBytes));
            client->flush();
            *at += pieceBytes;
            if (*at >= bytes.size()) {
                pump->stop();
                finish(client);
            }
        });
        pump->start(0);
    }

    void finish(QSslSocket *client)
    {
        client->flush();
        if (announceClose)
            client->disconnectFromHost();
        else
            client->abort();
    }

    const QString certificate;
    const QString key;
    const Script script;
};

QByteArray answer200(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A party that answers with a head that never ends: a proxy answering CONNECT or, with a
// certificate, the service answering the post over TLS. A timer keeps it writing while the other
// side takes its bytes, so that the submission's wait in this thread goes on meanwhile; it counts
// what it sent.
class EndlessHead : public QTcpServer
{
public:
    enum Form { OneEndlessLine, EndlessLines, EndlessStatusLine };

    explicit EndlessHead(
        Form form, const QString &certificate = QString(), const QString &key = QString())
        : form(form)
        , certificate(certificate)
        , key(key)
    {
        listen(QHostAddress::LocalHost);
    }

    qint64 sent = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *client = new QSslSocket(this);
        client->setSocketDescriptor(descriptor);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        auto *pump = new QTimer(client);
        pump->setInterval(1);
        connect(pump, &QTimer::timeout, client, [this, client] { feed(client); });
        pump->start();
        connect(client, &QTcpSocket::readyRead, client, [this, client] {
            request += client->readAll();
            if (request.contains("\r\n\r\n") && !started) {
                started = true;
                client->write(form == EndlessStatusLine ? "HTTP/1.1 200 " : "HTTP/1.1 200 OK\r\n");
            }
        });
        if (!certificate.isEmpty()) {
            client->setLocalCertificate(certificate);
            client->setPrivateKey(key, QSsl::Ec);
            client->startServerEncryption();
        }
    }

private:
    void feed(QSslSocket *client)
    {
        if (!started || client->bytesToWrite() > 256 * 1024)
            return;
        const QByteArray piece = form == EndlessLines
            ? QByteArray("X-More: ") + QByteArray(56, 'a') + "\r\n"
            : QByteArray(64, 'a');
        QByteArray block;
        while (block.size() < 64 * 1024)
            block += piece;
        if (form == OneEndlessLine && sent == 0)
            block.prepend("X-Endless: ");
        sent += client->write(block);
    }

    const Form form;
    const QString certificate;
    const QString key;
    QByteArray request;
    bool started = false;
};

// The program's resident memory, in KiB.
qint64 residentKib()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class tst_submit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void answers_data();
    void answers();
    void errorStatusWithCodeZero_data();
    void errorStatusWithCodeZero();
    void recordArrivesByteForByte();
    void redirectToAnotherHttpsAddressIsFollowed();
    void redirectToHttpIsRefused();
    void serviceDownIsRefused();
    void systemProxyIsUsed();
    void redirectsAsQtFollowsThem_data();
    void redirectsAsQtFollowsThem();
    void seeOtherToTheResultPageReadsIt();
    void redirectLoopEndsAfterFiftyRedirects();
    void oneByteChunksAreReadAsTheyCome();
    void bodyWithoutLengthNeedsAnnouncedClose_data();
    void bodyWithoutLengthNeedsAnnouncedClose();
    void ipv6HostInBrackets_data();
    void ipv6HostInBrackets();
    void proxyCredentialsGoAsBasic();
    void noProxyReachesTheServiceDirectly_data();
    void noProxyReachesTheServiceDirectly();
    void endlessHeadIsCutOff_data();
    void endlessHeadIsCutOff();
    void wordWithoutEnvironmentSendsNothing();
    void missingResultFileSendsEmptyBody();
    void missingNetworkModuleSendsNothing();

private:
    bool startService(ServiceStandin &service, const QString &certName, const QString &records,
        const QStringList &options = {});
    bool submit(const QString &env, const QString &file = QString());

    QTemporaryDir temp;
    TestCa trusted;
    // An authority the program is not told about. Its certificate carries the same names as the
    // trusted one, so only the issuer differs.
    TestCa stranger;
    QString resultFile;
};

void tst_submit::initTestCase()
{
    testsupport::findProgramModules();
    QVERIFY(temp.isValid());
    QVERIFY2(trusted.create(temp.filePath("ca")), qPrintable(trusted.lastError()));
    QVERIFY2(
        trusted.issue("localhost", "DNS:localhost,IP:127.0.0.1"), qPrintable(trusted.lastError()));
    QVERIFY2(trusted.issue("other", "DNS:other.example"), qPrintable(trusted.lastError()));
    QVERIFY2(trusted.issue("ipv6", "DNS:localhost,IP:::1"), qPrintable(trusted.lastError()));
    QVERIFY2(stranger.create(temp.filePath("stranger")), qPrintable(stranger.lastError()));
    QVERIFY2(stranger.issue("localhost", "DNS:localhost,IP:127.0.0.1"),
        qPrintable(stranger.lastError()));
    resultFile = temp.filePath("install/VexaBenchmarkResults.json");
    QVERIFY(testsupport::writeFile(resultFile, record));

    // Loopback only: no proxy of the machine may stand between the test and the stand-in.
    for (const char *proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(proxy);
    qputenv("VEXA_SERVICE_CA_FILE", trusted.certificate().toUtf8());
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "1500");
}

void tst_submit::init()
{
    qunsetenv("VEXA_API_HOST_TEST");
}

bool tst_submit::startService(ServiceStandin &service, const QString &certName,
    const QString &records, const QStringList &options)
{
    // "stranger" selects an authority, not a certificate name: it stands for the other authority's
    // certificate for localhost. Other words, such as "localhost" or "other", name a certificate
    // of the trusted one.
    const TestCa &ca = certName == "stranger" ? stranger : trusted;
    const QString name = certName == "stranger" ? QString("localhost") : certName;
    if (!service.start(ca.serverCertificate(name), ca.serverKey(name), records, options)) {
        qWarning() << service.errorText();
        return false;
    }
    qputenv("VEXA_API_HOST_TEST", service.host().toUtf8());
    return true;
}

bool tst_submit::submit(const QString &env, const QString &file)
{
    displayResults window;
    // The check is for null, not empty: an omitted argument means the shared record, while an
    // empty path would be passed on as it is.
    const bool accepted = window.submitResults(env, file.isNull() ? resultFile : file);
    if (DisplayResultsAccess::env(window) != env)
        qWarning() << "environment word not kept";
    return accepted;
}

void tst_submit::answers_data()
{
    QTest::addColumn<QString>("certName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("replyError");
    QTest::addColumn<QString>("ignored"); // why an answer that came was passed over, if it was

    const QString huge = temp.filePath("huge.json");
    // 10 bytes of object and 204800 spaces make 204810 bytes, past the limit of 65536. Trailing
    // spaces are valid JSON and the code is 0, so only the size can be the reason for the refusal.
    testsupport::writeFile(huge, "{\"code\":0}" + QByteArray(200 * 1024, ' '));

    QTest::newRow("code 0") << "localhost" << QStringList() << true << "NoError"
                            << "";
    QTest::newRow("code 0 among other members")
        << "localhost" << QStringList { "--reply", R"({"msg":"ok","code":0,"data":{}})" } << true
        << "NoError"
        << "";
    QTest::newRow("HTTP error status, code 0 in the body")
        << "localhost" << QStringList { "--status", "500" } << true << "InternalServerError"
        << "";
    QTest::newRow("answer within the time limit")
        << "localhost" << QStringList { "--delay-ms", "300" } << true << "NoError"
        << "";
    // 0.0 equals 0 as a number, so a comparison by value would accept it. The expected refusal
    // makes the spelling count.
    QTest::newRow("code 0.0") << "localhost" << QStringList { "--reply", R"({"code":0.0})" }
                              << false << "NoError"
                              << "";
    QTest::newRow("code as the string 0")
        << "localhost" << QStringList { "--reply", R"({"code":"0"})" } << false << "NoError"
        << "";
    // A parser that keeps one value per key would see a plain code 0 here, so the repetition has
    // to be noticed separately.
    QTest::newRow("code twice, both 0")
        << "localhost" << QStringList { "--reply", R"({"code":0,"code":0})" } << false << "NoError"
        << "\"code\" given 2 times";
    QTest::newRow("code null") << "localhost" << QStringList { "--reply", R"({"code":null})" }
                               << false << "NoError"
                               << "";
    QTest::newRow("another code") << "localhost" << QStringList { "--reply", R"({"code":500})" }
                                  << false << "NoError"
                                  << "";
    QTest::newRow("no code") << "localhost" << QStringList { "--reply", R"({"msg":"ok"})" } << false
                             << "NoError"
                             << "";
    QTest::newRow("not JSON") << "localhost" << QStringList { "--reply", "<html>ok</html>" }
                              << false << "NoError"
                              << "";
    QTest::newRow("empty answer") << "localhost" << QStringList { "--reply", "" } << false
                                  << "NoError"
                                  << "";
    // Whether it is cut off on the way or read whole, past the limit it is no answer.
    QTest::newRow("huge answer") << "localhost" << QStringList { "--reply-file", huge } << false
                                 << ""
                                 << "larger than 65536 bytes";
    QTest::newRow("never answers")
        << "localhost" << QStringList { "--delay-ms", "-1" } << false << "OperationCanceledError"
        << "";
    // The reply is 14 bytes, an object of 10 and 4 spaces. Cut at 10, what arrives parses as code
    // 0, yet the body is not complete and must not count as acceptance.
    QTest::newRow("answer cut off after a whole object")
        << "localhost" << QStringList { "--reply", "{\"code\":0}    ", "--cut-body", "10" } << false
        << "OperationCanceledError"
        << "not complete within 1500 ms";
    QTest::newRow("certificate of an untrusted CA")
        << "stranger" << QStringList() << false << "SslHandshakeFailedError"
        << "";
    QTest::newRow("certificate for another host name")
        << "other" << QStringList() << false << "SslHandshakeFailedError"
        << "";
}

void tst_submit::answers()
{
    QFETCH(QString, certName);
    QFETCH(QStringList, options);
    QFETCH(bool, accepted);
    QFETCH(QString, replyError);
    QFETCH(QString, ignored);

    ServiceStandin service;
    QVERIFY(startService(service, certName, QString(), options));
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(submit("cn-Test"), accepted);
    QVERIFY2(clock.elapsed() < 10000, "the submission must end by its time limit");
    if (!replyError.isEmpty())
        QVERIFY2(log.lines().contains("reply error: " + replyError),
            qPrintable(log.lines().filter("reply error: ").join('\n')));
    QVERIFY(log.lines().contains(QString("url: https://%1%2").arg(service.host(), endpoint)));
    // Compared as a whole list, so a row with an empty column also fails if an answer was passed
    // over, and a reason logged twice fails as well.
    const QStringList ignoredLines = log.lines().filter("web response ignored: ");
    QCOMPARE(ignoredLines,
        ignored.isEmpty() ? QStringList() : QStringList { "web response ignored: " + ignored });
}

void tst_submit::errorStatusWithCodeZero_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");

    for (const int status : { 201, 400, 401, 403, 404, 407, 409, 418, 422, 500, 502, 503 })
        QTest::addRow("%d, code 0", status) << status << R"({"code":0})" << true;
    QTest::newRow("400, another code") << 400 << R"({"code":7})" << false;
    QTest::newRow("500, code 0.0") << 500 << R"({"code":0.0})" << false;
}

// The answer decides, whatever status it comes with: every status is logged by its number, and
// a whole answer whose "code" is 0 accepts the record, the same for every status.
void tst_submit::errorStatusWithCodeZero()
{
    QFETCH(int, status);
    QFETCH(QString, reply);
    QFETCH(bool, accepted);

    ServiceStandin service;
    QVERIFY(startService(service, "localhost", QString(),
        { "--status", QString::number(status), "--reply", reply }));
    LogCapture log;
    QCOMPARE(submit("test"), accepted);
    QVERIFY2(log.lines().contains("HTTP status: " + QString::number(status)),
        qPrintable(log.lines().join('\n')));
    QVERIFY(log.lines().contains("web response: " + reply));
    QVERIFY(log.lines().filter("web response ignored").isEmpty());
}

void tst_submit::recordArrivesByteForByte()
{
    ServiceStandin service;
    const QString records = temp.filePath("records-bytes");
    QVERIFY(startService(service, "localhost", records));
    LogCapture log;
    QVERIFY(submit("test"));

    QCOMPARE(testsupport::readFile(records + "/record-0001.json"), record);
    const QByteArray head = testsupport::readFile(records + "/record-0001.http");
    QVERIFY2(head.startsWith(QByteArray("POST ") + endpoint + " HTTP/1.1\r\n"), head.constData());
    QVERIFY2(head.toLower().contains("\r\ncontent-type: application/json\r\n"), head.constData());

    // The log line is the body without the line feed that ends every log line.
    QVERIFY(log.lines().contains("request content: " + QString::fromUtf8(record).chopped(1)));
    QVERIFY(log.lines().contains("web response: {\"code\":0}"));
    const QStringList schemes = log.lines().filter("Network Manager support shemes: ");
    QCOMPARE(schemes.size(), 1);
    QVERIFY(schemes.first().split(' ').last().split(',').contains("https"));
    // The submission tells its steps in the order it takes them.
    QVERIFY2(log.containsInOrder({ "request content: ", "Network Manager support shemes: ",
                 QString("url: https://%1%2").arg(service.host(), endpoint),
                 QSslSocket::sslLibraryBuildVersionString(), "reply error: NoError",
                 "web response: {\"code\":0}" }),
        qPrintable(log.lines().join('\n')));
}

void tst_submit::redirectToAnotherHttpsAddressIsFollowed()
{
    ServiceStandin final;
    const QString records = temp.filePath("records-final");
    QVERIFY(startService(final, "localhost", records, { "--reply", R"({"code":0,"by":"final"})" }));
    const QString target = QString("https://127.0.0.1:%1%2").arg(final.port()).arg(endpoint);
    ServiceStandin first;
    QVERIFY(startService(first, "localhost", QString(), { "--redirect", target }));

    LogCapture log;
    QVERIFY(submit("dev"));
    QVERIFY(log.lines().contains("web response: {\"code\":0,\"by\":\"final\"}"));
    QCOMPARE(testsupport::readFile(records + "/record-0001.json"), record);
}

void tst_submit::redirectToHttpIsRefused()
{
    ServiceStandin first;
    QVERIFY(startService(first, "localhost", QString(),
        { "--redirect", "http://127.0.0.1:9/fusion-api/benchmark/renderIndex" }));
    LogCapture log;
    QVERIFY(!submit("test"));
    // The name of the error matters: it shows that the step from https to http was refused, not
    // that a connection to port 9 failed.
    QVERIFY(log.lines().contains("reply error: InsecureRedirectError"));
}

void tst_submit::serviceDownIsRefused()
{
    ServiceStandin service;
    QVERIFY(startService(service, "localhost", QString()));
    service.stop(); // the port stays named in the host setting, with no one listening
    LogCapture log;
    QVERIFY(!submit("test"));
    QVERIFY(log.lines().contains("reply error: ConnectionRefusedError"));
    QVERIFY(log.lines().contains("web response: "));
}

void tst_submit::endlessHeadIsCutOff_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("proxy"); // the proxy's answer to CONNECT, else the service's answer
    QTest::newRow("a proxy answering CONNECT with one endless header line")
        << int(EndlessHead::OneEndlessLine) << true;
    QTest::newRow("a proxy answering CONNECT with header lines without end")
        << int(EndlessHead::EndlessLines) << true;
    QTest::newRow("a proxy answering CONNECT with an endless status line")
        << int(EndlessHead::EndlessStatusLine) << true;
    QTest::newRow("the service answering with one endless header line")
        << int(EndlessHead::OneEndlessLine) << false;
}

// A head that never ends is no answer: the submission gives up on it once the head has passed its
// limit, well before its time limit, and its memory does not grow with what the other side sends.
void tst_submit::endlessHeadIsCutOff()
{
    QFETCH(int, form);
    QFETCH(bool, proxy);
    ServiceStandin service;
    QVERIFY(startService(service, "localhost", QString()));
    EndlessHead endless { EndlessHead::Form(form),
        proxy ? QString() : trusted.serverCertificate("localhost"),
        proxy ? QString() : trusted.serverKey("localhost") };
    QVERIFY(endless.isListening());
    if (proxy)
        qputenv("https_proxy", QString("http://127.0.0.1:%1").arg(endless.serverPort()).toUtf8());
    else
        qputenv("VEXA_API_HOST_TEST", QString("localhost:%1").arg(endless.serverPort()).toUtf8());
    // A time limit far beyond the head's cut, so that a slow build (the sanitizers') still tells
    // the two apart.
    constexpr int timeLimitMs = 10000;
    qputenv("VEXA_SERVICE_TIMEOUT_MS", QByteArray::number(timeLimitMs));
    const auto restoreLimit = qScopeGuard([] { qputenv("VEXA_SERVICE_TIMEOUT_MS", "1500"); });
    const qint64 before = residentKib();
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    const bool accepted = submit("test");
    const qint64 elapsed = clock.elapsed();
    qunsetenv("https_proxy");
    QVERIFY(!accepted);
    QVERIFY2(endless.sent > 0, "the head was never sent");
    // Cut off by its size, not by the time limit.
    QVERIFY2(elapsed < timeLimitMs / 2,
        qPrintable(QString("%1 ms, %2 bytes sent").arg(elapsed).arg(endless.sent)));
    QVERIFY2(!log.lines().contains("reply error: NoError"), qPrintable(log.lines().join('\n')));
    QVERIFY2(log.lines().contains(proxy ? "reply error: ProxyConnectionClosedError"
                                        : "reply error: OperationCanceledError"),
        qPrintable(log.lines().filter("reply error").join('\n')));
    const qint64 grown = residentKib() - before;
    QVERIFY2(grown < 16 * 1024, qPrintable(QString("grew by %1 KiB").arg(grown)));
}

void tst_submit::systemProxyIsUsed()
{
    ServiceStandin service;
    QVERIFY(startService(service, "localhost", QString()));
    TunnelProxy proxy;
    QVERIFY(proxy.isListening());
    qputenv("https_proxy", QString("http://127.0.0.1:%1").arg(proxy.serverPort()).toUtf8());
    const bool accepted = submit("test");
    // Removed before the checks, because a failing QVERIFY returns at once and would leave later
    // tests pointed at a proxy that no longer exists.
    qunsetenv("https_proxy");
    QVERIFY(accepted);
    QCOMPARE(
        proxy.requests, QList<QByteArray> { "CONNECT " + service.host().toUtf8() + " HTTP/1.1" });
}

void tst_submit::redirectsAsQtFollowsThem_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keepsThePost");
    for (const int status : { 301, 302, 303, 305 })
        QTest::addRow("%d: GET without the record", status) << status << false;
    for (const int status : { 307, 308 })
        QTest::addRow("%d: the record posted again", status) << status << true;
}

// Qt's network access turns every redirect but 307 and 308 into a GET without a body, and the
// service relies on it; the final answer decides.
void tst_submit::redirectsAsQtFollowsThem()
{
    QFETCH(int, status);
    QFETCH(bool, keepsThePost);
    ScriptedService *self = nullptr;
    ScriptedService service(trusted.serverCertificate("localhost"), trusted.serverKey("localhost"),
        [&self, status](const ScriptedService::Request &, int index) -> QByteArray {
            if (index > 0)
                return answer200(R"({"code":0,"by":"next"})");
            return "HTTP/1.1 " + QByteArray::number(status)
                + " Moved\r\nLocation: https://localhost:" + QByteArray::number(self->serverPort())
                + "/next?n=1\r\nContent-Length: 10\r\n\r\n" + R"({"code":1})";
        });
    self = &service;
    qputenv("VEXA_API_HOST_TEST", QString("localhost:%1").arg(service.serverPort()).toUtf8());
    LogCapture log;
    QVERIFY(submit("test"));
    QVERIFY(log.lines().contains("web response: {\"code\":0,\"by\":\"next\"}"));
    QCOMPARE(service.requests.size(), 2);
    QCOMPARE(service.requests.at(0).body, record);
    const ScriptedService::Request &next = service.requests.at(1);
    QCOMPARE(next.target, QByteArray("/next?n=1"));
    QCOMPARE(next.method, QByteArray(keepsThePost ? "POST" : "GET"));
    QCOMPARE(next.body, keepsThePost ? record : QByteArray());
    const QByteArray head = next.head.toLower();
    QCOMPARE(head.contains("\r\ncontent-type: application/json\r\n"), keepsThePost);
    QCOMPARE(head.contains("\r\ncontent-length:"), keepsThePost);
}

// The service takes the record and sends the program on to the result page with 303: the page is
// read, not posted to, and the record is kept once.
void tst_submit::seeOtherToTheResultPageReadsIt()
{
    ScriptedService page(trusted.serverCertificate("localhost"), trusted.serverKey("localhost"),
        [](const ScriptedService::Request &request, int) {
            return request.method == "GET" ? answer200(R"({"code":0,"page":"result"})")
                                           : QByteArray("HTTP/1.1 405 Method Not Allowed\r\n"
                                                        "Content-Length: 0\r\n\r\n");
        });
    ServiceStandin service;
    const QString records = temp.filePath("records-see-other");
    QVERIFY(startService(service, "localhost", records,
        { "--redirect", QString("https://localhost:%1/result").arg(page.serverPort()),
            "--redirect-status", "303" }));
    LogCapture log;
    QVERIFY(submit("test"));
    QVERIFY2(log.lines().contains("reply error: NoError"), qPrintable(log.lines().join('\n')));
    QCOMPARE(page.requests.size(), 1);
    QCOMPARE(page.requests.at(0).method, QByteArray("GET"));
    QCOMPARE(page.requests.at(0).target, QByteArray("/result"));
    QCOMPARE(
        QDir(records).entryList({ "*.json" }, QDir::Files), QStringList { "record-0001.json" });
    QCOMPARE(testsupport::readFile(records + "/record-0001.json"), record);
}

// A service that redirects the post to itself for ever: 50 redirects are followed, the record
// posted 51 times in all, and the 51st answer, a redirect too, is no answer.
void tst_submit::redirectLoopEndsAfterFiftyRedirects()
{
    ScriptedService *self = nullptr;
    ScriptedService service(trusted.serverCertificate("localhost"), trusted.serverKey("localhost"),
        [&self](const ScriptedService::Request &, int) {
            return "HTTP/1.1 307 Temporary Redirect\r\nLocation: https://localhost:"
                + QByteArray::number(self->serverPort())
                + "/fusion-api/benchmark/renderIndex\r\nContent-Length: 10\r\n\r\n{\"code\":0}";
        });
    self = &service;
    qputenv("VEXA_API_HOST_TEST", QString("localhost:%1").arg(service.serverPort()).toUtf8());
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "20000");
    const auto restoreLimit = qScopeGuard([] { qputenv("VEXA_SERVICE_TIMEOUT_MS", "1500"); });
    LogCapture log;
    QVERIFY(!submit("test"));
    QVERIFY2(log.lines().contains("reply error: TooManyRedirectsError"),
        qPrintable(log.lines().filter("reply error").join('\n')));
    QVERIFY(log.lines().contains("web response: "));
    QCOMPARE(log.lines().filter("redirected to ").size(), 50);
    QCOMPARE(service.requests.size(), 51);
    for (const ScriptedService::Request &request : service.requests)
        QVERIFY(request.method == "POST" && request.body == record);
}

// 80 KiB of 1-byte chunks, each in a TLS record of its own: read as they come, they cost about as
// much as an answer with a length, well within the time limit.
void tst_submit::oneByteChunksAreReadAsTheyCome()
{
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray body = "{\"code\":0}" + QByteArray(13000, ' ');
    for (const char c : body)
        chunked += QByteArray("1\r\n") + c + "\r\n";
    chunked += "0\r\n\r\n";
    ScriptedService service(trusted.serverCertificate("localhost"), trusted.serverKey("localhost"),
        [chunked](const ScriptedService::Request &, int) { return chunked; });
    service.pieceBytes = 6;
    qputenv("VEXA_API_HOST_TEST", QString("localhost:%1").arg(service.serverPort()).toUtf8());
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "8000");
    const auto restoreLimit = qScopeGuard([] { qputenv("VEXA_SERVICE_TIMEOUT_MS", "1500"); });
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(submit("test"), qPrintable(log.lines().filter("reply error").join('\n')));
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QVERIFY(log.lines().contains("web response: " + QString::fromLatin1(body)));
}

void tst_submit::bodyWithoutLengthNeedsAnnouncedClose_data()
{
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("closed with TLS close_notify: whole") << true << true;
    QTest::newRow("the connection cut: not whole") << false << false;
}

// A body without a length ends only where the service said it ends: a TCP close without TLS
// close_notify may be anyone's, and cuts the answer short.
void tst_submit::bodyWithoutLengthNeedsAnnouncedClose()
{
    QFETCH(bool, announced);
    QFETCH(bool, accepted);
    ScriptedService service(trusted.serverCertificate("localhost"), trusted.serverKey("localhost"),
        [](const ScriptedService::Request &, int) {
            return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
                              "{\"code\":0}");
        });
    service.announceClose = announced;
    qputenv("VEXA_API_HOST_TEST", QString("localhost:%1").arg(service.serverPort()).toUtf8());
    LogCapture log;
    QCOMPARE(submit("test"), accepted);
    QVERIFY(log.lines().contains("web response: {\"code\":0}"));
    QCOMPARE(log.lines().filter("web response ignored: ").value(0),
        announced ? QString()
                  : QString("web response ignored: cut short: the connection closed without TLS "
                            "close_notify"));
}

void tst_submit::ipv6HostInBrackets_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::newRow("straight to the service") << false;
    QTest::newRow("through a proxy") << true;
}

void tst_submit::ipv6HostInBrackets()
{
    QFETCH(bool, proxy);
    ScriptedService service(
        trusted.serverCertificate("ipv6"), trusted.serverKey("ipv6"),
        [](const ScriptedService::Request &, int) { return answer200("{\"code\":0}"); },
        QHostAddress::LocalHostIPv6);
    QVERIFY(service.isListening());
    const QByteArray host = "[::1]:" + QByteArray::number(service.serverPort());
    qputenv("VEXA_API_HOST_TEST", host);
    TunnelProxy tunnel;
    if (proxy)
        qputenv("https_proxy", QString("http://127.0.0.1:%1").arg(tunnel.serverPort()).toUtf8());
    const bool accepted = submit("test");
    qunsetenv("https_proxy");
    QVERIFY(accepted);
    QCOMPARE(service.requests.size(), 1);
    QVERIFY2(service.requests.at(0).head.contains("\r\nHost: " + host + "\r\n"),
        service.requests.at(0).head.constData());
    QCOMPARE(tunnel.requests,
        proxy ? QList<QByteArray> { "CONNECT " + host + " HTTP/1.1" } : QList<QByteArray>());
}

// The proxy's user name and password, percent-encoded in its address, go to it as Basic
// credentials, and never into the log.
void tst_submit::proxyCredentialsGoAsBasic()
{
    ServiceStandin service;
    QVERIFY(startService(service, "localhost", QString()));
    TunnelProxy proxy;
    qputenv("https_proxy",
        QString("http://vexa%20user:p%40ss%3Aword@127.0.0.1:%1").arg(proxy.serverPort()).toUtf8());
    LogCapture log;
    const bool accepted = submit("test");
    qunsetenv("https_proxy");
    QVERIFY(accepted);
    QCOMPARE(proxy.heads.size(), 1);
    const QByteArray credentials = QByteArray("vexa user:p@ss:word").toBase64();
    QVERIFY2(proxy.heads.first().contains("\r\nProxy-Authorization: Basic " + credentials + "\r\n"),
        proxy.heads.first().constData());
    QVERIFY(
        log.lines().contains(QString("through the proxy 127.0.0.1:%1").arg(proxy.serverPort())));
    const QString all = log.lines().join('\n');
    for (const char *secret :
        { "p@ss", "p%40ss", "word", "vexa user", "vexa%20user", credentials.constData() })
        QVERIFY2(!all.contains(QLatin1String(secret)), secret);
}

void tst_submit::noProxyReachesTheServiceDirectly_data()
{
    QTest::addColumn<QByteArray>("proxyVariable");
    QTest::addColumn<QByteArray>("noProxyVariable");
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("the host itself")
        << QByteArray("https_proxy") << QByteArray("no_proxy") << QByteArray("localhost") << false;
    QTest::newRow("NO_PROXY in capitals, a list, a leading dot")
        << QByteArray("https_proxy") << QByteArray("NO_PROXY")
        << QByteArray("other.example, .LOCALHOST") << false;
    QTest::newRow("everything") << QByteArray("https_proxy") << QByteArray("no_proxy")
                                << QByteArray("*") << false;
    QTest::newRow("another host") << QByteArray("https_proxy") << QByteArray("no_proxy")
                                  << QByteArray("other.example,host") << true;
    QTest::newRow("HTTPS_PROXY in capitals") << QByteArray("HTTPS_PROXY") << QByteArray("no_proxy")
                                             << QByteArray("other.example") << true;
    QTest::newRow("an entry with a port, which curl never matches")
        << QByteArray("https_proxy") << QByteArray("no_proxy") << QByteArray("localhost:1") << true;
}

void tst_submit::noProxyReachesTheServiceDirectly()
{
    QFETCH(QByteArray, proxyVariable);
    QFETCH(QByteArray, noProxyVariable);
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, throughProxy);
    ServiceStandin service;
    QVERIFY(startService(service, "localhost", QString()));
    TunnelProxy proxy;
    qputenv(
        proxyVariable.constData(), QString("http://127.0.0.1:%1").arg(proxy.serverPort()).toUtf8());
    qputenv(noProxyVariable.constData(), noProxy);
    const bool accepted = submit("test");
    qunsetenv(proxyVariable.constData());
    qunsetenv(noProxyVariable.constData());
    QVERIFY(accepted);
    QCOMPARE(proxy.requests.size(), throughProxy ? 1 : 0);
}

void tst_submit::wordWithoutEnvironmentSendsNothing()
{
    ServiceStandin service;
    const QString records = temp.filePath("records-none");
    QVERIFY(startService(service, "localhost", records));
    LogCapture log;
    QVERIFY(!submit("production"));
    QVERIFY(log.lines().contains("url: "));
    QVERIFY(QDir(records).entryList(QDir::Files).isEmpty());
}

void tst_submit::missingResultFileSendsEmptyBody()
{
    ServiceStandin service;
    const QString records = temp.filePath("records-empty");
    QVERIFY(startService(service, "localhost", records));
    LogCapture log;
    // A file that cannot be found does not stop the request: it goes out with an empty body, and
    // the submission must end as not accepted.
    QVERIFY(!submit("test", temp.filePath("no-such-file.json")));
    QVERIFY(log.lines().contains("request content: "));
    QCOMPARE(testsupport::readFile(records + "/record-0001.json"), QByteArray());
}

// A program folder without its network module: the submission fails and says why.
void tst_submit::missingNetworkModuleSendsNothing()
{
    ServiceStandin service;
    const QString records = temp.filePath("records-nomodule");
    QVERIFY(startService(service, "localhost", records));
    const QStringList paths = QCoreApplication::libraryPaths();
    // With only the temporary folder to search, the module is not found. The old paths are put
    // back before the first check, since a failing check returns early and would leave them
    // changed.
    QCoreApplication::setLibraryPaths({ temp.path() });
    LogCapture log;
    const bool accepted = submit("test");
    QCoreApplication::setLibraryPaths(paths);
    QVERIFY(!accepted);
    QVERIFY2(
        log.containsInOrder({ "request content: ", "The network module could not be loaded: " }),
        qPrintable(log.lines().join('\n')));
    // The module is needed before the address is logged, whereas the record has already been read
    // and logged by then.
    QVERIFY(log.lines().filter("url: ").isEmpty());
    QVERIFY(QDir(records).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(tst_submit)
#include "tst_submit.moc"
