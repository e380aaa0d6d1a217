/*
 * Runs the renderer launch code against fake launcher programs placed in temporary folders,
 * covering how a launcher is found, which arguments reach it, how a run that gives no results ends
 * in the window, and how its output becomes log lines. Qt Test pairs each _data function with the
 * test of the same name and fetches the columns by name. initTestCase narrows PATH and then
 * creates one window, which the rows of rendersAndGathers share, so each row sets its folders and
 * environment variables again before it calls renderProject. That call blocks, and the log, labels
 * and files are checked right after it returns.
 */
#include "rendertestaccess.h"
#include "run/renderlaunch.h"
#include "run/rendertest.h"

#include "logcapture.h"
#include "platform/executables.h"
#include "testsupport.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Taken from executableName rather than written out, so that the placed files, the search and the
// expected "not found" message all follow the form it gives on this platform.
const QString launcherName = platform::executableName(QStringLiteral("vexa_launcher.exe"));

// Gives true only when both the copy and the permissions succeeded. QFile::copy does not
// overwrite, so the target must not exist yet, and a folder that could not be made shows up as a
// failed copy.
bool placeProgram(const QString &source, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return QFile::copy(source, target)
        && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The log lines of interest in the order they came, so that a test sees what happened and when.
QStringList eventsOf(const QStringList &lines, const QStringList &interesting)
{
    QStringList events;
    for (const QString &line : lines) {
        for (const QString &event : interesting) {
            // Adds the prefix looked for and not the whole line, so text that varies from system
            // to system drops out before the comparison. A line that starts with two of the
            // entries is added once for each.
            if (line.startsWith(event))
                events << event;
        }
    }
    return events;
}

} // namespace

class tst_renderlaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheLauncherAsTheSystemWould_data();
    void findsTheLauncherAsTheSystemWould();
    void handsEachPathOverWhole_data();
    void handsEachPathOverWhole();
    void outputLinesForTheLog_data();
    void outputLinesForTheLog();
    void rendersAndGathers_data();
    void rendersAndGathers();

private:
    // Set in initTestCase once the application object exists. QTEST_MAIN declares the test object
    // after the application, so the widgets are destroyed first, as Qt requires.
    QScopedPointer<RenderTest> window;
};

void tst_renderlaunch::initTestCase()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    // Only the folders of each case may hold a launcher.
    qputenv("PATH", "/usr/bin:/bin");
    // findExecutable reads PATH at the time of the call, so this check has to come after the
    // qputenv above.
    QVERIFY2(
        QStandardPaths::findExecutable(launcherName).isEmpty(), "a launcher on the search path");
    // The program folder comes before the installation in the search, so a launcher here could be
    // run in place of the fake one.
    QVERIFY2(!QFile::exists(QCoreApplication::applicationDirPath() + '/' + launcherName),
        "a launcher in the tests' program folder");
    window.reset(new RenderTest);
}

void tst_renderlaunch::findsTheLauncherAsTheSystemWould_data()
{
    QTest::addColumn<QStringList>("launchers"); // folders that hold one: program, install, path
    QTest::addColumn<QString>("found"); // the folder it is taken from, empty for none

    QTest::newRow("program folder first")
        << QStringList { "program", "install", "path" } << "program";
    QTest::newRow("then the installation") << QStringList { "install", "path" } << "install";
    QTest::newRow("then the search path") << QStringList { "path" } << "path";
    QTest::newRow("nowhere") << QStringList {} << "";
    // The order of the entries has no effect, since each only places a file. Here "program" would
    // win by rank, but its file cannot be executed, so the search goes on to "install".
    QTest::newRow("a file that cannot be run is passed over")
        << QStringList { "install", "path", "program:not executable" } << "install";
}

void tst_renderlaunch::findsTheLauncherAsTheSystemWould()
{
    QFETCH(QStringList, launchers);
    QFETCH(QString, found);
    QTemporaryDir root;
    for (const char *folder : { "program", "install", "path" })
        QVERIFY(QDir(root.path()).mkdir(folder));
    for (const QString &entry : launchers) {
        // The part before the colon is the folder: "program:not executable" gives "program", and
        // an entry without a colon gives itself.
        const QString folder = entry.section(':', 0, 0);
        const QString path = root.filePath(folder + '/' + launcherName);
        // The script is only looked up and not started, so its content does not matter. The entry
        // marked as not executable keeps the permissions it was written with, and its row relies
        // on those lacking the execute right.
        QVERIFY(testsupport::writeFile(path, "#!/bin/sh\n"));
        if (!entry.endsWith(QLatin1String(":not executable")))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", root.filePath("path").toLocal8Bit() + ":" + path);
    const QString launcher
        = renderlaunch::findLauncher(root.filePath("program"), root.filePath("install"));
    // Restored before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the changed PATH to the rows after it.
    qputenv("PATH", path);
    QCOMPARE(launcher, found.isEmpty() ? QString() : root.filePath(found + '/' + launcherName));
}

void tst_renderlaunch::handsEachPathOverWhole_data()
{
    QTest::addColumn<QString>("sceneDir");

    QTest::newRow("temporary folder") << "/tmp/vexa/BenchmarkScene";
    QTest::newRow("blanks") << "/home/a user/Local Settings/Temp/BenchmarkScene";
    // A shell, or a command line joined and split again, would break this path at its blanks and
    // quotes or run $(id). The text "-startOption=2" inside it must not turn into an option of its
    // own either.
    QTest::newRow("quotes and shell words")
        << "/tmp/say \"hi\" -startOption=2 'x' $(id) ;|&/BenchmarkScene_CN";
    QTest::newRow("other letters") << "/tmp/Zhāng 张伟 Ægir/BenchmarkScene";
}

void tst_renderlaunch::handsEachPathOverWhole()
{
    QFETCH(QString, sceneDir);
    QTemporaryDir install;
    QVERIFY(placeProgram(VEXA_TEST_HELPERS_DIR "/fakelauncher", install.filePath(launcherName)));
    QProcess launcher;
    launcher.setWorkingDirectory(install.path());
    launcher.start(install.filePath(launcherName), renderlaunch::launcherArguments(sceneDir));
    // Gives false both when the program could not start and when it is still running after ten
    // seconds, so one check covers the two.
    QVERIFY(launcher.waitForFinished(10000));

    const QJsonObject call
        = QJsonDocument::fromJson(testsupport::readFile(install.filePath("launcher-call.json")))
              .object();
    // The lists are compared in order. For "/tmp/vexa/BenchmarkScene" the second entry is
    // "-startFile=/tmp/vexa/BenchmarkScene/BenchmarkScene.vxs" and the third is
    // "-renderOutputDir=/tmp/vexa/BenchmarkScene", with backslashes where the platform uses them.
    const QStringList expected {
        "-startOption=1",
        "-startFile=" + QDir::toNativeSeparators(sceneDir + "/BenchmarkScene.vxs"),
        "-renderOutputDir=" + QDir::toNativeSeparators(sceneDir),
    };
    QCOMPARE(call.value("arguments").toVariant().toStringList(), expected);
}

void tst_renderlaunch::rendersAndGathers_data()
{
    QTest::addColumn<QString>("launcher"); // "fake", "crashing", "broken" or "none"
    QTest::addColumn<QByteArray>("report"); // what the launcher leaves as the render report
    QTest::addColumn<QStringList>("events");

    // Expected first in each row, because the test puts both old files in the install folder
    // before the run. They have to go before the launcher starts, or results of an earlier run
    // could be taken for those of this one.
    const QStringList stale { "remove render report from last time",
        "remove Test report from last time" };
    // "Starting rendering" stands last on purpose: eventsOf keeps the order of the log, and there
    // the line comes after the launcher's exit.
    QTest::newRow("renders nothing") << "fake" << QByteArray()
                                     << stale
            + QStringList { "Vexa Render exited", "Render Error, could not continue",
                  "Starting rendering" };
    // A report that can be read counts as a render success in the log, yet without items there is
    // nothing to show, so this row still ends with the failure labels.
    QTest::newRow("leaves a report without items")
        << "fake" << QByteArray("{\"cid\":\"c0ffee\",\"fps\":60}")
        << stale
            + QStringList { "Vexa Render exited", "Render Success, collecting results...",
                  "Render Results: {\"cid\":\"c0ffee\",\"fps\":60}", "Starting rendering" };
    QTest::newRow("crashes") << "crashing" << QByteArray()
                             << stale
            + QStringList { "Vexa Render exited", "Render Error, could not continue",
                  "Starting rendering" };
    // Ends at the colon, since the reason that follows comes from the system. The next row can
    // spell out the whole message, because it is the same everywhere apart from the launcher's
    // name.
    QTest::newRow("cannot be run")
        << "broken" << QByteArray()
        << stale + QStringList { "Vexa Render launcher could not be started: " };
    QTest::newRow("is not there") << "none" << QByteArray()
                                  << stale
            + QStringList { "Vexa Render launcher could not be started: " + launcherName
                  + " not found" };
}

void tst_renderlaunch::rendersAndGathers()
{
    QFETCH(QString, launcher);
    QFETCH(QByteArray, report);
    QFETCH(QStringList, events);

    QTemporaryDir root;
    const QString install = root.filePath("Vexa Render");
    // Keeps its trailing slash, as the scene folder's name is appended directly. The blanks,
    // quotes and non-Latin letter take the argument handling through a full run.
    const QString unzipDir = root.filePath("Temp \"dir\" 张/");
    QVERIFY(QDir().mkpath(unzipDir + "BenchmarkScene"));
    // No earlier step makes the install folder, so writeFile is counted on to create it.
    QVERIFY(testsupport::writeFile(install + "/render_queue_report.txt", "{\"items\":[]}"));
    QVERIFY(testsupport::writeFile(install + "/VexaBenchmarkResults.json", "{}"));
    if (launcher == "fake" || launcher == "crashing")
        QVERIFY(placeProgram(VEXA_TEST_HELPERS_DIR "/fakelauncher", install + '/' + launcherName));
    if (launcher == "broken") {
        // Two literals, because in one the hex escape would also take the E as a digit. The file
        // is found and has the execute right but holds no program, so the failure comes at the
        // start and not in the search.
        QVERIFY(testsupport::writeFile(install + '/' + launcherName,
            "\x7f"
            "ELF garbage"));
        QVERIFY(QFile::setPermissions(
            install + '/' + launcherName, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Both variables are set in every row, to an empty value where unused, since the environment
    // outlives a row and a crash mode left behind would change the next one.
    qputenv("FAKE_LAUNCHER_MODE", launcher == "crashing" ? "crash" : "");
    const QString reportSource = root.filePath("report");
    QVERIFY(testsupport::writeFile(reportSource, report));
    qputenv("FAKE_LAUNCHER_REPORT", report.isNull() ? QByteArray() : reportSource.toLocal8Bit());

    RenderTestAccess::installPath(window.get()) = install;
    RenderTestAccess::unzipDir(window.get()) = unzipDir;
    RenderTestAccess::sceneFolder(window.get()) = QStringLiteral("BenchmarkScene");
    // The launcher has to run in the install folder, as its recorded "cwd" shows below, without
    // moving the working directory of this process there.
    const QString workingDir = QDir::currentPath();
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    window->renderProject();

    QVERIFY2(clock.elapsed() < 10000, "the wait outlived the launcher");
    QCOMPARE(QDir::currentPath(), workingDir);
    QCOMPARE(eventsOf(log.lines(), events), events);
    // No row supplies items, so none may get as far as the final results.
    QVERIFY(!log.contains("Generating final results..."));
    QCOMPARE(window->findChild<QLabel *>("Title")->text(), QString("Render Failed"));
    QCOMPARE(window->findChild<QLabel *>("Content")->text(),
        QString("Program error, the current process has been interrupted, please try "
                "again.\t⚠"));
    QPushButton *start = window->findChild<QPushButton *>("startBtn");
    // isHidden asks for the button's own flag. isVisible would be false for as long as the window
    // itself is not on screen.
    QVERIFY(!start->isHidden());
    QCOMPARE(start->text(), QString("Test Again"));

    if (launcher == "fake") {
        const QJsonObject call
            = QJsonDocument::fromJson(testsupport::readFile(install + "/launcher-call.json"))
                  .object();
        QCOMPARE(call.value("cwd").toString(), install);
        QCOMPARE(call.value("arguments").toVariant().toStringList(),
            renderlaunch::launcherArguments(unzipDir + "BenchmarkScene"));
    }
}

void tst_renderlaunch::outputLinesForTheLog_data()
{
    // The renderer's output as it arrives, piece by piece; the last piece comes at its end.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("leftPending"); // before the end

    QTest::newRow("whole lines") << QList<QByteArray> { "vexa_immerse: one\nvexa_immerse: two\n" }
                                 << QStringList { "vexa_immerse: one", "vexa_immerse: two" }
                                 << QByteArray();
    QTest::newRow("a line split across pieces")
        << QList<QByteArray> { "vexa_imm", "erse: rendered\n" }
        << QStringList { "vexa_immerse: rendered" } << QByteArray();
    QTest::newRow("Windows line ends") << QList<QByteArray> { "first\r\nsecond\r\n" }
                                       << QStringList { "first", "second" } << QByteArray();
    // "done" ends with a line feed and is returned at once, while "last words" waits in pending
    // until the call that marks the end.
    QTest::newRow("unfinished last line logged at the end")
        << QList<QByteArray> { "done\nlast words" } << QStringList { "done", "last words" }
        << QByteArray("last words");
    // The escape byte, the carriage return inside the line and the bell each become one question
    // mark. A carriage return right before the line feed is dropped instead, as in the row above.
    QTest::newRow("control characters shown as question marks")
        << QList<QByteArray> { "\x1b[2Jcleared\rover\x07\n" } << QStringList { "?[2Jcleared?over?" }
        << QByteArray();
    // The rest of the 3000 characters is discarded and does not come out as further lines.
    QTest::newRow("overlong line cut")
        << QList<QByteArray> { QByteArray(3000, 'x') + '\n' }
        << QStringList { QString(renderlaunch::longestOutputLine, QLatin1Char('x')) }
        << QByteArray();
    // Without a line feed, pending is emptied each time this many bytes have gathered, and each
    // such piece is cut to longestOutputLine. Two full pieces and 5 bytes give two cut lines and
    // leave "yyyyy" pending, so memory stays bounded.
    const int piece = renderlaunch::longestOutputLine * 4;
    QTest::newRow("endless line logged in bounded pieces")
        << QList<QByteArray> { QByteArray(piece * 2 + 5, 'y') }
        << QStringList { QString(renderlaunch::longestOutputLine, QLatin1Char('y')),
               QString(renderlaunch::longestOutputLine, QLatin1Char('y')), QStringLiteral("yyyyy") }
        << QByteArray(5, 'y');
}

void tst_renderlaunch::outputLinesForTheLog()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, leftPending);

    QByteArray pending;
    QStringList taken;
    for (const QByteArray &piece : pieces)
        taken += renderlaunch::takeOutputLines(pending, piece);
    QCOMPARE(pending, leftPending);
    // The third argument marks the end of the output: whatever is still pending comes out as a
    // last line, and pending is left empty.
    taken += renderlaunch::takeOutputLines(pending, QByteArray(), true);
    QCOMPARE(taken, lines);
    QVERIFY(pending.isEmpty());
}

// The window needs a QApplication, which this macro creates. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_renderlaunch)
#include "tst_renderlaunch.moc"
