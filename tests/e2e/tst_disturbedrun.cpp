// A real headless run of the built program on a renderer sandbox (the stand-in's vexa_launcher
// and vexa_immerse at their fast setting), once with a processor-bound
// program beside the render and once without: the console names the other programs only when
// they were there.
//
// Run in a PID namespace of its own (as the suite runs it where the machine allows one), the
// program counts as other programs the namespace's processes, not the rest of the machine's, so
// that what it says is the test's doing. Without one it counts the whole machine, and the quiet
// run can pass only where nothing else runs.
#include "renderersandbox.h"
#include "testsupport.h"

#include <QtTest>

#include <thread>

#include <signal.h>

namespace {

constexpr int runLimitMs = 240000;
const QByteArray warningStart = "The result may be lower than this machine can reach: ";

// The console's run conditions lines: the summary, and the warning when there is one.
QList<QByteArray> conditionLines(const QByteArray &out)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("Run conditions: ") || line.startsWith(warningStart))
            lines << line;
    }
    return lines;
}

// Everything the runs wrote to their logs in the renderer's folder, where a run's log moves.
QByteArray installationLogs(const QString &installPath)
{
    QByteArray text;
    const QDir logs(installPath + QStringLiteral("/logs/Benchmark"));
    for (const QString &name : logs.entryList(QDir::Files))
        text += testsupport::readFile(logs.filePath(name));
    return text;
}

} // namespace

class tst_disturbedrun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesOtherProgramsOnlyWhenTheyRan();
    void keepsOneLineOnATerminal_data();
    void keepsOneLineOnATerminal();

private:
    QTemporaryDir root;
    RendererSandbox sandbox;
};

void tst_disturbedrun::initTestCase()
{
    QVERIFY(root.isValid());
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
}

void tst_disturbedrun::namesOtherProgramsOnlyWhenTheyRan()
{
    const QString out = sandbox.root() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(out));
    const QStringList arguments { QStringLiteral("--silence"), "--outputPath=" + out };
    const int processors = int(qMax(2u, std::thread::hardware_concurrency()));

    // A quarter of the processors kept busy is five times what counts as a disturbance.
    QProcess busy;
    busy.start(QStringLiteral(VEXA_TEST_HELPERS_DIR "/busyloop"),
        { QString::number(qMax(2, processors / 4)), QStringLiteral("600") });
    QVERIFY(busy.waitForStarted());
    const ProgramRun disturbed = sandbox.run(arguments, runLimitMs);
    busy.kill();
    busy.waitForFinished();
    QVERIFY2(disturbed.endedWith(0), disturbed.story().constData());
    const QList<QByteArray> disturbedLines = conditionLines(disturbed.out);
    QCOMPARE(disturbedLines.size(), 2);
    QVERIFY2(disturbedLines.at(1).startsWith(warningStart + "other programs used "),
        disturbedLines.at(1).constData());
    // The console report still ends as before, and the conditions follow it.
    QVERIFY(disturbed.out.contains("The results above have been saved to "));
    QVERIFY(disturbed.out.indexOf("saved to ") < disturbed.out.indexOf("Run conditions: "));
    QVERIFY2(disturbed.err.contains("Run Conditions--")
            && disturbed.err.contains("disturbed: otherPrograms"),
        disturbed.err.right(800).constData());

    // Without it. Other tests of the suite may run beside this one for a moment: a real fault
    // (the render or the benchmark counted as another program) shows in every attempt, a
    // passing neighbour in one.
    QList<QByteArray> quietLines;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ProgramRun quiet = sandbox.run(arguments, runLimitMs);
        QVERIFY2(quiet.endedWith(0), quiet.story().constData());
        quietLines = conditionLines(quiet.out);
        // Standard error is a pipe here: no line rewritten in place.
        QVERIFY(!quiet.err.contains("Rendering… "));
        if (quietLines.size() == 1)
            break;
    }
    QCOMPARE(quietLines.size(), 1);
    QVERIFY2(quietLines.at(0).startsWith("Run conditions: other programs used 0."),
        quietLines.at(0).constData());
}

void tst_disturbedrun::keepsOneLineOnATerminal_data()
{
    QTest::addColumn<QString>("language");
    // Whether the system asks the program to end while the line shows, and what it then says.
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<QByteArray>("rendering");
    QTest::addColumn<QByteArray>("interrupted");
    // The terminal's width; 0 for one that does not say, as script gives it.
    QTest::addColumn<int>("columns");

    QTest::newRow("to the end") << "C.UTF-8" << false << QByteArray("Rendering… ") << QByteArray()
                                << 0;
    QTest::newRow("interrupted in English")
        << "C.UTF-8" << true << QByteArray("Rendering… ") << QByteArray("interrupted") << 0;
    QTest::newRow("interrupted in Chinese")
        << "zh_CN.UTF-8" << true << QStringLiteral("渲染中… ").toUtf8()
        << QStringLiteral("已中断").toUtf8() << 0;
    QTest::newRow("a terminal narrower than the lines")
        << "C.UTF-8" << false << QByteArray("Rendering… ") << QByteArray() << 20;
}

// The one progress line stays clean: it shows the archive's check and unpack as well as the
// render, never wider than the terminal; what the renderer says goes to the log, and a run that
// is asked to end leaves the line with its time and says so on a line of its own.
void tst_disturbedrun::keepsOneLineOnATerminal()
{
    QFETCH(QString, language);
    QFETCH(bool, interrupt);
    QFETCH(QByteArray, rendering);
    QFETCH(QByteArray, interrupted);
    QFETCH(int, columns);
    // The system's script program gives the run a terminal for its output and error streams.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("no script program to give the run a terminal");
    // A render of some seconds on two processors (half of each edge rather than the fast
    // sandbox's eighth), so that the line is rewritten at least once.
    const QString settings = sandbox.installPath() + QStringLiteral("/usr/usr.ini");
    QByteArray ini = testsupport::readFile(settings);
    QVERIFY(ini.contains("[Immerse]\n"));
    ini.replace("ResolutionScale=0.125\n", "ResolutionScale=0.5\n");
    if (!ini.contains("Threads=2\n"))
        ini.replace("[Immerse]\n", "[Immerse]\nThreads=2\n");
    QVERIFY(testsupport::writeFile(settings, ini));

    QVERIFY(QDir().mkpath(sandbox.root() + QStringLiteral("/out")));
    auto quoted = [](const QString &text) { return "'" + text + "'"; };
    QProcess terminal;
    QProcessEnvironment environment = sandbox.environment;
    environment.remove(QStringLiteral("GLOG_alsologtostderr"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), language);
    terminal.setProcessEnvironment(environment);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(script,
        { QStringLiteral("-qefc"),
            (columns > 0 ? QStringLiteral("stty cols %1 rows 24; ").arg(columns) : QString())
                + "exec " + quoted(sandbox.program()) + " --silence "
                + quoted("--outputPath=" + sandbox.root() + "/out"),
            QStringLiteral("/dev/null") });
    QVERIFY(terminal.waitForStarted());
    QByteArray shown;
    if (interrupt) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (shown += terminal.readAll()).contains("\r" + rendering + "00:01"), runLimitMs);
        // The shell of script's child became the program.
        const QByteArray children = testsupport::readFile(
            QStringLiteral("/proc/%1/task/%1/children").arg(terminal.processId()));
        const pid_t program = children.trimmed().split(' ').value(0).toInt();
        QVERIFY(program > 0);
        QCOMPARE(::kill(program, SIGINT), 0);
    }
    QVERIFY2(terminal.waitForFinished(runLimitMs), "the run did not end");
    shown += terminal.readAll();
    QVERIFY2(shown.contains("\r" + rendering + "00:01"), shown.right(600).constData());
    QVERIFY2(!shown.contains("vexa_immerse"), shown.right(600).constData());
    if (interrupt) {
        QCOMPARE(terminal.exitCode(), 128 + SIGINT);
        // The terminal turns each line feed into a carriage return and a line feed. The time may
        // be followed by the time left, where the history knows one.
        const QRegularExpression ended("\r"
            + QRegularExpression::escape(QString::fromUtf8(rendering)) + "\\d\\d:\\d\\d[^\r\n]*\r\n"
            + QString::fromUtf8(interrupted) + "\r\n");
        QVERIFY2(ended.match(QString::fromUtf8(shown)).hasMatch(), shown.right(600).constData());
        return;
    }
    QCOMPARE(terminal.exitCode(), 0);
    // The line is cleared before the results are printed.
    const int results = shown.indexOf("Vexa Benchmark Test Results:");
    const int cleared = shown.lastIndexOf("\r\x1b[K", results);
    QVERIFY2(cleared > 0 && results > 0, shown.right(600).constData());
    const QStringList lines = QString::fromUtf8(shown.left(cleared))
                                  .remove(QStringLiteral("\x1b[K"))
                                  .split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    if (columns == 0) {
        QVERIFY2(lines.contains(QStringLiteral("Checking the scene… 00:00")), shown.constData());
        QVERIFY2(lines.contains(QStringLiteral("Unpacking the scene… 00:00")), shown.constData());
    } else {
        // Cut, never wrapped: each rewrite stands on the one line.
        QVERIFY2(lines.contains(QStringLiteral("Unpacking the scen…")), shown.constData());
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("Checking"))
                || line.startsWith(QLatin1String("Unpacking"))
                || line.startsWith(QLatin1String("Rendering")))
                QVERIFY2(line.size() < columns, qPrintable(line));
        }
    }
    // What the renderer said is in the log instead.
    const QByteArray logs = installationLogs(sandbox.installPath());
    QVERIFY2(logs.contains("renderer: vexa_immerse: "), logs.right(600).constData());
}

QTEST_GUILESS_MAIN(tst_disturbedrun)
#include "tst_disturbedrun.moc"
