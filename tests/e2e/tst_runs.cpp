// Repeated renders and the local history, end to end: the built program run headless on a
// renderer sandbox (the renderer stand-in at its fast setting, real 7-Zip), several renders of
// one unpacked scene, their summary, and the history that --history reads back.
#include "renderersandbox.h"
#include "results/durationtext.h"
#include "run/resultrecord.h"
#include "run/runhistory.h"
#include "testsupport.h"

#include <QtTest>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Four minutes, for the command lines that render. Those that only print the history or are
// refused get 30000 ms in their tests.
constexpr int runLimitMs = 240000;
// Kept as bytes because it is compared with the raw error stream. The three escaped bytes after
// the tab are the UTF-8 form of the warning sign U+26A0.
const QByteArray renderFailed
    = "Render Failed: Program error, the current process has been interrupted, please try "
      "again.\t\xe2\x9a\xa0";

// Returns bare names, not paths, sorted by name. The tests rely on that order: the file at index i
// is taken as that of render i + 1. A folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({ pattern }, QDir::Files, QDir::Name);
}

// Text that does not parse gives an empty object, whose values then read as 0 or as empty text. A
// damaged file therefore shows up as a failed comparison in the caller.
QJsonObject jsonFile(const QString &path)
{
    return QJsonDocument::fromJson(testsupport::readFile(path)).object();
}

// The tests read this path after a run and also put files, folders and links there before one. It
// has to stay the place the program uses inside the sandbox, or the planted cases would go
// unnoticed.
QString historyFile(const RendererSandbox &sandbox)
{
    return sandbox.root() + "/data/VexaBenchmark/history.jsonl";
}

QList<QJsonObject> historyLines(const RendererSandbox &sandbox)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : testsupport::readFile(historyFile(sandbox)).split('\n')) {
        // The newline that ends the last entry leaves an empty piece after the split, which is no
        // entry. A line that does not parse still counts, as an empty object, so the size checks
        // see it.
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// The columns a terminal gives the text, counted apart from the program's own rule: the CJK
// blocks and the fullwidth forms take two.
int terminalColumns(const QString &text)
{
    int columns = 0;
    // Goes by code points, so a character outside the basic plane counts once and not as two
    // surrogates. For example 质量 gives 4 columns and FPS gives 3.
    for (const uint c : text.toUcs4())
        columns += (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF60) ? 2 : 1;
    return columns;
}

// Takes a copy, so sorting leaves the caller's values in render order. For three values it returns
// index 1, the middle one; for an even count it would be the upper of the two middle ones. The
// list must not be empty.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

// Each test that runs the program makes its own temporary folder and sandbox, so no history
// carries over from one test or data row to the next. The usual path is makeSandbox, anything
// planted at the history's place, one or more runs, then checks on the exit code, both streams and
// the files left behind. Qt Test pairs a slot with its _data slot by name, so the two must be
// renamed together.
class tst_runs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeRendersAndTheirSummary();
    void renderFailingPartWay();
    void historyAfterTwoRuns();
    void historyThatCannotBeWritten_data();
    void historyThatCannotBeWritten();
    void refusedCommandLines_data();
    void refusedCommandLines();
    void historyWithoutRuns_data();
    void historyWithoutRuns();
    void chineseHistoryTableLinesUp();

private:
    // Gives false when the sandbox could not be made. Callers wrap it in QVERIFY, which ends the
    // test before anything is run.
    bool makeSandbox(QTemporaryDir &root, RendererSandbox &sandbox);
};

// Qt Test calls this before the other slots, and a failure here keeps them from running. A program
// that was not built is thus reported once and not by every test.
void tst_runs::initTestCase()
{
    QVERIFY2(
        QFileInfo(VEXA_PROGRAM_DIR "/VexaBenchmark").isExecutable(), "the program is not built");
}

bool tst_runs::makeSandbox(QTemporaryDir &root, RendererSandbox &sandbox)
{
    QString error;
    // The temporary folder is checked first, because make builds the sandbox inside its path.
    if (!root.isValid() || !sandbox.make(root.path(), RendererSandbox::Options(), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // The folder for the result files is made here, so every test that passes --outputPath names
    // one that exists.
    return QDir().mkpath(sandbox.root() + "/out");
}

void tst_runs::threeRendersAndTheirSummary()
{
    // Declared before the sandbox, so it is destroyed after it. Its destructor removes the folder
    // with everything the run left there.
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    const QString out = sandbox.root() + "/out";

    const ProgramRun run
        = sandbox.run({ "--silence", "--runs=3", "--outputPath=" + out }, runLimitMs);

    QVERIFY2(run.endedWith(0), run.story().constData());
    // The scene is unpacked and checked once for all three renders.
    QCOMPARE(run.err.count("unzip done"), 1);
    // The renderer's exits are counted in the log on the error stream, one for each render, while
    // the single unpacking is counted above.
    QCOMPARE(run.err.count("Vexa Render exited"), 3);
    QCOMPARE(run.out.count("Vexa Benchmark running..."), 1);
    // The machine is described once, each render has one line naming its file.
    QCOMPARE(run.out.count("Vexa Benchmark Test Results:\n"), 1);
    QCOMPARE(run.out.count("\ngpu: "), 1);
    QCOMPARE(run.out.count("\ninstallerVersion: "), 1);

    const QStringList results = filesIn(out, "VexaBenchmark_Result_*.txt");
    const QStringList summaries = filesIn(out, "VexaBenchmark_Summary_*.json");
    QCOMPARE(results.size(), 3);
    QCOMPARE(summaries.size(), 1);
    const QJsonObject summary = jsonFile(out + '/' + summaries.first());
    QCOMPARE(summary.value("requestedRenders").toInt(), 3);
    QCOMPARE(summary.value("completedRenders").toInt(), 3);
    // Compares names and order: the summary must list the files as a sort by name gives them,
    // without their folder.
    QCOMPARE(summary.value("resultFiles").toArray(), QJsonArray::fromStringList(results));
    // This line must be the very last output, so anything printed after the summary's path fails
    // the test.
    QVERIFY2(run.out.endsWith("The summary has been saved to "
                 + (out + '/' + summaries.first()).toUtf8() + '\n'),
        run.out.constData());

    // Each render's own file holds its frame rate and its times, to the second, as its line
    // says them.
    QVector<double> fps;
    // Filled in render order beside fps, and sorted further down once the lines for each render
    // have been checked.
    QStringList totalTexts;
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject record = jsonFile(out + '/' + results.at(i));
        fps.append(record.value("averageFPS").toDouble());
        totalTexts.append(record.value("totalTime").toString());
        // The first two arg calls fill %1 and %2, and the last one fills %3 to %6 in a single
        // step, so a percent sign in a path or a time is not taken for a marker. A rate of 60.5 in
        // the first file gives "Render 1 of 3: averageFPS: 60.500000".
        const QByteArray line
            = QStringLiteral("Render %1 of 3: averageFPS: %2, picTime: %3, "
                             "videoTime: %4, totalTime: %5; saved to %6\n")
                  .arg(i + 1)
                  .arg(fps.last(), 0, 'f', 6)
                  .arg(record.value("picTime").toString(), record.value("videoTime").toString(),
                      totalTexts.last(), out + '/' + results.at(i))
                  .toUtf8();
        QVERIFY2(run.out.contains(line), line + "\nin\n" + run.out);
    }
    const QJsonObject fpsSummary = summary.value("averageFPS").toObject();
    // The expected figures are worked out here from the result files and not taken from the
    // program's output. QCOMPARE allows doubles a tiny relative difference.
    QCOMPARE(fpsSummary.value("median").toDouble(), median(fps));
    QCOMPARE(fpsSummary.value("lowest").toDouble(), *std::min_element(fps.begin(), fps.end()));
    QCOMPARE(fpsSummary.value("highest").toDouble(), *std::max_element(fps.begin(), fps.end()));
    // Sorting as text gives the order of time as long as the texts have the same width, as with
    // 00:59 before 01:02. The render order is lost here, so this must stay below the loop that
    // uses it.
    std::sort(totalTexts.begin(), totalTexts.end());
    const QJsonObject totalSummary = summary.value("totalTime").toObject();
    // The summary holds milliseconds but the result files hold text to the second, so the median
    // is turned into text before it is compared with the middle one of the three.
    QCOMPARE(durationText(int(totalSummary.value("median").toDouble())), totalTexts.at(1));

    // The history holds the three renders with their times in milliseconds.
    const QList<QJsonObject> history = historyLines(sandbox);
    // One command with --runs=3 adds three entries, one for each render and not one for the run.
    QCOMPARE(history.size(), 3);
    for (const char *figure : { "picTime", "videoTime", "totalTime" }) {
        QVector<double> ms;
        for (const QJsonObject &line : history)
            ms.append(line.value(figure).toDouble());
        // The history has the times in full milliseconds, so here the summary can be checked more
        // closely than against the texts above.
        QCOMPARE(summary.value(figure).toObject().value("median").toDouble(), median(ms));
        QCOMPARE(summary.value(figure).toObject().value("highest").toDouble(),
            *std::max_element(ms.begin(), ms.end()));
    }
    // Entries must stand in the order of the renders: entry i is compared with the rate read from
    // result file i.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(history.at(i).value("averageFPS").toDouble(), fps.at(i));
        QCOMPARE(history.at(i).value("mode").toString(), QString("headless"));
        QCOMPARE(history.at(i).value("renderQuality").toString(), QString("lumen"));
        QCOMPARE(history.at(i).value("rendererVersion").toString(), QString("2.9.0.0000"));
    }
}

void tst_runs::renderFailingPartWay()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    const QString out = sandbox.root() + "/out";
    // The renderer's second start fails, so a run of three has one complete render behind it and
    // one still to come.
    QVERIFY(sandbox.failRendererStart(2));

    const ProgramRun run
        = sandbox.run({ "--silence", "--runs=3", "--outputPath=" + out }, runLimitMs);
    // The list has to be taken before the kill, or it would always look empty. The kill comes
    // before the first check because a failing QVERIFY returns at once and would leave processes
    // running.
    const QList<qint64> left = testsupport::processesBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());

    // Without a screen the window's last words go to the error stream, and the run ends with 1.
    QVERIFY2(run.endedWith(1), run.story().constData());
    // The newline in front makes sure the message stands on a line of its own, and endsWith that
    // nothing follows it.
    QVERIFY2(run.err.endsWith('\n' + renderFailed + '\n'), run.story().constData());
    QVERIFY(left.isEmpty());
    // Two exits, the good render and the failed one, show that the third was not started.
    QCOMPARE(run.err.count("Vexa Render exited"), 2);
    QVERIFY2(!run.out.contains("Render 3 of 3"), run.out.constData());

    // The first render keeps its file; the summary says how far the run came.
    const QStringList results = filesIn(out, "VexaBenchmark_Result_*.txt");
    const QStringList summaries = filesIn(out, "VexaBenchmark_Summary_*.json");
    QCOMPARE(results.size(), 1);
    QCOMPARE(summaries.size(), 1);
    QVERIFY2(run.out.contains("\nSummary of 1 of 3 renders: render 2 did not complete.\n"),
        run.out.constData());
    const QJsonObject summary = jsonFile(out + '/' + summaries.first());
    QCOMPARE(summary.value("requestedRenders").toInt(), 3);
    QCOMPARE(summary.value("completedRenders").toInt(), 1);
    QCOMPARE(summary.value("resultFiles").toArray(), QJsonArray::fromStringList(results));
    // With one completed render the median is that render's own rate; the failed one must not
    // count as 0.
    QCOMPARE(summary.value("averageFPS").toObject().value("median").toDouble(),
        jsonFile(out + '/' + results.first()).value("averageFPS").toDouble());
    // Only the completed render gets a place in the history.
    QCOMPARE(historyLines(sandbox).size(), 1);
}

void tst_runs::historyAfterTwoRuns()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    // Two separate processes, so this also shows that the second run adds to the file and does not
    // replace it.
    for (int i = 0; i < 2; ++i) {
        const ProgramRun run = sandbox.run({ "--silence" }, runLimitMs);
        QVERIFY2(run.endedWith(0), run.story().constData());
    }
    const QList<QJsonObject> lines = historyLines(sandbox);
    QCOMPARE(lines.size(), 2);
    const double first = lines.at(0).value("totalTime").toDouble();
    const double second = lines.at(1).value("totalTime").toDouble();
    // The first time is the divisor below, so a missing or zero value has to stop the test here.
    QVERIFY(first > 0);
    // The change is relative to the run before: from 61000 ms to 62000 ms it is 100 * 1000 /
    // 61000, about 1.6 percent.
    const double change = 100.0 * (second - first) / first;

    // No screen, no run: the history is read and printed.
    QProcessEnvironment noScreen = sandbox.environment;
    noScreen.remove("QT_QPA_PLATFORM");
    noScreen.remove("DISPLAY");
    noScreen.remove("WAYLAND_DISPLAY");
    // A copy of the sandbox gets the reduced environment, and the original keeps its own.
    RendererSandbox reader = sandbox;
    reader.environment = noScreen;
    const ProgramRun table = reader.run({ "--history" }, 30000);
    QVERIFY2(table.endedWith(0), table.story().constData());
    QVERIFY(!table.err.contains("Vexa Benchmark running"));
    const QList<QByteArray> rows = table.out.split('\n');
    // Checked before the rows are taken by index: the heading, two runs and the line with the
    // change.
    QVERIFY2(rows.size() >= 4, table.out.constData());
    QVERIFY2(rows.at(0).startsWith("Date"), table.out.constData());
    QVERIFY2(rows.at(1).contains("2.9.0.0000  lumen"), table.out.constData());
    // The first run has none before it to be compared with, so its row must show no percentage.
    QVERIFY2(!rows.at(1).contains('%'), table.out.constData());
    // The number brings its own minus sign, so only a plus has to be added. A change of 1.639
    // becomes "+1.6 %", and no change at all "0.0 %".
    const QByteArray changeText
        = (change > 0 ? "+" : "") + QByteArray::number(change, 'f', 1) + " %";
    QVERIFY2(rows.at(2).contains("2.9.0.0000  lumen"), table.out.constData());
    QVERIFY2(rows.at(2).contains(changeText), table.out.constData() + ("\nwanted " + changeText));
    QVERIFY2(rows.at(3).startsWith("Change: "), table.out.constData());

    const ProgramRun json = reader.run({ "--history=json" }, 30000);
    QVERIFY2(json.endedWith(0), json.story().constData());
    const QJsonArray array = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(array.size(), 2);
    // The key has to be there with the value null. A missing key would read as undefined, for
    // which isNull is false.
    QVERIFY(array.at(0).toObject().value("changePercent").isNull());
    // The JSON form carries the change unrounded, unlike the table with its one decimal.
    QCOMPARE(array.at(1).toObject().value("changePercent").toDouble(), change);
    QCOMPARE(array.at(1).toObject().value("totalTime").toDouble(), second);
    // Reading never starts a run.
    QCOMPARE(historyLines(sandbox).size(), 2);
}

// The run itself succeeds; only its place in the history is lost, and the user is told.
void tst_runs::historyThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("kind"); // what stands in the history's way
    QTest::addColumn<QByteArray>("why");

    QTest::newRow("a folder in its place") << "folder" << QByteArray(": it is a folder");
    // The user's lines never go into a file that a link in its place names.
    QTest::newRow("a link in its place") << "link" << QByteArray(": it is a link");
    QTest::newRow("its folder writable by others")
        << "open folder" << QByteArray(": the folder %1: other users may write into it");
    // No folder is made at the system's root for the history, the logs or the cache.
    QTest::newRow("no home folder and no XDG folders")
        << "no home"
        << QByteArray(": the user has no folder for it: neither XDG_DATA_HOME nor HOME names one");
}

// The run itself succeeds; only its line in the history is lost, and the error stream says why
// and where it could not go.
void tst_runs::historyThatCannotBeWritten()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, why);

    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    const QString out = sandbox.root() + "/out";
    // Not const, because the case without a home folder expects other text in this place of the
    // message.
    QString history = historyFile(sandbox);
    const QString folder = QFileInfo(history).path();
    const QString elsewhere = sandbox.root() + "/elsewhere.jsonl";
    const QStringList atTheRoot { "/.local", "/.cache", "/VexaBenchmark" };
    // The machine may already have some of these paths, so the test compares before with after and
    // does not ask for their absence.
    QStringList rootBefore;
    for (const QString &path : atTheRoot) {
        if (QFileInfo::exists(path))
            rootBefore.append(path);
    }
    if (kind == "folder") {
        // Makes a folder that itself bears the name history.jsonl.
        QVERIFY(QDir().mkpath(history));
    } else if (kind == "link") {
        QVERIFY(QDir().mkpath(folder));
        // The link's target gets known content, so that a single line added through the link would
        // show at the end.
        QVERIFY(testsupport::writeFile(elsewhere, "another's lines\n"));
        QVERIFY(QFile::link(elsewhere, history));
    } else if (kind == "open folder") {
        QVERIFY(QDir().mkpath(folder));
        // An explicit chmod, since the mode mkpath gives depends on the umask.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // The data row cannot know the folder, which is new for each sandbox, so the marker is
        // filled in here.
        why.replace("%1", folder.toUtf8());
    } else {
        for (const char *name : { "HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
            sandbox.environment.remove(name);
        // With no variable to build a path from, the message names the place by this text, with
        // the variable not expanded.
        history = "$XDG_DATA_HOME/VexaBenchmark/history.jsonl";
    }

    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);

    QVERIFY2(run.endedWith(0), run.story().constData());
    QCOMPARE(filesIn(out, "VexaBenchmark_Result_*.txt").size(), 1);
    // The whole line is compared, path and reason together. For the folder case it ends in
    // "/data/VexaBenchmark/history.jsonl: it is a folder".
    QVERIFY2(run.err.contains(
                 "The run could not be added to the history " + history.toUtf8() + why + '\n'),
        run.story().constData());
    QVERIFY(run.out.contains("The results above have been saved to "));
    if (kind == "folder")
        QVERIFY(QFileInfo(historyFile(sandbox)).isDir());
    // Reading the target directly shows that the program did not write through the link.
    if (kind == "link")
        QCOMPARE(testsupport::readFile(elsewhere), QByteArray("another's lines\n"));
    QStringList rootAfter;
    for (const QString &path : atTheRoot) {
        if (QFileInfo::exists(path))
            rootAfter.append(path);
    }
    QCOMPARE(rootAfter, rootBefore);
}

void tst_runs::refusedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // 0 here and 11 in the next row lie just outside the accepted range of 1 to 10.
    QTest::newRow("no renders") << QStringList { "--silence", "--runs=0" }
                                << QByteArray("--runs must be a whole number from 1 to 10");
    QTest::newRow("more than ten renders") << QStringList { "--silence",
        "--runs=11" } << QByteArray("--runs must be a whole number from 1 to 10");
    // Text that is no number has its own message, which quotes the word, apart from the one about
    // the range.
    QTest::newRow("not a number") << QStringList { "--silence", "--runs=x" }
                                  << QByteArray("--runs takes a whole number, not 'x'");
    QTest::newRow("a history in another form")
        << QStringList { "--history=xml" } << QByteArray("--history takes no value, or json");
    QTest::newRow("a word that is not a flag")
        << QStringList { "--silence", "extra_arg" } << QByteArray("'extra_arg' is not a flag");
    QTest::newRow("a word after the flags' end") << QStringList { "--silence", "--", "extra_arg" }
                                                 << QByteArray("'extra_arg' is not a flag");
}

void tst_runs::refusedCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));

    const ProgramRun run = sandbox.run(arguments, 30000);

    QVERIFY2(run.endedWith(1), run.story().constData());
    QVERIFY2(run.err.contains(message), run.story().constData());
    // Two lines say it, what is wrong and where the help is, beside the log's lines that the
    // sandbox also shows there.
    const QStringList said = QString::fromUtf8(run.err)
                                 .split('\n', Qt::SkipEmptyParts)
                                 .filter(QRegularExpression(QStringLiteral("^(?![IWEF]\\d{8} )")));
    QVERIFY2(said.size() == 2, run.story().constData());
    QCOMPARE(said.at(0), QStringLiteral("VexaBenchmark: ") + QString::fromUtf8(message));
    QCOMPARE(said.at(1), QStringLiteral("Try 'VexaBenchmark --help'."));
    QVERIFY(!run.out.contains("Vexa Benchmark running"));
    // A refused command line must leave no history file behind, not even an empty one.
    QVERIFY(!QFileInfo::exists(historyFile(sandbox)));
}

void tst_runs::historyWithoutRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("history"); // what lies at the history's place
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The marker stands for the history's path, which the test fills in once the sandbox exists.
    const QByteArray empty = "The history is empty: no run has been added to %1 yet.\n";
    QTest::newRow("no history yet")
        << QStringList { "--history" } << "" << 0 << empty << QByteArray();
    QTest::newRow("no history yet, as JSON")
        << QStringList { "--history=json" } << "" << 0 << QByteArray("[\n]\n") << QByteArray();
    QTest::newRow("the form as the next argument")
        << QStringList { "--history", "json" } << "" << 0 << QByteArray("[\n]\n") << QByteArray();
    // Bare before another flag: that flag is not taken for the history's form.
    QTest::newRow("bare before another flag, with one dash")
        << QStringList { "-history", "--silence" } << "" << 0 << empty << QByteArray();
    // The first line is JSON cut short, the second is whole but has a format other than 1. Both
    // are passed over, and the answer is that of an empty history, with exit code 0.
    QTest::newRow("damaged lines only")
        << QStringList { "--history" } << "{\"format\":1,\n{\"format\":9}\n"
        << 0 << empty << QByteArray();
    QTest::newRow("a folder in the history's place")
        << QStringList { "--history" } << "folder" << 1 << QByteArray()
        << QByteArray("The history %1 could not be read: it is a folder\n");
}

void tst_runs::historyWithoutRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, history);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    const QString path = historyFile(sandbox);
    // The word "folder" asks for a folder at the path; other text becomes the file's content, and
    // with an empty value nothing is made there.
    if (history == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (!history.isEmpty())
        QVERIFY(testsupport::writeFile(path, history.toUtf8()));

    const ProgramRun run = sandbox.run(arguments, 30000);

    QVERIFY2(run.endedWith(exitCode), run.story().constData());
    // The output must match exactly, so the folder row also proves that nothing was printed. Only
    // texts with a marker go through arg, which warns when it finds none to replace.
    QCOMPARE(run.out, out.contains("%1") ? QString::fromUtf8(out).arg(path).toUtf8() : out);
    // The error stream is checked only where the row expects a message, and then only for
    // containing it, as log lines may stand there too.
    if (!err.isEmpty())
        QVERIFY2(
            run.err.contains(QString::fromUtf8(err).arg(path).toUtf8()), run.story().constData());
    QVERIFY(!run.err.contains("Vexa Benchmark running"));
}

// The Chinese table's headings take two columns a character: each column of every row starts
// where its heading does, as a terminal shows them.
void tst_runs::chineseHistoryTableLinesUp()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox));
    QByteArray history;
    // The cells differ in width on purpose: these three take 10, 6 and 5 columns. Padding by the
    // number of characters would push the cells after the second one out of line.
    const QStringList versions { "2.9.0.0000", QStringLiteral("版本二"), "2.9.1" };
    const QStringList qualities { "lumen", "VexaGI", QStringLiteral("质量") };
    for (int i = 0; i < 3; ++i) {
        RunRecord values;
        values.averageFPS = 50.0 + i;
        values.picTime = 1000;
        values.videoTime = 60000 + 1000 * i;
        // One second above the row's video time, so the search for the total below does not stop
        // at the video time's cell.
        values.totalTime = 61000 + 1000 * i;
        values.installerVersion = versions.at(i);
        values.renderQuality = qualities.at(i);
        // The lines are made by the program's own functions, so they have the form its reader
        // expects. The times lie one minute apart and rise with i.
        history += runhistory::lineFor(runhistory::entryFor(
            values, QDateTime(QDate(2026, 12, 21), QTime(12, i), Qt::UTC), true, "1.0"));
    }
    QVERIFY(testsupport::writeFile(historyFile(sandbox), history));
    sandbox.environment.insert("LANG", "zh_CN.UTF-8");
    // LC_ALL takes precedence over LANG and the other locale variables, so a value from outside
    // cannot change the table's language.
    sandbox.environment.insert("LC_ALL", "zh_CN.UTF-8");

    const ProgramRun run = sandbox.run({ "--history" }, 30000);

    QVERIFY2(run.endedWith(0), run.story().constData());
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    // Makes sure of the heading and the three rows before they are taken by index, and that the
    // table is in Chinese.
    QVERIFY2(
        lines.size() > 4 && lines.first().startsWith(QStringLiteral("日期")), run.out.constData());
    // Finds where a cell starts by measuring the text to its left, in terminal columns and not in
    // characters. A cell that is not in the line gives -1.
    const auto columnOf = [](const QString &line, const QString &cell) {
        const int at = line.indexOf(cell);
        return at < 0 ? -1 : terminalColumns(line.left(at));
    };
    for (int i = 0; i < 3; ++i) {
        // Row 0 is the heading, and the runs follow in the order of the file.
        const QString row = lines.at(1 + i);
        QCOMPARE(columnOf(row, versions.at(i)), columnOf(lines.first(), QStringLiteral("渲染器")));
        QCOMPARE(columnOf(row, qualities.at(i)), columnOf(lines.first(), QStringLiteral("质量")));
        QCOMPARE(columnOf(row, QString::number(50 + i) + ".00"),
            columnOf(lines.first(), QStringLiteral("FPS")));
        // The totals of 61000, 62000 and 63000 ms must read 01:01, 01:02 and 01:03.
        QCOMPARE(columnOf(row, QStringLiteral("01:0%1").arg(1 + i)),
            columnOf(lines.first(), QStringLiteral("总时长")));
    }
}

// The windows belong to the program that is started, so the test process itself needs no GUI
// application.
QTEST_GUILESS_MAIN(tst_runs)
#include "tst_runs.moc"
