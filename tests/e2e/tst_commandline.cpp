#include "programsandbox.h"
#include "run/programversion.h"
#include "testsupport.h"
#include "virtualdisplay.h"

#include <QtTest>

#include <unistd.h>

// The built program's command line as a user meets it: help, version, wrong flags, the output
// folder and the display, with and without a display; and where its logs go when its own folder
// cannot be written.
class tst_commandline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstLine_data();
    void firstLine();
    void logsOfAReadOnlyProgramFolder_data();
    void logsOfAReadOnlyProgramFolder();
    void startsThatWriteNoLog_data();
    void startsThatWriteNoLog();
    void namedAsStarted();
    void lostOutput_data();
    void lostOutput();
    void startsOfOneSecondAndOnePidKeepALogEach();

private:
    VirtualDisplay display;
};

namespace {

const char usageStart[] = "Usage: VexaBenchmark [";
const char runningLine[] = "Vexa Benchmark running...";
// A display that no server serves.
const char nowhere[] = ":9876";
// Used as user and as group number when the tests run as root.
constexpr uid_t nobody = 65534;

QString firstLineOf(const QByteArray &text)
{
    return QString::fromUtf8(text.left(text.indexOf('\n')));
}

// Starts a program with its standard output on a pipe whose reader has already gone, and the
// pipe's signal as a shell leaves it.
const char closedPipe[] = "import os, signal, sys\n"
                          "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
                          "r, w = os.pipe()\n"
                          "os.close(r)\n"
                          "os.dup2(w, 1)\n"
                          "os.execv(sys.argv[1], sys.argv[1:])\n";

} // namespace

void tst_commandline::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark")));
    if (!display.start())
        qWarning("%s: the rows on a desktop are skipped", qPrintable(display.errorText()));
}

void tst_commandline::firstLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // <start>: the folder the program is started in
    QTest::addColumn<QString>("screen"); // "none", "desktop" or "nowhere" (DISPLAY names no server)
    QTest::addColumn<QString>("language"); // LANG; empty for the test's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stream"); // where the first line is printed: "out" or "err"
    QTest::addColumn<QString>("line"); // the start of that first line

    const QString version = QStringLiteral("VexaBenchmark ") + programversion::versionText();
    for (const QString screen : { "none", "desktop" }) {
        const auto row = [&screen](const char *name) -> QTestData & {
            return QTest::addRow(
                "%s, %s", name, screen == QLatin1String("none") ? "no display" : "on a desktop");
        };
        row("help") << QStringList { "--help" } << screen << QString() << 0 << "out" << usageStart;
        row("short help") << QStringList { "-h" } << screen << QString() << 0 << "out"
                          << usageStart;
        row("version") << QStringList { "--version" } << screen << QString() << 0 << "out"
                       << version;
        row("short version") << QStringList { "-V" } << screen << QString() << 0 << "out"
                             << version;
        row("unknown flag") << QStringList { "--nosuchflag" } << screen << QString() << 1 << "err"
                            << "VexaBenchmark: unknown flag '--nosuchflag'";
        row("wrong value")
            << QStringList { "--silence=maybe" } << screen << QString() << 1 << "err"
            << "VexaBenchmark: --silence is a switch: give it alone, or as --silence=true or "
               "--silence=false, not 'maybe'";
        row("value missing") << QStringList { "--outputPath" } << screen << QString() << 1 << "err"
                             << "VexaBenchmark: --outputPath needs a value";
        row("help among other flags")
            << QStringList { "--silence", "--outputPath=<start>/missing", "--help" } << screen
            << QString() << 0 << "out" << usageStart;
        row("help with a wrong flag")
            << QStringList { "--help", "--nosuchflag" } << screen << QString() << 1 << "err"
            << "VexaBenchmark: unknown flag '--nosuchflag'";
        row("Qt's own options beside the flags")
            << QStringList { "-platform", "offscreen", "-reverse", "--version" } << screen
            << QString() << 0 << "out" << version;
    }

    // Without a renderer installed, a headless run that starts fails at its first stage and,
    // with no screen, ends with 1 after "running"; one refused at the start prints nothing.
    const auto headless = [](const char *name, const QString &outputPath, int exitCode,
                              const char *stream, const QString &line) {
        QTest::newRow(name) << QStringList { "--silence", "--outputPath=" + outputPath } << "none"
                            << QString() << exitCode << stream << line;
    };
    headless("output folder empty", QString(), 1, "out", runningLine);
    headless("output folder a file", "a file", 1, "err",
        "VexaBenchmark: the output folder <start>/a file is not a folder");
    headless("output folder missing", "<start>/missing/deeper", 1, "err",
        "VexaBenchmark: the output folder <start>/missing/deeper does not exist");
    headless("output folder unwritable", "<read-only>", 1, "err",
        "VexaBenchmark: the output folder <read-only> cannot be written");
    headless("relative output folder", "out", 1, "out", runningLine);
    headless("relative output folder is not the program's", "beside the program", 1, "err",
        "VexaBenchmark: the output folder <start>/beside the program does not exist");
    headless("output folder of other letters", QStringLiteral("结果"), 1, "out", runningLine);
    headless("missing output folder of other letters", QStringLiteral("结果 二"), 1, "err",
        QStringLiteral("VexaBenchmark: the output folder <start>/结果 二 does not exist"));
    QTest::newRow("output folder in two words")
        << QStringList { "--silence", "--outputPath", "out" } << "none" << QString() << 1 << "out"
        << runningLine;

    QTest::newRow("garbage LANG, version") << QStringList { "--version" } << "none"
                                           << "xx_YY.garbage@@" << 0 << "out" << version;
    QTest::newRow("garbage LANG, headless") << QStringList { "--silence" } << "none"
                                            << "xx_YY.garbage@@" << 1 << "out" << runningLine;

    QTest::newRow("window without a display")
        << QStringList() << "none" << QString() << 1 << "err"
        << "VexaBenchmark: no display can be reached (DISPLAY is not set)";
    // Qt would abort when the plugin it is told to take does not open.
    QTest::newRow("a platform plugin that does not open")
        << QStringList { "-platform", "eglfs", "--silence" } << "none" << QString() << 1 << "err"
        << "VexaBenchmark: no window system could be opened (Qt's platform plugin \"eglfs\")";
    QTest::newRow("window with DISPLAY pointing nowhere")
        << QStringList() << "nowhere" << QString() << 1 << "err"
        << QStringLiteral("VexaBenchmark: no display can be reached at DISPLAY=") + nowhere;
    QTest::newRow("headless with DISPLAY pointing nowhere")
        << QStringList { "--silence" } << "nowhere" << QString() << 1 << "out" << runningLine;
    QTest::newRow("help with DISPLAY pointing nowhere")
        << QStringList { "--help" } << "nowhere" << QString() << 0 << "out" << usageStart;
}

// Exit code and first line of each; a start that ends before its run prints nothing on the
// other stream.
void tst_commandline::firstLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, screen);
    QFETCH(QString, language);
    QFETCH(int, exitCode);
    QFETCH(QString, stream);
    QFETCH(QString, line);
    if (screen == QLatin1String("desktop") && display.name().isEmpty())
        QSKIP("no virtual desktop");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QDir root(sandbox.root());
    const QString start = root.filePath(QStringLiteral("start"));
    QVERIFY(root.mkpath(QStringLiteral("start/out")));
    QVERIFY(root.mkpath(QStringLiteral("start/结果")));
    QVERIFY(root.mkpath(QStringLiteral("program/beside the program")));
    QVERIFY(testsupport::writeFile(start + QStringLiteral("/a file"), "taken"));
    QString readOnly = root.filePath(QStringLiteral("start/read-only"));
    QVERIFY(root.mkpath(readOnly));
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    // Permissions do not stop the superuser; the process table's folders stop everyone.
    if (geteuid() == 0)
        readOnly = QStringLiteral("/proc/self");
    const auto filled = [&](QString text) {
        return text.replace(QLatin1String("<start>"), start)
            .replace(QLatin1String("<read-only>"), readOnly);
    };
    for (QString &argument : arguments)
        argument = filled(argument);

    QProcessEnvironment environment = sandbox.environment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));
    if (screen == QLatin1String("desktop"))
        environment.insert(QStringLiteral("DISPLAY"), display.name());
    else if (screen == QLatin1String("nowhere"))
        environment.insert(QStringLiteral("DISPLAY"), QLatin1String(nowhere));
    if (!language.isEmpty())
        environment.insert(QStringLiteral("LANG"), language);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(start);
    program.start(sandbox.program(), arguments);
    QVERIFY(program.waitForFinished(30000));
    QFile::setPermissions(root.filePath(QStringLiteral("start/read-only")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    const QByteArray story = "standard output:\n" + out + "\nstandard error:\n" + err;

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, story.constData());
    const QString first = firstLineOf(stream == QLatin1String("out") ? out : err);
    QVERIFY2(first.startsWith(filled(line)), story.constData());
    if (line != QLatin1String(runningLine))
        QVERIFY2((stream == QLatin1String("out") ? err : out).isEmpty(), story.constData());
    // Nothing was unpacked or written into the output folders.
    QCOMPARE(
        QDir(start + QStringLiteral("/out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

void tst_commandline::logsOfAReadOnlyProgramFolder_data()
{
    QTest::addColumn<QString>("state"); // what names the state folder: a variable, HOME or none

    QTest::newRow("XDG_STATE_HOME") << "XDG_STATE_HOME";
    QTest::newRow("the state folder below HOME") << "HOME";
    // No folder is made at the system's root: the program says the log has no place.
    QTest::newRow("neither, without a home folder") << "none";
}

// An installed copy: the program's folder takes no files, so the log goes into the user's state
// folder without a word on the terminal (it is the usual place), and the oldest logs there give
// way to the new one.
void tst_commandline::logsOfAReadOnlyProgramFolder()
{
    QFETCH(QString, state);
    const bool stateHomeSet = state == QLatin1String("XDG_STATE_HOME");
    const bool noHome = state == QLatin1String("none");
    // The superuser writes everywhere: the program then runs as an ordinary user, who owns the
    // sandbox but not the program's folder, and must reach the sandbox wherever the clone is.
    const bool asNobody = geteuid() == 0;

    ProgramSandbox sandbox(asNobody ? QStringLiteral("/tmp") : QDir::tempPath());
    QVERIFY(sandbox.isValid());
    const QDir root(sandbox.root());
    const QString home = root.filePath(QStringLiteral("home"));
    const QString logs = stateHomeSet ? root.filePath(QStringLiteral("state/VexaBenchmark/logs"))
                                      : home + QStringLiteral("/.local/state/VexaBenchmark/logs");
    QVERIFY(QDir().mkpath(logs));
    QStringList old;
    for (int i = 0; i < 25 && !noHome; ++i) {
        old << QStringLiteral("Render_Test_20240101-0000%1.%2")
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(1000 + i);
        QVERIFY(testsupport::writeFile(logs + QLatin1Char('/') + old.last(), "old\n"));
    }
    QVERIFY(testsupport::writeFile(logs + QStringLiteral("/notes.txt"), "mine\n"));

    QProcessEnvironment environment = sandbox.environment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_STATE_HOME" })
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home);
    if (noHome)
        environment.remove(QStringLiteral("HOME"));
    if (stateHomeSet)
        environment.insert(
            QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));

    QProcess program;
    program.setProcessEnvironment(environment);
    if (asNobody) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: no ordinary user to run the program as");
        QVERIFY(QProcess::execute(QStringLiteral("chown"),
                    { QStringLiteral("-R"), QStringLiteral("%1:%1").arg(nobody), sandbox.root() })
            == 0);
        QVERIFY(QProcess::execute(QStringLiteral("chown"),
                    { QStringLiteral("-h"), QStringLiteral("root:root"),
                        root.filePath(QStringLiteral("program")), sandbox.program() })
            == 0);
        QVERIFY(QFile::setPermissions(sandbox.root(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        program.start(setpriv,
            QStringList { QStringLiteral("--reuid=%1").arg(nobody),
                QStringLiteral("--regid=%1").arg(nobody), QStringLiteral("--clear-groups"),
                sandbox.program(), QStringLiteral("--silence") });
    } else {
        QVERIFY(QFile::setPermissions(
            root.filePath(QStringLiteral("program")), QFile::ReadOwner | QFile::ExeOwner));
        program.start(sandbox.program(), { QStringLiteral("--silence") });
    }
    QVERIFY(program.waitForFinished(30000));
    QFile::setPermissions(root.filePath(QStringLiteral("program")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(program.exitCode() == 1, err.constData());
    QVERIFY2(err.contains("Test failed"), err.constData()); // it ran, to the first stage
    if (noHome) {
        QVERIFY2(err.startsWith("VexaBenchmark: the program folder cannot be written, nor "
                                "$XDG_STATE_HOME/VexaBenchmark/logs: the user has no folder for "
                                "it: neither XDG_STATE_HOME nor HOME names one; no log is kept\n"),
            err.constData());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("program/logs"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/.local/state/VexaBenchmark")));
        return;
    }

    QVERIFY2(
        !err.contains("program folder") && !err.contains(QFile::encodeName(logs)), err.constData());
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("program/logs"))));

    QStringList kept = QDir(logs).entryList({ QStringLiteral("Render_Test_*") }, QDir::Files);
    QCOMPARE(kept.size(), 20);
    const QString current = kept.takeLast();
    QVERIFY(!old.contains(current));
    QVERIFY(testsupport::readFile(logs + QLatin1Char('/') + current).contains("VexaPerfTool beg"));
    QCOMPARE(kept, old.mid(6));
    QVERIFY(QFile::exists(logs + QStringLiteral("/notes.txt")));
}

void tst_commandline::startsThatWriteNoLog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("help") << QStringList { "--help" } << 0;
    QTest::newRow("version") << QStringList { "-V" } << 0;
    QTest::newRow("history") << QStringList { "--history" } << 0;
    QTest::newRow("history as JSON") << QStringList { "--history=json" } << 0;
    QTest::newRow("a word that is not a flag") << QStringList { "stray" } << 1;
}

// Starts that only answer leave no log behind, in the program's folder or the user's; the
// answer is all they print.
void tst_commandline::startsThatWriteNoLog()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QDir root(sandbox.root());
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("GLOG_alsologtostderr"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(sandbox.program(), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QByteArray err = program.readAllStandardError();

    QVERIFY2(program.exitCode() == exitCode, err.constData());
    QVERIFY2(exitCode != 0 ? err.count('\n') == 2 : err.isEmpty(), err.constData());
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("program/logs"))));
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("state/VexaBenchmark/logs"))));
}

// The installed command passes the name it was started by: the usage and the messages say it.
void tst_commandline::namedAsStarted()
{
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("VEXA_COMMAND_NAME"), QStringLiteral("vexa-benchmark"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(sandbox.program(), { QStringLiteral("--help") });
    QVERIFY(program.waitForFinished(30000));
    QVERIFY(program.readAllStandardOutput().startsWith("Usage: vexa-benchmark [--history"));

    program.start(sandbox.program(), { QStringLiteral("stray") });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(),
        QByteArray("vexa-benchmark: 'stray' is not a flag\nTry 'vexa-benchmark --help'.\n"));
}

void tst_commandline::lostOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output"); // "full" (a full disk) or "closed pipe"
    QTest::addColumn<int>("exitCode");

    for (const char *flag : { "--version", "--help", "--history", "--history=json" }) {
        QTest::addRow("%s to a full disk", flag) << QStringList { flag } << "full" << 1;
        QTest::addRow("%s into a closed pipe", flag) << QStringList { flag } << "closed pipe" << 0;
    }
}

// Words to the standard output that were lost are a failure, told on the error stream; a pipe
// whose reader has gone ends the start quietly, as its reader expects.
void tst_commandline::lostOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(int, exitCode);

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    program.setProcessEnvironment(sandbox.environment());
    if (output == QLatin1String("full")) {
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(sandbox.program(), arguments);
    } else {
        program.start(QStringLiteral("python3"),
            QStringList { QStringLiteral("-c"), QLatin1String(closedPipe), sandbox.program() }
                + arguments);
    }
    QVERIFY(program.waitForFinished(30000));
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, err.constData());
    if (exitCode == 0)
        QVERIFY2(err.isEmpty(), err.constData());
    else
        QCOMPARE(err,
            QByteArray("VexaBenchmark: the standard output could not be written: No space left on "
                       "device\n"));
}

// In fresh PID namespaces (containers, and this suite) every start may have the same process
// number; two such starts in one second each keep a log of their own.
void tst_commandline::startsOfOneSecondAndOnePidKeepALogEach()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()
        || QProcess::execute(unshare,
               { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                   QStringLiteral("true") })
            != 0)
        QSKIP("no PID namespace here for the starts");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QDir logs(sandbox.root() + QStringLiteral("/program/logs"));
    QStringList names;
    QByteArray errors;
    // Each pair starts at once; a pair that the turn of a second parts is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QDir(logs).removeRecursively();
        errors.clear();
        QProcess starts[2];
        for (int i = 0; i < 2; ++i) {
            // The single-instance guard is each start's own: both run.
            const QString guard = sandbox.root() + QStringLiteral("/guard-%1").arg(i);
            QVERIFY(QDir().mkpath(guard));
            QProcessEnvironment environment = sandbox.environment();
            for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
                environment.remove(QLatin1String(name));
            environment.insert(QStringLiteral("VEXA_INSTANCE_DIR"), guard);
            starts[i].setProcessEnvironment(environment);
            starts[i].start(unshare,
                { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                    sandbox.program(), QStringLiteral("--silence") });
        }
        for (QProcess &start : starts) {
            QVERIFY(start.waitForFinished(30000));
            errors += start.readAllStandardError();
        }
        names = logs.entryList({ QStringLiteral("Render_Test_*") }, QDir::Files, QDir::Name);
        // Render_Test_<date>-<time>.<process number>…: the same for both.
        if (names.size() != 2 || names.at(0).section('.', 0, 1) == names.at(1).section('.', 0, 1))
            break;
    }
    QVERIFY2(!errors.contains("Could not create log file"), errors.constData());
    QCOMPARE(names.size(), 2);
    QCOMPARE(names.at(0).section('.', 0, 1), names.at(1).section('.', 0, 1));
    for (const QString &name : names)
        QVERIFY(testsupport::readFile(logs.filePath(name)).contains("VexaPerfTool beg"));
}

QTEST_GUILESS_MAIN(tst_commandline)
#include "tst_commandline.moc"
