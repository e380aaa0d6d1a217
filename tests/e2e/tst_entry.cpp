#include "programsandbox.h"
#include "virtualdisplay.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

// The built program's start, run as a real process in a sandbox: flags, the headless start, the
// terms dialog of a first windowed start, and the single-instance guard.
class tst_entry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flagErrors_data();
    void flagErrors();
    void headlessStart_data();
    void headlessStart();
    void headlessWithoutConsole();
    void scriptsRunShowsNoWindow();
    void headlessFlagsOfAWindowedStart_data();
    void headlessFlagsOfAWindowedStart();
    void termsOnFirstWindowedStart_data();
    void termsOnFirstWindowedStart();
    void endedWhileTermsAreOpen_data();
    void endedWhileTermsAreOpen();
    void termsAccepted();
    void termsAcceptedWithAStoreThatCannotBeWritten_data();
    void termsAcceptedWithAStoreThatCannotBeWritten();
    void windowIdentity();
    void secondInstance_data();
    void secondInstance();
    void startsAtTheSameMoment();
    void startAfterFirstWasKilled_data();
    void startAfterFirstWasKilled();
    void refusedWithoutAGuard_data();
    void refusedWithoutAGuard();
    void everyStartMeetsBothGuards_data();
    void everyStartMeetsBothGuards();

private:
    VirtualDisplay display;
};

namespace {

const QByteArray runningLine = "Vexa Benchmark running...\n\n";
const char agreement[] = "BenchmarkAgreeLicense";
// Logged when the run's first stage finds no renderer, the end of a run in an empty sandbox.
const QByteArray notInstalledLine
    = "There is no Vexa Render in this computer, please install first";

// Collects what the process prints until the text appears or the time is up.
bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &wanted, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    process.waitForStarted(timeoutMs);
    while (!output.contains(wanted) && !deadline.hasExpired()
        && process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    return output.contains(wanted);
}

bool waitForGuard(const ProgramSandbox &sandbox, QProcess &process, int timeoutMs)
{
    process.waitForStarted(timeoutMs);
    return QTest::qWaitFor(
               [&] { return sandbox.guardHeld() || process.state() != QProcess::Running; },
               timeoutMs)
        && process.state() == QProcess::Running && sandbox.guardHeld();
}

// A first instance that has accepted the terms and waits in its window, holding the guard.
bool startHoldingTheGuard(ProgramSandbox &sandbox, QProcess &first,
    const QProcessEnvironment &environment = QProcessEnvironment())
{
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    first.setProcessEnvironment(environment.isEmpty() ? sandbox.environment() : environment);
    first.start(sandbox.program(), QStringList());
    return waitForGuard(sandbox, first, 20000);
}

// A network namespace of the test's own, held by a process that sleeps in it: the user's guard
// is a name in the abstract socket namespace, which belongs to the network namespace, so that
// starts entered into it meet only each other and none of the user's other programs.
class PrivateNetwork
{
public:
    bool start()
    {
        if (::geteuid() != 0)
            return false;
        holder.start(QStringLiteral("unshare"),
            { QStringLiteral("--net"), QStringLiteral("sleep"), QStringLiteral("600") });
        if (!holder.waitForStarted(5000))
            return false;
        // unshare has entered the namespace once it runs sleep.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(holder.processId());
        return QTest::qWaitFor(
            [&exe] { return QFileInfo(exe).symLinkTarget().endsWith(QLatin1String("/sleep")); },
            5000);
    }
    ~PrivateNetwork()
    {
        holder.kill();
        holder.waitForFinished(5000);
    }
    // Starts the program inside the namespace; nsenter becomes the program.
    void run(QProcess &process, const QString &program, const QStringList &arguments) const
    {
        process.start(QStringLiteral("nsenter"),
            QStringList { QStringLiteral("--net=/proc/%1/ns/net").arg(holder.processId()),
                QStringLiteral("--"), program }
                + arguments);
    }

private:
    QProcess holder;
};

// The log line of a start that took the guard.
bool waitForGuardLine(const ProgramSandbox &sandbox, QProcess &process, int timeoutMs)
{
    process.waitForStarted(timeoutMs);
    const auto held = [&sandbox] {
        return sandbox.logText().contains("single-instance guard: @VexaBenchmark-instance-");
    };
    (void)QTest::qWaitFor(
        [&] { return held() || process.state() != QProcess::Running; }, timeoutMs);
    return process.state() == QProcess::Running && held();
}

// A user's runtime folder (/run/user/<uid>) of the test's own: a mount namespace, held by a
// process that sleeps in it, whose /run is a fresh one holding that folder alone. Starts entered
// into it share that folder, and with it the lock of the user's guard, whatever their network.
class PrivateRuntime
{
public:
    bool start()
    {
        holder.start(QStringLiteral("unshare"),
            { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o mode=755 none /run && mkdir -m 700 -p "
                               "/run/user/%1 && exec sleep 600")
                    .arg(::geteuid()) });
        if (!holder.waitForStarted(5000))
            return false;
        const QString exe = QStringLiteral("/proc/%1/exe").arg(holder.processId());
        return QTest::qWaitFor(
            [&exe] { return QFileInfo(exe).symLinkTarget().endsWith(QLatin1String("/sleep")); },
            5000);
    }
    ~PrivateRuntime()
    {
        holder.kill();
        holder.waitForFinished(5000);
    }
    QString mountNamespace() const
    {
        return QStringLiteral("--mount=/proc/%1/ns/mnt").arg(holder.processId());
    }

private:
    QProcess holder;
};

// Another user's program in the network, as anyone may start one: bound to the user's guard
// name as uid 65534, listening, until its input closes.
const char squatter[] = "import os, socket, sys\n"
                        "os.setgid(65534)\n"
                        "os.setuid(65534)\n"
                        "s = socket.socket(socket.AF_UNIX)\n"
                        "s.bind(b'\\0' + sys.argv[1].encode())\n"
                        "s.listen(16)\n"
                        "print('bound', flush=True)\n"
                        "sys.stdin.read()\n";
// Keeps the name's waiting room full of knocks, as another user can, until it is ended; says
// "full" once the room first refuses a knock.
const char flooder[] = "import os, socket, sys, time\n"
                       "os.setgid(65534)\n"
                       "os.setuid(65534)\n"
                       "told = False\n"
                       "while True:\n"
                       "    s = socket.socket(socket.AF_UNIX)\n"
                       "    s.setblocking(False)\n"
                       "    try:\n"
                       "        s.connect(b'\\0' + sys.argv[1].encode())\n"
                       "    except BlockingIOError:\n"
                       "        if not told:\n"
                       "            print('full', flush=True)\n"
                       "            told = True\n"
                       "    s.close()\n";

QProcessEnvironment onDisplay(QProcessEnvironment environment, const QString &display)
{
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

} // namespace

void tst_entry::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark")));
    if (!display.start())
        qWarning("%s: the tests that need a desktop are skipped", qPrintable(display.errorText()));
}

void tst_entry::flagErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // Every refusal names the program, says what is wrong and points to the help, in the same
    // two lines, whether the flag library or the program itself finds the fault.
    QTest::newRow("unknown flag") << QStringList { "--nosuchflag" }
                                  << QByteArray("unknown flag '--nosuchflag'");
    QTest::newRow("malformed bool") << QStringList { "--silence=maybe" }
                                    << QByteArray("--silence is a switch: give it alone, or as "
                                                  "--silence=true or --silence=false, not 'maybe'");
    QTest::newRow("missing value")
        << QStringList { "--outputPath" } << QByteArray("--outputPath needs a value");
    QTest::newRow("unknown flag of a headless start")
        << QStringList { "--silence", "--nosuchflag" } << QByteArray("unknown flag '--nosuchflag'");
    QTest::newRow("a negated switch with a value")
        << QStringList { "--nosilence=true" } << QByteArray("--nosilence takes no value");
    QTest::newRow("a word that is not a flag")
        << QStringList { "--silence", "stray" } << QByteArray("'stray' is not a flag");
    QTest::newRow("renders out of range") << QStringList { "--silence",
        "--runs=0" } << QByteArray("--runs must be a whole number from 1 to 10");
    QTest::newRow("renders not a number") << QStringList { "--silence", "--runs", "x" }
                                          << QByteArray("--runs takes a whole number, not 'x'");
}

void tst_entry::flagErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    program.setProcessEnvironment(sandbox.environment());
    program.start(sandbox.program(), arguments);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(),
        "VexaBenchmark: " + message + "\nTry 'VexaBenchmark --help'.\n");
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // The flags come first: no log was opened, the terms were never reached.
    QVERIFY(sandbox.logText().isEmpty());
    QVERIFY(!sandbox.hasUserHive());
    QVERIFY(!sandbox.guardHeld());
}

void tst_entry::headlessStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("screen");

    QTest::newRow("double dash on a desktop") << QStringList { "--silence" } << "desktop";
    QTest::newRow("single dash with value and output path on a desktop")
        << QStringList { "-silence=true", "--outputPath", "." } << "desktop";
    QTest::newRow("offscreen") << QStringList { "--silence" } << "offscreen";
    QTest::newRow("no display at all") << QStringList { "--silence" } << "none";
}

// No renderer is installed in the sandbox: the run fails in its first stage, while the console
// shows only that the run began. On a desktop the window stays for the user to read and close;
// without a screen nobody could, so the program says why on its error stream and ends.
void tst_entry::headlessStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, screen);

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcessEnvironment environment = sandbox.environment();
    if (screen == QLatin1String("desktop")) {
        if (display.name().isEmpty())
            QSKIP("no virtual desktop");
        environment = onDisplay(environment, display.name());
    } else if (screen == QLatin1String("none")) {
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QLatin1String(name));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(sandbox.program(), arguments);
    QByteArray output;
    QVERIFY2(waitForOutput(program, output, runningLine, 20000), output.constData());
    if (screen == QLatin1String("desktop")) {
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.logText().contains(notInstalledLine), 20000);
        // A program that ends after its failed run ends at once; these 300 ms give it the time.
        QVERIFY(!program.waitForFinished(300));
        output += program.readAllStandardOutput();
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(sandbox.guardHeld());
    } else {
        QVERIFY(program.waitForFinished(20000));
        output += program.readAllStandardOutput();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QByteArray errors = program.readAllStandardError();
        QByteArray reason;
        for (const QByteArray &line : errors.split('\n')) {
            if (line.startsWith("Test failed"))
                reason = line;
        }
        QCOMPARE(reason,
            QByteArray("Test failed: Vexa Render is not installed yet. Please install it "
                       "first.\t\xE2\x9A\xA0"));
    }
    QCOMPARE(output, runningLine);

    QCOMPARE(sandbox.uninstallValue(QLatin1String(agreement)).toBool(), true);
    const QByteArray log = sandbox.logText();
    QVERIFY(log.contains("VexaPerfTool beg"));
    QVERIFY(log.contains("0 argv: " + QFile::encodeName(sandbox.program())));
    QVERIFY(log.contains("parse command line:" + QByteArray::number(arguments.size() + 1)));
    QVERIFY(log.contains("silence: 1\n"));
    QVERIFY(!log.contains("AttachConsole failed"));
    program.kill();
    program.waitForFinished(5000);
}

// A run whose result goes to a script as JSON opens no window on the desktop: its failure ends
// it, said on the error stream, as where there is no screen.
void tst_entry::scriptsRunShowsNoWindow()
{
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(sandbox.program(), { QStringLiteral("--silence"), QStringLiteral("--json") });
    bool windowSeen = false;
    QDeadlineTimer deadline(20000);
    while (!program.waitForFinished(50) && !deadline.hasExpired())
        windowSeen = windowSeen || display.waitForWindow(QStringLiteral("VexaBenchmark"), 0) != 0;
    QVERIFY2(program.state() == QProcess::NotRunning, "the failed run did not end");
    QVERIFY(!windowSeen);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(program.readAllStandardError().contains(
        "Test failed: Vexa Render is not installed yet. Please install it first."));
}

// Started with its standard output closed (from a shortcut, say), the program has no console
// to attach to; its printed lines must not end up in the log file that took the stream's place.
void tst_entry::headlessWithoutConsole()
{
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("exec \"$0\" --silence >&-"), sandbox.program() });
    QVERIFY(waitForGuard(sandbox, program, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(sandbox.logText().contains(notInstalledLine), 20000);
    QCOMPARE(program.state(), QProcess::Running);
    const QByteArray log = sandbox.logText();
    QVERIFY2(
        log.contains("AttachConsole failed, create its own console, error: 9\n"), log.constData());
    QVERIFY(!log.contains("Vexa Benchmark running"));
    // The closed stream's number is held by the null device, not by whatever was opened next.
    const QString output = QStringLiteral("/proc/%1/fd/1").arg(program.processId());
    QCOMPARE(QFileInfo(output).symLinkTarget(), QStringLiteral("/dev/null"));
    program.kill();
    program.waitForFinished(5000);
}

void tst_entry::headlessFlagsOfAWindowedStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("said");

    const QString output = QStringLiteral("VexaBenchmark: --outputPath is ignored: it names the "
                                          "folder of a headless run's result file (--silence).");
    const QString runs = QStringLiteral(
        "VexaBenchmark: --runs is ignored: it repeats the render of a headless run only "
        "(--silence).");
    const QString json = QStringLiteral(
        "VexaBenchmark: --json is ignored: it prints the result of a headless run only "
        "(--silence).");
    QTest::newRow("output folder") << QStringList { "--outputPath=." } << QStringList { output };
    QTest::newRow("renders") << QStringList { "--runs=2" } << QStringList { runs };
    QTest::newRow("JSON") << QStringList { "--json" } << QStringList { json };
    QTest::newRow("all three, said in one order") << QStringList { "--json", "--runs", "3",
        "--outputPath", "/nowhere" } << QStringList { output, runs, json };
}

// The flags of a headless run alone are said to be ignored by a windowed start, all alike, and
// the start goes on as without them: to the terms.
void tst_entry::headlessFlagsOfAWindowedStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, said);
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(sandbox.program(), arguments);
    QVERIFY(display.waitForWindow(QStringLiteral("Vexa Benchmark Tool License"), 20000));
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    const QStringList lines
        = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, said);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

void tst_entry::termsOnFirstWindowedStart_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<QSize>("size");

    QTest::newRow("desktop without a resolution") << QByteArray() << QSize(637, 432);
    QTest::newRow("desktop at 96 dpi") << QByteArray("Xft.dpi:\t96\n") << QSize(637, 432);
    QTest::newRow("desktop at 120 dpi")
        << QByteArray("Xft.antialias:\t1\nXft.dpi:\t120\n") << QSize(796, 540);
    QTest::newRow("desktop at 192 dpi") << QByteArray("Xft.dpi:\t192\n") << QSize(1274, 864);
}

// Terms not yet accepted: the dialog comes first, scaled by the desktop's resolution; closing it
// ends the program with 0 and leaves the terms unaccepted.
void tst_entry::termsOnFirstWindowedStart()
{
    QFETCH(QByteArray, resources);
    QFETCH(QSize, size);
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(display.setResources(resources));
    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(sandbox.program(), QStringList());
    const unsigned long terms
        = display.waitForWindow(QStringLiteral("Vexa Benchmark Tool License"), 20000);
    display.setResources(QByteArray());
    QVERIFY(terms);
    QCOMPARE(display.windowSize(terms), size);
    QCOMPARE(sandbox.uninstallValue(QLatin1String(agreement)), QVariant(false));
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(!sandbox.guardHeld());

    QVERIFY(display.closeWindow(terms));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(sandbox.uninstallValue(QLatin1String(agreement)).toBool(), false);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

void tst_entry::endedWhileTermsAreOpen_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("interrupted") << int(SIGINT);
    QTest::newRow("its terminal closed") << int(SIGHUP);
}

// Asked by the system to end while the terms are shown, the program ends as it does later, with
// the request's code, and the terms stay unaccepted.
void tst_entry::endedWhileTermsAreOpen()
{
    QFETCH(int, signal);
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(sandbox.program(), QStringList());
    QVERIFY(display.waitForWindow(QStringLiteral("Vexa Benchmark Tool License"), 20000));
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    QCOMPARE(sandbox.uninstallValue(QLatin1String(agreement)).toBool(), false);
    QVERIFY(!sandbox.guardHeld());
}

// Accepted once, with the keyboard: the program goes on past the terms and stores the acceptance;
// the next start asks no more.
void tst_entry::termsAccepted()
{
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    const QString termsTitle = QStringLiteral("Vexa Benchmark Tool License");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QProcessEnvironment environment = onDisplay(sandbox.environment(), display.name());
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(sandbox.program(), QStringList());
    const unsigned long terms = display.waitForWindow(termsTitle, 20000);
    QVERIFY(terms);
    QVERIFY(display.pressKey(terms, "Return"));
    QVERIFY(waitForGuard(sandbox, first, 10000));
    QCOMPARE(sandbox.uninstallValue(QLatin1String(agreement)).toBool(), true);
    QVERIFY(!display.waitForWindow(termsTitle, 0));
    first.kill();
    first.waitForFinished(5000);

    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(sandbox.program(), QStringList());
    QVERIFY(waitForGuard(sandbox, next, 20000));
    QVERIFY(!display.waitForWindow(termsTitle, 0));
    next.kill();
    next.waitForFinished(5000);
}

void tst_entry::termsAcceptedWithAStoreThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("a read-only registry folder") << "read-only";
    QTest::newRow("a store that cannot be read") << "big-endian";
}

// Accepted, but the store cannot keep it: the user is told that the terms could not be
// remembered, and the program goes on to its window.
void tst_entry::termsAcceptedWithAStoreThatCannotBeWritten()
{
    QFETCH(QString, store);
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    sandbox.setUninstallValue(QLatin1String(agreement), false);
    const QString folder = sandbox.registryDir();
    const QString hive = folder + QStringLiteral("/HKEY_CURRENT_USER.reg");
    QByteArray before;
    bool mounted = false;
    if (store == QLatin1String("read-only")) {
        // Root writes through a folder's modes: a read-only mount of it stops root as well.
        if (::geteuid() == 0) {
            QCOMPARE(QProcess::execute("mount", { "--bind", folder, folder }), 0);
            mounted = true;
            QCOMPARE(QProcess::execute("mount", { "-o", "remount,bind,ro", folder }), 0);
        } else {
            QVERIFY(QFile::setPermissions(hive, QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
    } else {
        QFile file(hive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray little = file.readAll();
        file.close();
        before = QByteArray("\xFE\xFF", 2);
        for (int i = 2; i + 1 < little.size(); i += 2)
            before += little.mid(i + 1, 1) + little.mid(i, 1);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(before), before.size());
        file.close();
    }
    const auto restore = qScopeGuard([&] {
        if (mounted)
            QProcess::execute("umount", { folder });
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner);
    });

    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(sandbox.program(), QStringList());
    const unsigned long terms
        = display.waitForWindow(QStringLiteral("Vexa Benchmark Tool License"), 20000);
    QVERIFY(terms);
    QVERIFY(display.pressKey(terms, "Return"));
    const unsigned long box = display.waitForWindow(QStringLiteral("Warning"), 20000);
    QVERIFY2(box, "no word that the acceptance could not be remembered");
    QVERIFY(display.closeWindow(box));
    // The program goes on past the terms all the same.
    QVERIFY(waitForGuard(sandbox, program, 10000));
    program.kill();
    program.waitForFinished(5000);
    if (!before.isEmpty()) {
        QFile file(hive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    } else {
        QCOMPARE(sandbox.uninstallValue(QLatin1String(agreement)).toBool(), false);
    }
}

// Each window is one a task bar can name and show: a title, the program's icon, and the window
// class that the desktop entry's StartupWMClass names, however the program was started.
void tst_entry::windowIdentity()
{
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString command = sandbox.root() + QStringLiteral("/program/vexa-benchmark");
    QVERIFY(QFile::link(sandbox.program(), command));
    QProcess program;
    program.setProcessEnvironment(onDisplay(sandbox.environment(), display.name()));
    program.start(command, QStringList());
    const unsigned long terms
        = display.waitForWindow(QStringLiteral("Vexa Benchmark Tool License"), 20000);
    QVERIFY(terms);
    QCOMPARE(display.windowClass(terms), QStringList({ "vexa-benchmark", "VexaBenchmark" }));
    const QSize icon = display.windowIconSize(terms);
    QVERIFY(!icon.isEmpty());
    QVERIFY(display.pressKey(terms, "Return"));

    const unsigned long window = display.waitForWindow(QStringLiteral("VexaBenchmark"), 20000);
    QVERIFY(window);
    QCOMPARE(display.windowClass(window), QStringList({ "vexa-benchmark", "VexaBenchmark" }));
    QCOMPARE(display.windowIconSize(window), icon);
    program.kill();
    program.waitForFinished(5000);
}

void tst_entry::secondInstance_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<int>("exitCode");
    // The second start has temporary and runtime folders of its own, and both find the guard
    // where a user's start does, with no setting of the tests.
    QTest::addColumn<bool>("otherTemporaryFolder");

    const QByteArray running("VexaBenchmark is already running\n");
    QTest::newRow("English, windowed")
        << "xcb"
        << "C.UTF-8" << false << "warning" << QByteArray() << 0 << false;
    QTest::newRow("Chinese, windowed")
        << "xcb"
        << "zh_CN.UTF-8" << false << QStringLiteral("提示") << QByteArray() << 0 << false;
    // A headless start that could not run says so where its caller reads, and is no success.
    QTest::newRow("English, headless on a desktop")
        << "xcb"
        << "C.UTF-8" << true << "warning" << running << 1 << false;
    QTest::newRow("Chinese, headless on a desktop")
        << "xcb"
        << "zh_CN.UTF-8" << true << QStringLiteral("提示")
        << QStringLiteral("VexaBenchmark正在运行中\n").toUtf8() << 1 << false;
    // A box that no screen shows could never be closed: the message goes to the error stream.
    QTest::newRow("no screen, windowed")
        << "offscreen"
        << "C.UTF-8" << false << QString() << running << 0 << false;
    QTest::newRow("no screen, headless") << "offscreen"
                                         << "C.UTF-8" << true << QString() << running << 1 << false;
    QTest::newRow("another temporary and runtime folder")
        << "offscreen"
        << "C.UTF-8" << true << QString() << running << 1 << true;
}

// A second start meets the first one's guard: it says so in a message box (on the error stream
// as well for a headless start) and, once that is closed, ends with 0 when windowed, 1 when
// headless; the first instance runs on undisturbed.
void tst_entry::secondInstance()
{
    QFETCH(QString, platform);
    QFETCH(QString, language);
    QFETCH(bool, headless);
    QFETCH(QString, title);
    QFETCH(QByteArray, error);
    QFETCH(int, exitCode);
    QFETCH(bool, otherTemporaryFolder);
    if (platform == QLatin1String("xcb") && display.name().isEmpty())
        QSKIP("no virtual desktop");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    PrivateNetwork network;
    if (otherTemporaryFolder && !network.start())
        QSKIP("no network namespace of the test's own can be made here");
    QProcessEnvironment firstEnvironment = sandbox.environment();
    QProcess first;
    if (otherTemporaryFolder) {
        firstEnvironment.remove(QStringLiteral("VEXA_INSTANCE_DIR"));
        sandbox.setUninstallValue(QLatin1String(agreement), true);
        first.setProcessEnvironment(firstEnvironment);
        network.run(first, sandbox.program(), {});
        QVERIFY(waitForGuardLine(sandbox, first, 20000));
    } else {
        QVERIFY(startHoldingTheGuard(sandbox, first, firstEnvironment));
    }

    QProcessEnvironment environment = onDisplay(sandbox.environment(), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("LANG"), language);
    if (otherTemporaryFolder) {
        environment.remove(QStringLiteral("VEXA_INSTANCE_DIR"));
        const QString otherTemp = sandbox.root() + QStringLiteral("/other-tmp");
        QVERIFY(QDir().mkpath(otherTemp));
        environment.insert(QStringLiteral("TMPDIR"), otherTemp);
        const QString otherRuntime = sandbox.root() + QStringLiteral("/other-runtime");
        QVERIFY(QDir().mkpath(otherRuntime));
        QVERIFY(QFile::setPermissions(
            otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime);
    }
    QProcess second;
    second.setProcessEnvironment(environment);
    const QStringList arguments
        = headless ? QStringList { QStringLiteral("--silence") } : QStringList();
    if (otherTemporaryFolder)
        network.run(second, sandbox.program(), arguments);
    else
        second.start(sandbox.program(), arguments);
    if (!title.isEmpty()) {
        const unsigned long box = display.waitForWindow(title, 20000);
        QVERIFY(box);
        // The first instance's window stays on top of the others: the box stands in its layer.
        QVERIFY(display.staysOnTop(box));
        QVERIFY(display.closeWindow(box));
    }
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), exitCode);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    const QByteArray errors = second.readAllStandardError();
    if (!error.isEmpty())
        QVERIFY2(errors.endsWith(error), errors.constData());
    else
        QVERIFY2(!errors.contains("already running"), errors.constData());

    QCOMPARE(first.state(), QProcess::Running);
    if (!otherTemporaryFolder)
        QVERIFY(sandbox.guardHeld());
    first.kill();
    first.waitForFinished(5000);
}

// However the starts interleave, the test for a running instance and the taking of the guard
// are one step: exactly one of several starts at once runs.
void tst_entry::startsAtTheSameMoment()
{
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    constexpr int count = 4;
    QProcess starts[count];
    for (QProcess &start : starts) {
        start.setProcessEnvironment(sandbox.environment());
        start.start(sandbox.program(), QStringList());
    }
    int refused = 0;
    QDeadlineTimer deadline(30000);
    while (refused < count - 1 && !deadline.hasExpired()) {
        refused = 0;
        for (QProcess &start : starts) {
            if (start.state() == QProcess::NotRunning || start.waitForFinished(20))
                ++refused;
        }
    }
    QCOMPARE(refused, count - 1);
    QTRY_VERIFY(sandbox.guardHeld());
    int running = 0;
    for (QProcess &start : starts) {
        if (start.state() == QProcess::Running) {
            ++running;
            continue;
        }
        QCOMPARE(start.exitStatus(), QProcess::NormalExit);
        QCOMPARE(start.exitCode(), 0);
        QVERIFY(start.readAllStandardError().endsWith("VexaBenchmark is already running\n"));
    }
    QCOMPARE(running, 1);
    QVERIFY(sandbox.guardHeld());
    for (QProcess &start : starts) {
        start.kill();
        start.waitForFinished(5000);
    }
}

void tst_entry::startAfterFirstWasKilled_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("endsItself"); // takes the request and ends as its close button does

    QTest::newRow("killed") << int(SIGKILL) << false;
    QTest::newRow("terminated") << int(SIGTERM) << true;
    QTest::newRow("interrupted") << int(SIGINT) << true;
    QTest::newRow("its terminal closed") << int(SIGHUP) << true;
}

// An instance that ended without a word, or when the system asked it to, leaves nothing that
// the next start could take for a running instance.
void tst_entry::startAfterFirstWasKilled()
{
    QFETCH(int, signal);
    QFETCH(bool, endsItself);

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess first;
    QVERIFY(startHoldingTheGuard(sandbox, first));
    ::kill(pid_t(first.processId()), signal);
    QVERIFY(first.waitForFinished(5000));
    if (endsItself) {
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 128 + signal);
    } else {
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    }
    QVERIFY(!sandbox.guardHeld());

    // The next start runs (and, with no renderer installed and no screen, ends with its
    // reason) instead of saying that an instance is running.
    QProcess next;
    next.setProcessEnvironment(sandbox.environment());
    next.start(sandbox.program(), { QStringLiteral("--silence") });
    QByteArray output;
    QVERIFY2(waitForOutput(next, output, runningLine, 20000), output.constData());
    QVERIFY(next.waitForFinished(20000));
    QCOMPARE(next.exitCode(), 1);
    const QByteArray errors = next.readAllStandardError();
    QVERIFY2(!errors.contains("already running"), errors.constData());
    QVERIFY2(errors.contains("Test failed"), errors.constData());
}

void tst_entry::refusedWithoutAGuard_data()
{
    QTest::addColumn<QString>("kind"); // what stands where the guard should be
    QTest::addColumn<QByteArray>("why");
    QTest::addColumn<bool>("onDesktop"); // the reason in a box instead of on the error stream

    QTest::newRow("a guard folder made by another user")
        << "another user's folder" << QByteArray(": owned by another user (uid 65534)") << false;
    QTest::newRow("a folder in the lock file's place")
        << "a folder as the lock"
        << QByteArray("/renderTest.lock: a folder in the lock file's place") << false;
    QTest::newRow("a link in the lock file's place")
        << "a link as the lock" << QByteArray("/renderTest.lock: a link in the lock file's place")
        << false;
    QTest::newRow("a link in the lock file's place, on a desktop")
        << "a link as the lock" << QByteArray("/renderTest.lock: a link in the lock file's place")
        << true;
}

// Where the guard cannot be taken, a start that went on without it could end another one's
// render: it is refused, says why and ends with 1, and never runs unguarded.
void tst_entry::refusedWithoutAGuard()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, why);
    QFETCH(bool, onDesktop);
    if (onDesktop && display.name().isEmpty())
        QSKIP("no virtual desktop");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString folder = sandbox.root() + QStringLiteral("/guard");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString lock = folder + QStringLiteral("/renderTest.lock");
    if (kind == QLatin1String("another user's folder")) {
        if (::geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
    } else if (kind == QLatin1String("a folder as the lock")) {
        QVERIFY(QDir().mkdir(lock));
    } else {
        QVERIFY(QFile::link(sandbox.root() + QStringLiteral("/elsewhere"), lock));
    }
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    QProcessEnvironment environment = sandbox.environment();
    if (onDesktop)
        environment = onDisplay(environment, display.name());
    environment.insert(QStringLiteral("VEXA_INSTANCE_DIR"), folder);
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(sandbox.program(), QStringList());
    if (onDesktop) {
        const unsigned long box = display.waitForWindow(QStringLiteral("Warning"), 20000);
        QVERIFY(box);
        QVERIFY(display.closeWindow(box));
    }
    QVERIFY(start.waitForFinished(20000));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 1);
    const QByteArray problem = QFile::encodeName(folder) + why;
    const QByteArray errors = start.readAllStandardError();
    if (!onDesktop)
        QVERIFY2(
            errors.contains("VexaBenchmark cannot make sure that it runs only once: " + problem),
            errors.constData());
    QVERIFY(sandbox.logText().contains("no single-instance guard: " + problem));
}

void tst_entry::everyStartMeetsBothGuards_data()
{
    QTest::addColumn<QString>("between"); // what happens between the first start and the second

    QTest::newRow("another user took the name first, then let it go") << "squatted, let go";
    QTest::newRow("another user fills the name's waiting room") << "flooded";
    QTest::newRow("the second start in another network") << "another network";
}

// Every start of the user takes both the lock in the user's runtime folder and the name, and
// meets both: another user's hold on the name, a waiting room another user keeps full, or a
// network of its own never lets a second start run beside the first, whose render it would end.
void tst_entry::everyStartMeetsBothGuards()
{
    QFETCH(QString, between);
    if (::geteuid() != 0)
        QSKIP("only the superuser can make namespaces and start programs as another user");

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    PrivateRuntime runtime;
    PrivateNetwork network;
    PrivateNetwork otherNetwork;
    QVERIFY(runtime.start() && network.start() && otherNetwork.start());
    const QString name = QStringLiteral("VexaBenchmark-instance-%1").arg(::geteuid());
    const auto inside = [&](QProcess &process, const PrivateNetwork &net, const QString &program,
                            const QStringList &arguments) {
        net.run(process, QStringLiteral("nsenter"),
            QStringList { runtime.mountNamespace(), QStringLiteral("--"), program } + arguments);
    };
    QProcessEnvironment environment = sandbox.environment();
    environment.remove(QStringLiteral("VEXA_INSTANCE_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess other;
    if (between == QLatin1String("squatted, let go")) {
        inside(other, network, QStringLiteral("python3"),
            { QStringLiteral("-c"), QLatin1String(squatter), name });
        QVERIFY(other.waitForReadyRead(10000));
    }
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    QProcess first;
    first.setProcessEnvironment(environment);
    inside(first, network, sandbox.program(), {});
    QVERIFY(first.waitForStarted(10000));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return sandbox.logText().contains("single-instance guard: ")
                         || first.state() != QProcess::Running;
                 },
                 20000),
        sandbox.logText().constData());
    QCOMPARE(first.state(), QProcess::Running);
    const QByteArray held = sandbox.logText();
    if (between == QLatin1String("squatted, let go")) {
        QVERIFY2(held.contains("single-instance guard without its name: @" + name.toUtf8()
                     + ": held by another user (uid 65534)"),
            held.constData());
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
    } else {
        QVERIFY2(held.contains("single-instance guard: @" + name.toUtf8() + " and /run/user/"),
            held.constData());
    }
    // A first instance busy elsewhere takes no knocks meanwhile: the room stays full.
    const pid_t firstProcess = pid_t(first.processId());
    if (between == QLatin1String("flooded")) {
        QVERIFY(::kill(firstProcess, SIGSTOP) == 0);
        inside(other, network, QStringLiteral("python3"),
            { QStringLiteral("-c"), QLatin1String(flooder), name });
        QVERIFY(other.waitForReadyRead(20000));
        QVERIFY(other.readAllStandardOutput().startsWith("full"));
    }

    QProcess second;
    second.setProcessEnvironment(environment);
    inside(second, between == QLatin1String("another network") ? otherNetwork : network,
        sandbox.program(), { QStringLiteral("--silence") });
    QVERIFY(second.waitForFinished(20000));
    const QByteArray errors = second.readAllStandardError();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 1, errors.constData());
    QVERIFY2(errors.endsWith("VexaBenchmark is already running\n"), errors.constData());
    ::kill(firstProcess, SIGCONT);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
    other.kill();
    other.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(tst_entry)
#include "tst_entry.moc"
