// A real headless run of the built program on a renderer sandbox (the stand-in's vexa_launcher
// and vexa_immerse at their fast setting), once with another program busy beside the render and
// once without: the console names the other programs only when they were there.
//
// The program reads the machine through a proc root of the test's own: the benchmark's real
// entry, and a machine's count in which the test states another program's processor time. What the
// program says is then the test's doing, whatever else the machine runs and however loaded it is.
#include "renderersandbox.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

// A proc root of the test's own: a machine of `processors` processors whose count stands
// still, its processor names, and, once the program starts, the program's own entry, which the
// program's shell links in before it becomes the program. The machine is busy only while an
// OtherProgram moves its count.
class StandInProcRoot
{
public:
    static constexpr int processors = 4;

    bool make(const QString &folder)
    {
        path = folder;
        return QDir(folder).removeRecursively() && QDir().mkpath(folder)
            && testsupport::writeFile(folder + "/stat", statText(0, 0))
            && QFile::link(QStringLiteral("/proc/cpuinfo"), folder + "/cpuinfo");
    }

    // The program's start: its shell's process number is the program's.
    QStringList runAs() const
    {
        return { QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("ln -s \"/proc/$$\" \"$0/$$\" && exec \"$@\""), path };
    }

    // The machine's count after `busy` ticks of work and `idle` ticks of rest, every number of
    // the same width, so that a reader of the file kept open never meets a shorter line's
    // remains.
    static QByteArray statText(quint64 busy, quint64 idle)
    {
        const auto field
            = [](quint64 value) { return QByteArray::number(value).rightJustified(20, '0'); };
        QByteArray stat
            = "cpu  " + field(1000 + busy) + " 0 1000 " + field(100000 + idle) + " 0 0 0 0 0 0\n";
        for (int i = 0; i < processors; ++i)
            stat += "cpu" + QByteArray::number(i) + " 250 0 250 25000 0 0 0 0 0 0\n";
        return stat;
    }

    QString path;
};

// Another program on the stand-in machine, using `processors` processors from its start to its
// end: the machine's count is written anew every 20 ms, from the clock the program's samples
// read, in place, as the kernel's file changes. The machine's busy time is the other program's
// and the benchmark's own (read from the benchmark's real entry), as the kernel would count it.
class OtherProgram
{
public:
    OtherProgram(const QString &procRoot, double processors)
        : procRoot(procRoot)
    {
        fd = ::open(QFile::encodeName(procRoot + QStringLiteral("/stat")).constData(),
            O_WRONLY | O_CLOEXEC);
        const double ticksPerMs = double(::sysconf(_SC_CLK_TCK)) / 1000.0;
        const auto start = std::chrono::steady_clock::now();
        writer = std::thread([this, processors, ticksPerMs, start] {
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                                    .count();
                const quint64 other = quint64(double(ms) * ticksPerMs * processors);
                const quint64 all = quint64(double(ms) * ticksPerMs * StandInProcRoot::processors);
                const quint64 busy = other + benchmarkTicks();
                write(StandInProcRoot::statText(busy, all > busy ? all - busy : 0));
            }
        });
    }
    ~OtherProgram()
    {
        stop = true;
        writer.join();
        ::close(fd);
    }
    bool isValid() const { return fd >= 0; }

private:
    // The time of the benchmark's process tree as the kernel counts it into the machine's total
    // while it runs: each process's own and its waited-for children's, from the real entries
    // below the one the benchmark's shell linked in.
    quint64 benchmarkTicks() const
    {
        for (const QFileInfo &entry : QDir(procRoot).entryInfoList(QDir::System | QDir::Dirs)) {
            if (entry.isSymLink() && entry.fileName().toLongLong() > 0)
                return treeTicks(entry.fileName());
        }
        return 0;
    }

    static quint64 treeTicks(const QString &pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the name: state, parent, ... user (14), system, children's user and system.
        if (fields.size() < 15)
            return 0;
        quint64 ticks = fields.at(11).toULongLong() + fields.at(12).toULongLong()
            + fields.at(13).toULongLong() + fields.at(14).toULongLong();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray &child : children.readAll().split(' ')) {
                if (!child.trimmed().isEmpty())
                    ticks += treeTicks(QString::fromLatin1(child.trimmed()));
            }
        }
        return ticks;
    }

    void write(const QByteArray &stat)
    {
        if (fd >= 0)
            ::pwrite(fd, stat.constData(), size_t(stat.size()), 0);
    }

    QString procRoot;
    int fd = -1;
    std::atomic<bool> stop { false };
    std::thread writer;
};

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
    StandInProcRoot proc;
    const auto restore = qScopeGuard([this] {
        sandbox.environment.remove(QStringLiteral("VEXA_PROC_ROOT"));
        sandbox.runAs.clear();
    });
    const QString processors = QString::number(StandInProcRoot::processors);

    // Half of the processors kept busy, ten times what counts as a disturbance.
    QVERIFY(proc.make(sandbox.root() + QStringLiteral("/proc")));
    sandbox.environment.insert(QStringLiteral("VEXA_PROC_ROOT"), proc.path);
    sandbox.runAs = proc.runAs();
    ProgramRun disturbed;
    {
        OtherProgram busy(proc.path, StandInProcRoot::processors / 2.0);
        QVERIFY(busy.isValid());
        disturbed = sandbox.run(arguments, runLimitMs);
    }
    QVERIFY2(disturbed.endedWith(0), disturbed.story().constData());
    const QList<QByteArray> disturbedLines = conditionLines(disturbed.out);
    QVERIFY2(disturbedLines.size() == 2, disturbed.out.constData());
    QVERIFY2(disturbedLines.at(0).startsWith("Run conditions: other programs used "),
        disturbedLines.at(0).constData());
    const QRegularExpression used("^" + QRegularExpression::escape(warningStart)
        + "other programs used ([0-9.]+) of " + processors + " processors");
    const QRegularExpressionMatch match = used.match(QString::fromUtf8(disturbedLines.at(1)));
    QVERIFY2(match.hasMatch(), disturbedLines.at(1).constData());
    // The stated two, read at moments a little apart from those the figure was written at.
    QVERIFY2(qAbs(match.captured(1).toDouble() - StandInProcRoot::processors / 2.0) < 0.5,
        disturbedLines.at(1).constData());
    // The console report still ends as before, and the conditions follow it.
    QVERIFY(disturbed.out.contains("The results above have been saved to "));
    QVERIFY(disturbed.out.indexOf("saved to ") < disturbed.out.indexOf("Run conditions: "));
    QVERIFY2(disturbed.err.contains("Run Conditions--")
            && disturbed.err.contains("disturbed: otherPrograms"),
        disturbed.err.right(800).constData());

    // Without it: nothing but the benchmark in the proc root.
    QVERIFY(proc.make(proc.path));
    const ProgramRun quiet = sandbox.run(arguments, runLimitMs);
    QVERIFY2(quiet.endedWith(0), quiet.story().constData());
    const QList<QByteArray> quietLines = conditionLines(quiet.out);
    // Standard error is a pipe here: no line rewritten in place.
    QVERIFY(!quiet.err.contains("Rendering… "));
    QCOMPARE(quietLines.size(), 1);
    QVERIFY2(quietLines.at(0).startsWith("Run conditions: other programs used 0.0 of "
                 + processors.toUtf8() + " processors"),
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
    // The width the terminal is narrowed to once the render's line shows; 0 to leave it.
    QTest::addColumn<int>("narrowedTo");

    QTest::newRow("to the end") << "C.UTF-8" << false << QByteArray("Rendering… ") << QByteArray()
                                << 0 << 0;
    QTest::newRow("interrupted in English")
        << "C.UTF-8" << true << QByteArray("Rendering… ") << QByteArray("interrupted") << 0 << 0;
    QTest::newRow("interrupted in Chinese")
        << "zh_CN.UTF-8" << true << QStringLiteral("渲染中… ").toUtf8()
        << QStringLiteral("已中断").toUtf8() << 0 << 0;
    QTest::newRow("a terminal narrower than the lines")
        << "C.UTF-8" << false << QByteArray("Rendering… ") << QByteArray() << 20 << 0;
    QTest::newRow("a terminal narrowed during the render")
        << "C.UTF-8" << false << QByteArray("Rendering… ") << QByteArray() << 0 << 12;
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
    QFETCH(int, narrowedTo);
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
    int narrowedAt = -1;
    pid_t program = 0;
    if (interrupt || narrowedTo > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(
            (shown += terminal.readAll()).contains("\r" + rendering + "00:00"), runLimitMs);
        // The shell of script's child became the program.
        const QByteArray children = testsupport::readFile(
            QStringLiteral("/proc/%1/task/%1/children").arg(terminal.processId()));
        program = children.trimmed().split(' ').value(0).toInt();
        QVERIFY(program > 0);
        if (interrupt)
            QCOMPARE(::kill(program, SIGINT), 0);
    }
    if (narrowedTo > 0) {
        // The terminal's window made narrower, as a user drags its edge: its size set on the
        // program's terminal, which tells the program.
        const QString programTty
            = QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/2").arg(program));
        const int fd = ::open(QFile::encodeName(programTty).constData(), O_RDWR | O_NOCTTY);
        QVERIFY2(fd >= 0, qPrintable(programTty));
        winsize size {};
        size.ws_row = 24;
        size.ws_col = narrowedTo;
        narrowedAt = shown.size();
        const int set = ::ioctl(fd, TIOCSWINSZ, &size);
        ::close(fd);
        QCOMPARE(set, 0);
        // Fitted again at once, not at the next telling seconds away.
        QTRY_VERIFY_WITH_TIMEOUT(
            (shown += terminal.readAll()).indexOf('\r', narrowedAt) >= 0, 2000);
    }
    QVERIFY2(terminal.waitForFinished(runLimitMs), "the run did not end");
    shown += terminal.readAll();
    QVERIFY2(shown.contains("\r" + rendering + "00:00"), shown.right(600).constData());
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
    if (narrowedTo > 0) {
        // The rewrites after the resize fit the narrower terminal; at least one came. What was
        // read of the line before it may have been a part.
        const int next = shown.indexOf('\r', narrowedAt);
        const QStringList after = QString::fromUtf8(shown.mid(next, cleared - next))
                                      .remove(QStringLiteral("\x1b[K"))
                                      .split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        QVERIFY2(next >= 0 && !after.isEmpty(), shown.constData());
        for (const QString &line : after)
            QVERIFY2(line.size() < narrowedTo, qPrintable(line));
    }
    if (columns == 0) {
        QVERIFY2(lines.contains(QStringLiteral("Checking the scene… 00:00")), shown.constData());
        QVERIFY2(lines.contains(QStringLiteral("Unpacking the scene… 00:00")), shown.constData());
        // The render's line is told with the samples, every fifth second.
        const QRegularExpression told(QStringLiteral("\\ARendering… \\d\\d:(\\d\\d)"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = told.match(line);
            QVERIFY2(!match.hasMatch() || match.captured(1).toInt() % 5 == 0, qPrintable(line));
        }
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
