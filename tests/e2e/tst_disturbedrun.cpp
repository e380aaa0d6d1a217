// A real headless run of the built program on a renderer sandbox (the stand-in's vexa_launcher
// and vexa_immerse at their fast setting), once with a processor-bound
// program beside the render and once without: the console names the other programs only when
// they were there.
//
// Run in a PID namespace of its own (as the test suite is), the program counts as other
// programs the namespace's processes, not the builds of the rest of the machine, so that what
// it says is the test's doing.
#include "renderersandbox.h"
#include "testsupport.h"

#include <QtTest>

#include <thread>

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

} // namespace

class tst_disturbedrun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesOtherProgramsOnlyWhenTheyRan();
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

void tst_disturbedrun::keepsOneLineOnATerminal()
{
    // The system's script program gives the run a terminal for its output and error streams.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("no script program to give the run a terminal");
    // A render of some seconds on two processors, so that the line is rewritten at least once.
    const QString settings = sandbox.installPath() + QStringLiteral("/usr/usr.ini");
    QByteArray ini = testsupport::readFile(settings);
    QVERIFY(ini.contains("[Immerse]\n"));
    ini.replace("[Immerse]\n", "[Immerse]\nThreads=2\n");
    QVERIFY(testsupport::writeFile(settings, ini));

    auto quoted = [](const QString &text) { return "'" + text + "'"; };
    QProcess terminal;
    QProcessEnvironment environment = sandbox.environment;
    environment.remove(QStringLiteral("GLOG_alsologtostderr"));
    terminal.setProcessEnvironment(environment);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(script,
        { QStringLiteral("-qefc"),
            "exec " + quoted(sandbox.program()) + " --silence "
                + quoted("--outputPath=" + sandbox.root() + "/out"),
            QStringLiteral("/dev/null") });
    QVERIFY(terminal.waitForStarted());
    QVERIFY2(terminal.waitForFinished(runLimitMs), "the run did not end");
    const QByteArray shown = terminal.readAll();
    QCOMPARE(terminal.exitCode(), 0);
    QVERIFY2(shown.contains("\rRendering… 00:01"), shown.right(600).constData());
    // The line is cleared before the results are printed.
    const int cleared = shown.indexOf("\r\x1b[K");
    QVERIFY2(cleared > 0 && cleared < shown.indexOf("Vexa Benchmark Test Results:"),
        shown.right(600).constData());
}

QTEST_GUILESS_MAIN(tst_disturbedrun)
#include "tst_disturbedrun.moc"
