// --json end to end: the built program run headless on a renderer sandbox (the renderer stand-in
// at its fast setting, real 7-Zip), its standard output taken by a JSON reader and held against
// the files the run wrote, the renderer's report and the history.
#include "renderersandbox.h"
#include "results/durationtext.h"
#include "testsupport.h"

#include <QtTest>

namespace {

constexpr int runLimitMs = 240000;
// What --json adds to the fields of the headless result file.
const QStringList addedKeys { "conditions", "picTimeMs", "resultFile", "totalTimeMs",
    "videoTimeMs" };
const QStringList fileKeys { "averageFPS", "cpu", "gpu", "gpuDriverBrand", "gpuDriverVersion",
    "installerVersion", "memory", "osVersion", "picTime", "renderQuality", "screen", "totalTime",
    "videoTime" };

QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({ pattern }, QDir::Files, QDir::Name);
}

QJsonObject jsonFile(const QString &path)
{
    return QJsonDocument::fromJson(testsupport::readFile(path)).object();
}

QList<QJsonObject> historyLines(const RendererSandbox &sandbox)
{
    QList<QJsonObject> lines;
    const QByteArray text
        = testsupport::readFile(sandbox.root() + "/data/VexaBenchmark/history.jsonl");
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// The renderer's own figures for the last render, as its report has them.
struct ReportFigures
{
    double fps = -1;
    int picTime = -1;
    int videoTime = -1;
};

ReportFigures reportFigures(const RendererSandbox &sandbox)
{
    const QJsonObject report = jsonFile(sandbox.installPath() + "/render_queue_report.txt");
    ReportFigures figures;
    figures.fps = report.value("fps").toDouble();
    for (const QJsonValue &item : report.value("items").toArray()) {
        const QString name = item["name"].toString();
        if (name.contains(".png"))
            figures.picTime = int(item["time"].toDouble());
        else if (name.contains(".mp4"))
            figures.videoTime = int(item["time"].toDouble());
    }
    return figures;
}

} // namespace

class tst_jsonoutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneRun_data();
    void oneRun();
    void twoRendersAndTheirSummary();
    void renderFailingPartWay();
    void singleRenderFailing();
    void lostOutput_data();
    void lostOutput();

private:
    bool makeSandbox(QTemporaryDir &root, RendererSandbox &sandbox);
    // Standard output as one JSON object and nothing else.
    static bool readObject(const QByteArray &out, QJsonObject *object);
};

void tst_jsonoutput::initTestCase()
{
    QVERIFY2(
        QFileInfo(VEXA_PROGRAM_DIR "/VexaBenchmark").isExecutable(), "the program is not built");
}

bool tst_jsonoutput::makeSandbox(QTemporaryDir &root, RendererSandbox &sandbox)
{
    QString error;
    if (!root.isValid() || !sandbox.make(root.path(), RendererSandbox::Options(), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return QDir().mkpath(sandbox.root() + "/out");
}

bool tst_jsonoutput::readObject(const QByteArray &out, QJsonObject *object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("not one JSON object (%s) on standard output:\n%s",
            qPrintable(error.errorString()), out.constData());
        return false;
    }
    *object = document.object();
    return true;
}

void tst_jsonoutput::oneRun_data()
{
    QTest::addColumn<bool>("withFolder"); // an output folder, and so a result file

    QTest::newRow("output folder") << true;
    QTest::newRow("no output folder") << false;
}

void tst_jsonoutput::oneRun()
{
    QFETCH(bool, withFolder);
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    const QString out = sandbox.root() + "/out";
    QStringList arguments { "--silence", "--json" };
    if (withFolder)
        arguments << "--outputPath=" + out;

    const ProgramRun run = sandbox.run(arguments, runLimitMs);

    QVERIFY2(run.endedWith(0), run.story().constData());
    QJsonObject result;
    QVERIFY(readObject(run.out, &result));
    // The console's lines are all there, on the error stream among the log's.
    for (const char *line : { "Vexa Benchmark running...\n\n",
             "Vexa Benchmark Test Results:\naverageFPS: ", "\ninstallerVersion: 2.9.0.0000\n\n",
             "\nRun conditions: " })
        QVERIFY2(run.err.contains(line), run.err.constData());
    QCOMPARE(sorted(result.keys()), sorted(fileKeys + addedKeys));

    const QStringList files = filesIn(out, "VexaBenchmark_Result_*.txt");
    QCOMPARE(files.size(), withFolder ? 1 : 0);
    if (withFolder) {
        const QString file = out + '/' + files.first();
        QCOMPARE(result.value("resultFile").toString(), file);
        const QJsonObject record = jsonFile(file);
        QCOMPARE(sorted(record.keys()), fileKeys);
        for (const QString &key : fileKeys)
            QCOMPARE(result.value(key), record.value(key));
    } else {
        QVERIFY(result.value("resultFile").isNull());
    }

    // The precise figures are the renderer's, and the rounded ones are made from them.
    const ReportFigures report = reportFigures(sandbox);
    QVERIFY2(report.picTime >= 0 && report.videoTime >= 0, "the report lacks an image or a video");
    QCOMPARE(result.value("averageFPS").toDouble(), report.fps);
    QCOMPARE(result.value("picTimeMs").toInt(), report.picTime);
    QCOMPARE(result.value("videoTimeMs").toInt(), report.videoTime);
    QCOMPARE(result.value("totalTimeMs").toInt(), report.picTime + report.videoTime);
    for (const char *time : { "picTime", "videoTime", "totalTime" })
        QCOMPARE(result.value(time).toString(),
            durationText(result.value(QLatin1String(time) + "Ms").toInt()));

    // The run conditions and the figures are those the history keeps of the run.
    const QList<QJsonObject> history = historyLines(sandbox);
    QCOMPARE(history.size(), 1);
    QVERIFY(result.value("conditions").toObject().value("disturbed").isBool());
    QCOMPARE(result.value("conditions").toObject(), history.first().value("conditions").toObject());
    QCOMPARE(result.value("totalTimeMs").toInt(), history.first().value("totalTime").toInt());
}

void tst_jsonoutput::twoRendersAndTheirSummary()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    const QString out = sandbox.root() + "/out";

    const ProgramRun run
        = sandbox.run({ "--silence", "--json", "--runs=2", "--outputPath=" + out }, runLimitMs);

    QVERIFY2(run.endedWith(0), run.story().constData());
    QJsonObject result;
    QVERIFY(readObject(run.out, &result));
    QCOMPARE(result.keys(), (QStringList { "renders", "summary" }));
    for (const char *line : { "Render 1 of 2: ", "Render 2 of 2: ", "\nSummary of 2 renders:\n" })
        QVERIFY2(run.err.contains(line), run.err.constData());

    // Each render as its own result file has it, in the order they were made.
    const QStringList files = filesIn(out, "VexaBenchmark_Result_*.txt");
    const QJsonArray renders = result.value("renders").toArray();
    QCOMPARE(files.size(), 2);
    QCOMPARE(renders.size(), 2);
    const QList<QJsonObject> history = historyLines(sandbox);
    QCOMPARE(history.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject render = renders.at(i).toObject();
        QCOMPARE(sorted(render.keys()), sorted(fileKeys + addedKeys));
        QCOMPARE(render.value("resultFile").toString(), out + '/' + files.at(i));
        const QJsonObject record = jsonFile(out + '/' + files.at(i));
        for (const QString &key : fileKeys)
            QCOMPARE(render.value(key), record.value(key));
        QCOMPARE(render.value("totalTimeMs").toInt(), history.at(i).value("totalTime").toInt());
        QCOMPARE(
            render.value("conditions").toObject(), history.at(i).value("conditions").toObject());
    }

    // The summary as its file holds it, and where that file is.
    const QStringList summaries = filesIn(out, "VexaBenchmark_Summary_*.json");
    QCOMPARE(summaries.size(), 1);
    QJsonObject summary = result.value("summary").toObject();
    QCOMPARE(summary.take("summaryFile").toString(), out + '/' + summaries.first());
    QCOMPARE(summary, jsonFile(out + '/' + summaries.first()));
    QCOMPARE(summary.value("completedRenders").toInt(), 2);
    QCOMPARE(summary.value("totalTime").toObject().value("highest").toDouble(),
        std::max(renders.at(0)["totalTimeMs"].toDouble(), renders.at(1)["totalTimeMs"].toDouble()));
}

// The renders done before the one that failed still reach the script, with a summary that says
// how far the run came; the exit code says it failed.
void tst_jsonoutput::renderFailingPartWay()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    QVERIFY(sandbox.failRendererStart(2));

    const ProgramRun run = sandbox.run({ "--silence", "--json", "--runs=3" }, runLimitMs);
    testsupport::killProcessesBelow(sandbox.root());

    QVERIFY2(run.endedWith(1), run.story().constData());
    QJsonObject result;
    QVERIFY(readObject(run.out, &result));
    const QJsonArray renders = result.value("renders").toArray();
    QCOMPARE(renders.size(), 1);
    QVERIFY(renders.first().toObject().value("resultFile").isNull());
    QCOMPARE(renders.first().toObject().value("totalTimeMs").toInt(),
        historyLines(sandbox).first().value("totalTime").toInt());
    const QJsonObject summary = result.value("summary").toObject();
    QCOMPARE(summary.value("requestedRenders").toInt(), 3);
    QCOMPARE(summary.value("completedRenders").toInt(), 1);
    QVERIFY(summary.value("summaryFile").isNull());
    QVERIFY2(run.err.contains("\nSummary of 1 of 3 renders: render 2 did not complete.\n"),
        run.err.constData());
}

// A run without a result leaves standard output empty: a script never reads the console's
// lines, or half an object, as a result.
void tst_jsonoutput::singleRenderFailing()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    QVERIFY(sandbox.failRendererStart(1));

    const ProgramRun run = sandbox.run({ "--silence", "--json" }, runLimitMs);
    testsupport::killProcessesBelow(sandbox.root());

    QVERIFY2(run.endedWith(1), run.story().constData());
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("Vexa Benchmark running...\n\n"), run.err.constData());
    QVERIFY2(run.err.endsWith("\nRender Failed: Program error, the current process has been "
                              "interrupted, please try again.\t\xe2\x9a\xa0\n"),
        run.err.constData());
}

void tst_jsonoutput::lostOutput_data()
{
    QTest::addColumn<QString>("output"); // "full" (a full disk) or "closed pipe"
    QTest::addColumn<int>("exitCode");

    // Without an output folder the JSON is the run's only result.
    QTest::newRow("to a full disk") << "full" << 2;
    QTest::newRow("into a closed pipe") << "closed pipe" << 0;
}

// A result that could not be written to the standard output is lost, as one that could not be
// saved: the run says so and ends with 2. A pipe whose reader has gone wanted no more.
void tst_jsonoutput::lostOutput()
{
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    if (output == QLatin1String("full"))
        sandbox.runAs = QStringList { "sh", "-c", "exec \"$0\" \"$@\" > /dev/full" };
    else
        sandbox.runAs = QStringList { "python3", "-c",
            "import os, signal, sys\n"
            "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
            "r, w = os.pipe()\n"
            "os.close(r)\n"
            "os.dup2(w, 1)\n"
            "os.execv(sys.argv[1], sys.argv[1:])\n" };

    const ProgramRun run = sandbox.run({ "--silence", "--json" }, runLimitMs);

    QVERIFY2(run.endedWith(exitCode), run.story().constData());
    QVERIFY2(run.err.contains("Vexa Benchmark Test Results:\n"), run.err.constData());
    const QByteArray told = "VexaBenchmark: the standard output could not be written: No space "
                            "left on device\n";
    QCOMPARE(run.err.contains(told), exitCode != 0);
    QVERIFY(!run.err.contains("could not be written: Broken pipe"));
}

QTEST_GUILESS_MAIN(tst_jsonoutput)
#include "tst_jsonoutput.moc"
