/*
 * Checks executeProgram() by what it returns, how long it takes and what it logs. Most cases run
 * the scriptedprogram helper, whose arguments set its output, exit code, crash or running time;
 * the PowerShell cases use a PATH of their own. init() and cleanup() give each case a fresh log
 * and the old PATH. Wanted log lines must come in order, with others allowed between them, while
 * unwanted texts must not appear at all.
 */
#include "logcapture.h"
#include "probe/displaysystemrelatedinfo.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString helper = QStringLiteral(VEXA_TEST_HELPERS_DIR "/scriptedprogram");
const QString fallbackPowerShell
    = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");

// Whether the log holds the wanted lines in this order; a wanted line ending in "*" needs
// only to begin with what comes before it, any other must be the whole line.
bool loggedInOrder(const QStringList &lines, const QStringList &wanted, QString &missing)
{
    // Moves forward only and past each match, so one log line cannot serve two wanted ones. In a
    // log of a, b, c the wanted lines a, c are found, but c, a fails with a as the missing one.
    int next = 0;
    for (const QString &want : wanted) {
        const bool prefix = want.endsWith(QLatin1Char('*'));
        const QString text = prefix ? want.chopped(1) : want;
        while (next < lines.size()
            && !(prefix ? lines.at(next).startsWith(text) : lines.at(next) == text))
            ++next;
        if (next == lines.size()) {
            missing = want;
            return false;
        }
        ++next;
    }
    return true;
}

bool writeScript(const QString &path, const QByteArray &body)
{
    // The script needs both the interpreter line and the execute bit, which a newly written file
    // lacks.
    return testsupport::writeFile(path, "#!/bin/sh\n" + body)
        && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

} // namespace

class tst_commandrunner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runs_data();
    void runs();
    void limitEndsOnlyItsOwnWait();
    void quitLoopEndsTheWait();
    void powerShellIsLookedUp_data();
    void powerShellIsLookedUp();

private:
    LogCapture *log = nullptr;
    QByteArray savedPath;
};

void tst_commandrunner::init()
{
    savedPath = qgetenv("PATH");
    // QtTest calls init() and cleanup() around each data row too, so lines logged by one row
    // cannot satisfy the next.
    log = new LogCapture;
}

void tst_commandrunner::cleanup()
{
    delete log;
    log = nullptr;
    // Also runs after a failed check, so a failing lookup case does not leave its temporary folder
    // as the PATH of later tests.
    qputenv("PATH", savedPath);
}

void tst_commandrunner::runs_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");

    // Compared as a whole line, so the spelling has to follow the runner's log text letter for
    // letter.
    const QString start = QStringLiteral("Excuting Program: ") + helper;
    // The states are QProcess's: 1 starting, 2 running, 0 not running. The pair after
    // handleProcessFinished is the exit code and the exit status, where 1 means a crash.
    QTest::newRow("exit 0 without output")
        << helper << QStringList() << 15000 << QString()
        << QStringList { start, "stateChange: 1", "stateChange: 2", "stateChange: 0",
               "Process not running, exit", "handleProcessFinished 0 0", "Standard Output ",
               "Standard Error " }
        << QStringList { "exceeded" };
    // A non-zero exit code discards what was printed: the result is empty and the text must not
    // reach the log either.
    QTest::newRow("exit 1 after text")
        << helper << QStringList { "--stdout", "secret text", "--exit", "1" } << -1 << QString()
        << QStringList { "handleProcessFinished 1 0",
               "PowerShell command failed with exit code: 1" }
        << QStringList { "secret text", "Standard Output", "Standard Error" };
    // For a program ended by a signal, Qt on Unix reports the signal's number as the exit code: 6
    // is SIGABRT.
    QTest::newRow("crash") << helper << QStringList { "--stdout", "half", "--abort" } << -1
                           << QString()
                           << QStringList { "handleProcessFinished 6 1",
                                  "PowerShell command failed with exit code: 6" }
                           << QStringList { "half" };
    // A program that never started does not finish either, so the finish handler must stay silent
    // and the wait must end without using up the limit.
    QTest::newRow("missing program")
        << QStringLiteral("/nonexistent/folder/no-such-program") << QStringList() << 15000
        << QString()
        << QStringList { "Excuting Program: /nonexistent/folder/no-such-program", "stateChange: 0",
               "Process not running, exit", "Failed to start process. Error: *" }
        << QStringList { "handleProcessFinished", "Standard Output", "exceeded" };
    // Six bytes are printed, and those from the zero byte on are missing from both the result and
    // the log.
    QTest::newRow("NUL ends the text")
        << helper << QStringList { "--stdout-hex", "6f6b00746169" } << -1 << QStringLiteral("ok")
        << QStringList { "Standard Output ok" } << QStringList { "tai" };
    QTest::newRow("standard error as a warning")
        << helper << QStringList { "--stdout", "out", "--stderr", "err text" } << -1
        << QStringLiteral("out") << QStringList { "Standard Output out", "Standard Error err text" }
        << QStringList();
    // The expected text is decoded by fromUtf8() too, so the row asks for Qt's usual replacement
    // of bad bytes without fixing which characters that gives.
    QTest::newRow("invalid UTF-8") << helper << QStringList { "--stdout-hex", "fffe41c3280a" } << -1
                                   << QString::fromUtf8("\xff\xfe\x41\xc3\x28\x0a")
                                   << QStringList { "Standard Output *" } << QStringList();
    // 16 bytes times 262144 is 4 MiB, far more than a pipe holds. A runner that read only after
    // the program's end would block it until the limit.
    QTest::newRow("megabytes of output")
        << helper << QStringList { "--stdout", "0123456789abcdef", "--repeat", "262144" } << 15000
        << QString::fromLatin1(QByteArray("0123456789abcdef").repeated(262144))
        << QStringList { "Standard Output 0123456789abcdef*" } << QStringList();
    // 1999 ms is logged as 1s, so the seconds are cut, not rounded. What was printed before the
    // kill is still returned, and signal 9 is not reported as a failed command here.
    QTest::newRow("past a 1999 ms limit")
        << helper << QStringList { "--stdout", "so far", "--sleep-ms", "20000" } << 1999
        << QStringLiteral("so far")
        << QStringList { helper + " exceeded 1s, kill the process", "Standard Output so far",
               "Standard Error ", "stateChange: 0", "handleProcessFinished 9 1" }
        << QStringList { "PowerShell command failed" };
}

void tst_commandrunner::runs()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, timeLimitMs);
    QFETCH(QString, expected);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);

    QElapsedTimer clock;
    clock.start();
    const QString result
        = displaysystemrelatedinfo::instance()->executeProgram(arguments, program, timeLimitMs);
    // Ten seconds lies above the 1999 ms limit but below the helper's 20 second sleep and the 15
    // second limits, so waiting for any of those fails the row.
    QVERIFY2(clock.elapsed() < 10000, "the runner waited far past the program's end or limit");
    // The sizes come first, so a cut result in the row with megabytes shows up as two plain
    // numbers.
    QCOMPARE(result.size(), expected.size());
    QCOMPARE(result, expected);
    QString missing;
    QVERIFY2(loggedInOrder(log->lines(), logged, missing), qPrintable("not logged: " + missing));
    for (const QString &text : notLogged)
        QVERIFY2(!log->contains(text), qPrintable("logged: " + text));
}

void tst_commandrunner::limitEndsOnlyItsOwnWait()
{
    auto *probe = displaysystemrelatedinfo::instance();
    // This run ends after about 200 of its 1000 ms. A limit timer left active would go off some
    // 800 ms into the next call and end that program early.
    QCOMPARE(probe->executeProgram({ "--stdout", "first", "--sleep-ms", "200" }, helper, 1000),
        QStringLiteral("first"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(probe->executeProgram({ "--stdout", "second", "--sleep-ms", "2000" }, helper, -1),
        QStringLiteral("second"));
    // The text alone would not show an early end, since output printed before a kill is returned
    // as well; the time does.
    QVERIFY(clock.elapsed() >= 1900);
    QVERIFY(!log->contains(QStringLiteral("exceeded")));
}

void tst_commandrunner::quitLoopEndsTheWait()
{
    auto *probe = displaysystemrelatedinfo::instance();
    // Set before the call, which blocks this function. The timer can fire only because the runner
    // handles events while it waits.
    QTimer::singleShot(300, probe, [probe] { probe->quitLoop(); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(probe->executeProgram({ "--stdout", "early", "--sleep-ms", "20000" }, helper, -1),
        QStringLiteral("early"));
    // Far below the helper's 20 second sleep, so the wait cannot have lasted until the program
    // ended by itself.
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!log->contains(QStringLiteral("exceeded")));
    // The program was ended before the runner returned.
    QVERIFY(log->contains(QStringLiteral("handleProcessFinished 9 1")));
}

void tst_commandrunner::powerShellIsLookedUp_data()
{
    QTest::addColumn<QString>("fileOnPath");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");

    QTest::newRow("found on the search path")
        << "powershell.exe"
        << "powershell.exe"
        << "ran" << QStringList { "Excuting Program: {dir}/powershell.exe" }
        << QStringList { "Not Found Try" };
    // The folder on PATH stays empty in this row, so the fixed Windows path is tried, and it
    // cannot be started here either.
    QTest::newRow("not on the search path")
        << ""
        << "powershell.exe"
        << ""
        << QStringList { "Not Found Try: " + fallbackPowerShell,
               "Excuting Program: " + fallbackPowerShell, "Failed to start process. Error: *" }
        << QStringList();
    // The lookup applies to the lower-case name only. This one is logged without a folder, yet
    // still runs because QProcess searches PATH itself.
    QTest::newRow("other letter case passed on unchanged")
        << "PowerShell.exe"
        << "PowerShell.exe"
        << "ran" << QStringList { "Excuting Program: PowerShell.exe" }
        << QStringList { "Not Found Try" };
}

void tst_commandrunner::powerShellIsLookedUp()
{
    QFETCH(QString, fileOnPath);
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!fileOnPath.isEmpty())
        QVERIFY(writeScript(dir.filePath(fileOnPath), "printf ran\n"));
    // The temporary folder is the only one on PATH, so an installed powershell.exe cannot be
    // found. The script still works, as it names /bin/sh in full and printf is built into the
    // usual shells.
    qputenv("PATH", QFile::encodeName(dir.path()));

    QCOMPARE(displaysystemrelatedinfo::instance()->executeProgram({ "-Command" }, program, 15000),
        expected);
    // The rows are made before the temporary folder exists, so its path is filled in here.
    logged.replaceInStrings(QStringLiteral("{dir}"), dir.path());
    QString missing;
    QVERIFY2(loggedInOrder(log->lines(), logged, missing), qPrintable("not logged: " + missing));
    for (const QString &text : notLogged)
        QVERIFY2(!log->contains(text), qPrintable("logged: " + text));
}

// No window is needed, but QProcess and the timers depend on the event handling of the
// QCoreApplication that this main function creates.
QTEST_GUILESS_MAIN(tst_commandrunner)
#include "tst_commandrunner.moc"
