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

const char *const endpoint = "/fusion-api/benchmark/renderIndex";

// An HTTP proxy that tunnels CONNECT requests, in this process: it runs while the submission
// waits in its event loop.
class TunnelProxy : public QTcpServer
{
public:
    QList<QByteArray> requests;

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
            const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
            requests.append(line);
            const QList<QByteArray> words = line.split(' ');
            const QList<QByteArray> target = words.value(1).split(':');
            disconnect(client, &QTcpSocket::readyRead, nullptr, nullptr);
            auto *upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::connected, client,
                [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
            connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
            connect(client, &QTcpSocket::readyRead, upstream,
                [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(QHostAddress::LocalHost, target.value(1).toUShort());
        });
    }
};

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
    QVERIFY2(stranger.create(temp.filePath("stranger")), qPrintable(stranger.lastError()));
    QVERIFY2(stranger.issue("localhost", "DNS:localhost,IP:127.0.0.1"),
        qPrintable(stranger.lastError()));
    resultFile = temp.filePath("install/VexaBenchmarkResults.json");
    QVERIFY(testsupport::writeFile(resultFile, record));

    // Loopback only: no proxy of the machine may stand between the test and the stand-in.
    for (const char *proxy :
        { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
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
    QTest::newRow("code 0.0") << "localhost" << QStringList { "--reply", R"({"code":0.0})" }
                              << false << "NoError"
                              << "";
    QTest::newRow("code as the string 0")
        << "localhost" << QStringList { "--reply", R"({"code":"0"})" } << false << "NoError"
        << "";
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
    qunsetenv("https_proxy");
    QVERIFY(accepted);
    QCOMPARE(
        proxy.requests, QList<QByteArray> { "CONNECT " + service.host().toUtf8() + " HTTP/1.1" });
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
    QCoreApplication::setLibraryPaths({ temp.path() });
    LogCapture log;
    const bool accepted = submit("test");
    QCoreApplication::setLibraryPaths(paths);
    QVERIFY(!accepted);
    QVERIFY2(
        log.containsInOrder({ "request content: ", "The network module could not be loaded: " }),
        qPrintable(log.lines().join('\n')));
    QVERIFY(log.lines().filter("url: ").isEmpty());
    QVERIFY(QDir(records).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(tst_submit)
#include "tst_submit.moc"
