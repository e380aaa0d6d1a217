// The service stand-in's record keeping: numbers go on across restarts and no record it or anyone
// else kept is ever overwritten.
#include "servicestandin.h"
#include "testca.h"
#include "testsupport.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

class tst_servicestandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numberingGoesOnAfterFilesThere_data();
    void numberingGoesOnAfterFilesThere();
    void restartKeepsEarlierRecords();
    void twoStandinsOnOneFolderKeepEachOthersRecords();

private:
    bool start(ServiceStandin &service, const QString &records);
    // Posts body as a record; true when the stand-in answered 200.
    bool post(const ServiceStandin &service, const QByteArray &body);

    QTemporaryDir temp;
    TestCa ca;
    QNetworkAccessManager network;
};

void tst_servicestandin::initTestCase()
{
    QVERIFY(temp.isValid());
    QVERIFY2(ca.create(temp.filePath("ca")), qPrintable(ca.lastError()));
    QVERIFY2(ca.issue("localhost", "DNS:localhost,IP:127.0.0.1"), qPrintable(ca.lastError()));
    network.setProxy(QNetworkProxy::NoProxy);
}

bool tst_servicestandin::start(ServiceStandin &service, const QString &records)
{
    if (service.start(ca.serverCertificate("localhost"), ca.serverKey("localhost"), records))
        return true;
    // Callers only see false through QVERIFY, so the reason has to be logged here.
    qWarning() << service.errorText();
    return false;
}

bool tst_servicestandin::post(const ServiceStandin &service, const QByteArray &body)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("https://%1/fusion-api/benchmark/renderIndex").arg(service.host())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The test authority is trusted for this request alone; without it the handshake fails, as no
    // system store knows the authority.
    tls.setCaCertificates(QSslCertificate::fromPath(ca.certificate()));
    request.setSslConfiguration(tls);
    // Shorter than the 15 second wait below, so a stalled transfer normally ends with an error
    // that can be logged instead of leaving the reply unfinished.
    request.setTransferTimeout(10000);
    QNetworkReply *reply = network.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // wait() looks for a new signal, so one already recorded by the spy has to be checked first or
    // the call would sit out its full time.
    const bool done = finished.count() > 0 || finished.wait(15000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        qWarning() << reply->errorString();
    reply->deleteLater();
    return done && status == 200;
}

void tst_servicestandin::numberingGoesOnAfterFilesThere_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty folder") << QStringList() << "record-0001";
    QTest::newRow("two records of an earlier run") << QStringList { "record-0001.json",
        "record-0001.http", "record-0002.json", "record-0002.http" }
                                                   << "record-0003";
    // Two files are present but the highest number is 9, so the next is 10; counting files would
    // give 3.
    QTest::newRow("after the highest, not after the count")
        << QStringList { "record-0001.json", "record-0009.json" } << "record-0010";
    // A lone .http file claims its number too, so 4 is taken and 5 comes next.
    QTest::newRow("a request head without its record")
        << QStringList { "record-0004.http" } << "record-0005";
    // Four digits are a minimum width: 9999 is followed by 10000, neither cut nor wrapped.
    QTest::newRow("past four digits") << QStringList { "record-9999.json" } << "record-10000";
    // The whole name has to match: a suffix after .json, a prefix before record or letters for
    // digits leave the numbering at 1.
    QTest::newRow("other names are not records") << QStringList { "notes.txt", "record-abc.json",
        "record-0003.json.part", "old-record-0007.json" }
                                                 << "record-0001";
}

void tst_servicestandin::numberingGoesOnAfterFilesThere()
{
    QFETCH(QStringList, present);
    QFETCH(QString, next);
    const QString records
        = temp.filePath(QStringLiteral("numbering-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(records));
    // Each file holds its own name, so an overwritten or swapped file shows up in the comparison
    // at the end.
    for (const QString &name : present)
        QVERIFY(testsupport::writeFile(records + '/' + name, "kept: " + name.toUtf8()));

    ServiceStandin service;
    QVERIFY(start(service, records));
    QVERIFY(post(service, R"({"run":"new"})"));
    QCOMPARE(testsupport::readFile(records + '/' + next + ".json"), QByteArray(R"({"run":"new"})"));
    QVERIFY(testsupport::readFile(records + '/' + next + ".http").startsWith("POST "));
    for (const QString &name : present)
        QCOMPARE(testsupport::readFile(records + '/' + name), "kept: " + name.toUtf8());
    // One post adds exactly two files, the body and the head: four files beforehand make six.
    QCOMPARE(QDir(records).entryList(QDir::Files).size(), present.size() + 2);
}

void tst_servicestandin::restartKeepsEarlierRecords()
{
    const QString records = temp.filePath("restart");
    ServiceStandin service;
    QVERIFY(start(service, records));
    QVERIFY(post(service, R"({"run":1})"));
    QVERIFY(post(service, R"({"run":2})"));
    // The same object is stopped and started again on the folder, and the third body must land in
    // number 3.
    service.stop();
    QVERIFY(start(service, records));
    QVERIFY(post(service, R"({"run":3})"));

    QCOMPARE(testsupport::readFile(records + "/record-0001.json"), QByteArray(R"({"run":1})"));
    QCOMPARE(testsupport::readFile(records + "/record-0002.json"), QByteArray(R"({"run":2})"));
    QCOMPARE(testsupport::readFile(records + "/record-0003.json"), QByteArray(R"({"run":3})"));
}

void tst_servicestandin::twoStandinsOnOneFolderKeepEachOthersRecords()
{
    // Both start on an empty folder, so both would name their first record record-0001.
    const QString records = temp.filePath("shared");
    ServiceStandin first;
    ServiceStandin second;
    QVERIFY(start(first, records));
    QVERIFY(start(second, records));
    QVERIFY(post(first, R"({"by":"first"})"));
    QVERIFY(post(second, R"({"by":"second"})"));
    QVERIFY(post(first, R"({"by":"first again"})"));

    QCOMPARE(testsupport::readFile(records + "/record-0001.json"), QByteArray(R"({"by":"first"})"));
    QCOMPARE(
        testsupport::readFile(records + "/record-0002.json"), QByteArray(R"({"by":"second"})"));
    QCOMPARE(testsupport::readFile(records + "/record-0003.json"),
        QByteArray(R"({"by":"first again"})"));
    // Three posts with a body and a head each make six files.
    QCOMPARE(QDir(records).entryList(QDir::Files).size(), 6);
}

QTEST_GUILESS_MAIN(tst_servicestandin)
#include "tst_servicestandin.moc"
