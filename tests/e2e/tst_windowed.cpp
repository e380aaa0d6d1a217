// A windowed run end to end in this process: the benchmark window's run procedure on a sandbox
// made by make-sandbox, the renderer stand-in at its fast setting, the result record posted to
// the service stand-in over real TLS, and the results window in its two states.
#include "displayresultsaccess.h"
#include "logcapture.h"
#include "renderersandbox.h"
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "run/rendertest.h"
#include "servicestandin.h"
#include "testca.h"
#include "testsupport.h"
#include "ui_displayresults.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_windowed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptedRunShowsTheThanks();
    void serviceDownThenSubmitAgain();

private:
    bool makeSandbox(QString *error);
    bool startService(const QStringList &options = {});
    QByteArray resultFile();
    QByteArray lastRecord() const;
    // The lines of the history of runs, each an object.
    QList<QJsonObject> history() const;

    QTemporaryDir temp;
    TestCa ca;
    ServiceStandin service;
    QString records;
    int runs = 0;
    QScopedPointer<RenderTest> benchmark;
};

// Copies the program files, has the script build the installation, then takes the script's
// settings into this process. On failure it returns false with the reason in *error, and what was
// done so far stays in place.
bool tst_windowed::makeSandbox(QString *error)
{
    // The program folder as it ships: the extractor pair and the scene archive.
    const QString program = temp.filePath("program");
    QDir().mkpath(program);
    for (const char *name : { "7z", "7z.so", "BenchmarkScene.7z" }) {
        if (!QFile::copy(QString(VEXA_PROGRAM_DIR "/") + name, program + '/' + name)) {
            *error = QString("cannot copy %1 from the program folder").arg(name);
            return false;
        }
    }
    QProcess maker;
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start("bash",
        { VEXA_SOURCE_DIR "/scripts/make-sandbox", temp.filePath("install"), "--fast", "--env",
            "test", "--build", QFileInfo(VEXA_STANDIN_DIR).absolutePath() });
    if (!maker.waitForFinished(120000) || maker.exitCode() != 0) {
        *error = "make-sandbox failed: " + QString::fromUtf8(maker.readAll());
        return false;
    }
    QProcess shell;
    // set -a exports whatever env.sh assigns, so that env lists it; the output of env.sh itself is
    // thrown away to keep it out of the list. The word "bash" fills $0, which makes the path $1.
    shell.start("bash",
        { "-c", "set -a; . \"$1\" >/dev/null; env -0", "bash", temp.filePath("install/env.sh") });
    if (!shell.waitForFinished(10000) || shell.exitCode() != 0) {
        *error = "env.sh could not be read";
        return false;
    }
    // Entries end in a zero byte, so values may contain line breaks. The empty piece after the
    // last one has no '=' and is skipped.
    for (const QByteArray &entry : shell.readAllStandardOutput().split('\0')) {
        const int equals = entry.indexOf('=');
        // Splits at the first '=' only: "VEXA_A=x=y" gives the name "VEXA_A" and the value "x=y".
        // Variables without the prefix are left alone, so the shell's own cannot replace those of
        // this process.
        if (equals > 0 && entry.startsWith("VEXA_"))
            qputenv(entry.left(equals).constData(), entry.mid(equals + 1));
    }
    return true;
}

bool tst_windowed::startService(const QStringList &options)
{
    records = temp.filePath(QString("records-%1").arg(++runs));
    if (!service.start(
            ca.serverCertificate("localhost"), ca.serverKey("localhost"), records, options))
        return false;
    qputenv("VEXA_API_HOST_TEST", service.host().toUtf8());
    return true;
}

void tst_windowed::initTestCase()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    testsupport::findProgramModules();
    QVERIFY(temp.isValid());
    QString error;
    QVERIFY2(makeSandbox(&error), qPrintable(error));
    QVERIFY2(ca.create(temp.filePath("ca")), qPrintable(ca.lastError()));
    QVERIFY2(ca.issue("localhost", "DNS:localhost,IP:127.0.0.1"), qPrintable(ca.lastError()));
    for (const char *proxy :
        { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(proxy);
    qputenv("VEXA_SERVICE_CA_FILE", ca.certificate().toUtf8());
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "5000");
    qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());

    testsupport::useProgramFonts();
    benchmark.reset(new RenderTest);
    RenderTestAccess::appDir(benchmark.get()) = temp.filePath("program") + '/';
    benchmark->show();
    QVERIFY(QTest::qWaitForWindowExposed(benchmark.get()));
}

QByteArray tst_windowed::resultFile()
{
    return testsupport::readFile(
        RenderTestAccess::installPath(benchmark.get()) + "/VexaBenchmarkResults.json");
}

QByteArray tst_windowed::lastRecord() const
{
    // The names carry a zero-padded number, as in record-0001.json, so the last by name is the
    // newest.
    const QStringList kept = QDir(records).entryList({ "record-*.json" }, QDir::Files, QDir::Name);
    return kept.isEmpty() ? QByteArray() : testsupport::readFile(records + '/' + kept.last());
}

QList<QJsonObject> tst_windowed::history() const
{
    QList<QJsonObject> lines;
    const QByteArray text
        = testsupport::readFile(temp.filePath("data/VexaBenchmark/history.jsonl"));
    for (const QByteArray &line : text.split('\n')) {
        // Skips the empty piece after a final line feed. A line that is not a JSON object becomes
        // an empty object and still counts in the size.
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

void tst_windowed::acceptedRunShowsTheThanks()
{
    QVERIFY2(startService(), qPrintable(service.errorText()));
    const RenderTestAccess::Form main = RenderTestAccess::form(benchmark.get());
    // The window's state once the launcher runs, taken as soon as it is seen.
    QStringList whileRendering;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (whileRendering.isEmpty()
            && !testsupport::processesBelow(temp.path(), QStringLiteral("vexa_launcher")).isEmpty())
            whileRendering = QStringList { main.Title->text(), main.Content->text(),
                QString::number(main.startBtn->isVisible()),
                QString::number(main.progressBar->isVisible()) };
    });
    watch.start(20);
    LogCapture log;
    QVERIFY(benchmark->renderTestprocedure());
    watch.stop();
    QCOMPARE(whileRendering,
        (QStringList { "Testing...", "Do not interrupt the rendering process", "0", "1" }));

    QCOMPARE(main.Title->text(), QString("Render Finished"));
    QCOMPARE(main.Content->text(), QString("Rendering result uploaded successfully"));
    QCOMPARE(main.startBtn->text(), QString("Test Again"));
    QVERIFY(!main.progressBar->isVisible());

    displayResults *results = RenderTestAccess::resultsWindow(benchmark.get());
    QVERIFY(results && results->isVisible());
    QVERIFY(results->isWindow());
    Ui::displayResults *ui = DisplayResultsAccess::ui(*results);
    QCOMPARE(ui->viewResultBtn->text(), QString("View Details"));
    QCOMPARE(ui->ThankYou->text(), QString("Thank you! Your submission has been received"));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d$").match(ui->totalTime->text()).hasMatch());

    const QByteArray sent = resultFile();
    QVERIFY(sent.startsWith("{\n    \"averageFPS\": "));
    QCOMPARE(lastRecord(), sent);
    // A successful run tells each step of its end, in order; the record's line is the record
    // without the line feed that ends every log line.
    QVERIFY2(log.containsInOrder({ "Render Success, collecting results...",
                 "Render Results: ", "Generating final results...", "render quality: 256",
                 "outputFullPath: " + RenderTestAccess::installPath(benchmark.get())
                     + "/VexaBenchmarkResults.json",
                 "Overall Results: " + QString::fromUtf8(sent).chopped(1), "Uploading json file...",
                 "request content: ", "web response: ", "Displaying results..." }),
        qPrintable(log.lines().join('\n').right(3000)));
    QVERIFY(QTest::qWaitForWindowExposed(results));
    testsupport::screenshot(*results, "windowed-submitted");

    // The run is in the history with the record's milliseconds.
    const QJsonObject record = QJsonDocument::fromJson(sent).object();
    const QList<QJsonObject> lines = history();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().value("mode").toString(), QString("windowed"));
    QCOMPARE(lines.first().value("picTime").toInt(), record.value("picTime").toString().toInt());
    QCOMPARE(lines.first().value("totalTime").toInt(),
        record.value("picTime").toString().toInt() + record.value("videoTime").toString().toInt());
    QCOMPARE(lines.first().value("averageFPS"), record.value("averageFPS"));

    // What arrived is the run's own record, key for key: the renderer's case and the run as the
    // history keeps it.
    const QJsonObject report = QJsonDocument::fromJson(
        testsupport::readFile(
            RenderTestAccess::installPath(benchmark.get()) + "/render_queue_report.txt"))
                                   .object();
    QVERIFY(!report.value("cid").toString().isEmpty());
    const QJsonObject run = lines.first();
    const QJsonObject machine = run.value("machine").toObject();
    QJsonObject own { { "averageFPS", run.value("averageFPS") }, { "cid", report.value("cid") },
        { "installerVersion", run.value("rendererVersion") },
        { "picTime", QString::number(run.value("picTime").toInt()) },
        { "renderQuality", run.value("renderQuality") },
        { "videoTime", QString::number(run.value("videoTime").toInt()) } };
    for (const char *key :
        { "cpu", "gpu", "gpuDriverBrand", "gpuDriverVersion", "memory", "osVersion", "screen" })
        own.insert(key, machine.value(key));
    const QJsonObject uploaded = QJsonDocument::fromJson(lastRecord()).object();
    QCOMPARE(uploaded.keys(), own.keys());
    for (const QString &key : own.keys())
        QVERIFY2(uploaded.value(key) == own.value(key),
            qPrintable("uploaded "
                + QJsonDocument(QJsonObject { { key, uploaded.value(key) } })
                      .toJson(QJsonDocument::Compact)
                + ", the run's own "
                + QJsonDocument(QJsonObject { { key, own.value(key) } })
                      .toJson(QJsonDocument::Compact)));
}

void tst_windowed::serviceDownThenSubmitAgain()
{
    service.stop();
    // The last run's results go away when the next run starts, until its own submission.
    displayResults *results = RenderTestAccess::resultsWindow(benchmark.get());
    QVERIFY(results->isVisible());
    // Seen from the window's own event loop while the run goes on, from its first pause, in the
    // installation check.
    QList<bool> shownDuringTheRun;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(
        &watch, &QTimer::timeout, [&] { shownDuringTheRun.append(results->isVisible()); });
    watch.start();
    QVERIFY(benchmark->renderTestprocedure());
    watch.stop();
    QVERIFY(!shownDuringTheRun.isEmpty());
    QVERIFY(!shownDuringTheRun.first());

    const RenderTestAccess::Form main = RenderTestAccess::form(benchmark.get());
    QCOMPARE(main.Title->text(), QString("Submission Failed"));
    QCOMPARE(main.Content->text(),
        QString("The network is unstable. Please check the network settings"));
    QCOMPARE(main.startBtn->text(), QString("Test Again"));
    QVERIFY(results->isVisible());
    Ui::displayResults *ui = DisplayResultsAccess::ui(*results);
    QCOMPARE(ui->viewResultBtn->text(), QString("Submit Again"));
    QVERIFY(QTest::qWaitForWindowExposed(results));
    testsupport::screenshot(*results, "windowed-failed");
    // A render that completed is in the history, whether or not the service took it.
    QCOMPARE(history().size(), 2);

    // The service is back, on a port of its own and slow to answer: the second submission sends
    // the same file, and no new run can be started while it is under way.
    QVERIFY2(startService({ "--delay-ms", "1500" }), qPrintable(service.errorText()));
    const QByteArray sent = resultFile();
    bool testAgainOffered = true;
    QTimer::singleShot(500, main.startBtn,
        [&] { testAgainOffered = main.startBtn->isVisible() && main.startBtn->isEnabled(); });
    QTest::mouseClick(ui->viewResultBtn, Qt::LeftButton);
    QVERIFY2(!testAgainOffered, "Test Again offered while the record was sent again");
    QVERIFY(main.startBtn->isVisible());
    QVERIFY(results->isVisible());
    QCOMPARE(ui->viewResultBtn->text(), QString("View Details"));
    QCOMPARE(main.Title->text(), QString("Render Finished"));
    QCOMPARE(lastRecord(), sent);
    // Sending again renders nothing new.
    QCOMPARE(history().size(), 2);
}

QTEST_MAIN(tst_windowed)
#include "tst_windowed.moc"
