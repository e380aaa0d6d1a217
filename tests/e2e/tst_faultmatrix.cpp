// What the benchmark does when one of its outside parties fails, end to end. Most faults are met
// by the built program run headless on a renderer sandbox (the renderer stand-in, real 7-Zip,
// real processes); the faults of the service by a windowed run of the benchmark window in this
// process, started with its button, against the service stand-in over real TLS. Every row ends
// with the message the user is shown, within a bounded time, without a crash, with no launcher,
// renderer or extractor of the run left behind, and with no result claimed that was not saved
// whole.
//
// Faults that other tests already meet exactly as a row here would:
//   launcher missing; launcher crashing at its start     tst_headless failedRenderGivesNoResults
//   output folder missing, a file, or read-only          tst_commandline firstLine (refused at the
//   start) scene unpacked below blanks, quotes, other letters   tst_headless
//   savesAndPrintsTheResults service down (nobody on its port)                    tst_windowed
//   serviceDownThenSubmitAgain a second instance                                    tst_entry
//   secondInstance a start after the first instance was killed          tst_entry
//   startAfterFirstWasKilled a second start with other temporary, runtime folders tst_entry
//   secondInstance HTTP error statuses whose answer holds "code" 0      tst_submit
//   errorStatusWithCodeZero "Test Again" while "Submit Again" is under way       tst_windowed
//   serviceDownThenSubmitAgain
#include "displayresultsaccess.h"
#include "logcapture.h"
#include "renderersandbox.h"
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "run/rendertest.h"
#include "run/resultrecord.h"
#include "servicestandin.h"
#include "smallvolume.h"
#include "testca.h"
#include "testsupport.h"
#include "ui_displayresults.h"
#include "virtualdisplay.h"

#include <QPointer>
#include <QStorageInfo>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::SmallVolume;

namespace {

const QByteArray runningLine = "Vexa Benchmark running...\n\n";
const QByteArray warning = "\t\xe2\x9a\xa0";
const QByteArray renderFailed
    = "Render Failed: Program error, the current process has been interrupted, please try again."
    + warning;
const QByteArray archiveModified
    = "Unzip Failed: The file of test project is modified. Please download it again." + warning;
const QString renderer = QStringLiteral("vexa_immerse");
const QString launcher = QStringLiteral("vexa_launcher");
constexpr int runLimitMs = 120000;
constexpr int extractorLimitMs = 15000;

// The keys of the record in each of its forms, in the order they are written.
const QStringList headlessFileKeys { "averageFPS", "cpu", "gpu", "gpuDriverBrand",
    "gpuDriverVersion", "installerVersion", "memory", "osVersion", "picTime", "renderQuality",
    "screen", "totalTime", "videoTime" };
const QStringList submissionKeys { "averageFPS", "cid", "cpu", "gpu", "gpuDriverBrand",
    "gpuDriverVersion", "installerVersion", "memory", "osVersion", "picTime", "renderQuality",
    "screen", "videoTime" };

enum Fault {
    RendererAborts,
    RendererKilled,
    ExtractorMissing,
    ExtractorHangs,
    ExtractorFails,
    ArchiveHeadChanged,
    ArchiveMiddleChanged,
    ArchiveTruncated,
    RendererOfKilledStartRuns,
    ReportCannotBeRemoved,
    ReportIsNamedPipe,
    ReportFromBeforeTheStart,
    StoreIsNamedPipe,
};

bool copyExecutable(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A report a render of an earlier run left: it must never pass for this run's.
bool leaveEarlierReport(const RendererSandbox &sandbox)
{
    return testsupport::writeFile(sandbox.installPath() + "/render_queue_report.txt",
        R"({"cid":"earlier","fps":30,"items":[{"name":"a.png","time":1000},)"
        R"({"name":"b.mp4","time":2000}]})");
}

// A sandbox whose renderer misbehaves as faultyMode says, run on the X server displayName, with
// its output folder made.
bool makeFaultyDesktopSandbox(const QTemporaryDir &root, RendererSandbox &sandbox,
    const QString &faultyMode, const QString &displayName)
{
    QString error;
    if (!sandbox.make(root.path(), {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!copyExecutable(
            VEXA_TEST_HELPERS_DIR "/faultyrenderer", sandbox.installPath() + '/' + renderer))
        return false;
    sandbox.environment.insert("FAULTY_RENDERER", faultyMode);
    sandbox.environment.insert("QT_QPA_PLATFORM", "xcb");
    sandbox.environment.insert("DISPLAY", displayName);
    return QDir().mkpath(sandbox.root() + "/out");
}

// A launcher of the test's own in the installation, where the benchmark finds it: a shell
// script run in the installation folder.
bool writeLauncher(const RendererSandbox &sandbox, const QByteArray &script)
{
    const QString path = sandbox.installPath() + '/' + launcher;
    QFile::remove(path);
    return testsupport::writeFile(path, "#!/bin/sh\n" + script)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The installation folder made another user's, as when someone else installed the renderer: the
// benchmark, run as an unprivileged user, reads everything in it and can remove nothing. Where
// the test itself runs unprivileged, a folder that takes no changes does the same. False, with
// the reason, where neither can be arranged.
bool installationOfAnotherUser(RendererSandbox &sandbox, const QString &tempRoot, QString *why)
{
    const QString install = sandbox.installPath();
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (::geteuid() != 0)
        return QFile::setPermissions(install, readOnly);

    const QString nobody = QStringLiteral("65534");
    const QStringList asNobody { "setpriv", "--reuid=" + nobody, "--regid=" + nobody,
        "--clear-groups" };
    if (QProcess::execute("chown", { "-R", nobody + ':' + nobody, sandbox.root() }) != 0
        || QProcess::execute("chown", { "0:0", install }) != 0
        || !QFile::setPermissions(install, readOnly | QFile::WriteOwner)
        || !QFile::setPermissions(tempRoot, readOnly | QFile::WriteOwner)) {
        *why = "the sandbox could not be given to an unprivileged user";
        return false;
    }
    if (QProcess::execute(
            asNobody.first(), asNobody.mid(1) + QStringList { "test", "-x", sandbox.program() })
        != 0) {
        *why = "an unprivileged user cannot reach the sandbox here";
        return false;
    }
    if (QProcess::execute(asNobody.first(), asNobody.mid(1) + QStringList { "test", "-w", install })
        == 0) {
        *why = "the unprivileged user can still change the installation folder";
        return false;
    }
    sandbox.runAs = asNobody;
    sandbox.environment.insert("HOME", sandbox.root());
    return true;
}

// Shared memory segments that the process of this number made and that still exist.
QStringList segmentsMadeBy(qint64 pid)
{
    QStringList found;
    const QList<QByteArray> lines = testsupport::readFile("/proc/sysvipc/shm").split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // key shmid perms size cpid lpid ...
        if (fields.size() > 4 && fields.at(4).toLongLong() == pid)
            found << QString::fromLatin1(line.simplified());
    }
    return found;
}

QStringList resultFiles(const QString &folder)
{
    return QDir(folder).entryList({ "VexaBenchmark_Result_*" }, QDir::Files);
}

// Sets environment variables of this process for a while.
class ScopedEnvironment
{
public:
    void set(const char *name, const QByteArray &value)
    {
        saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved;
};

} // namespace

class tst_faultmatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete benchmark; }
    void failedRun_data();
    void failedRun();
    void completedRun_data();
    void completedRun();
    void windowClosedWhileTheLauncherRuns();
    void failedHeadlessRunOnADesktop();
    void controlCodesNeverReachTheTerminal_data();
    void controlCodesNeverReachTheTerminal();
    void unsavedSummary();
    void killedWhileUnpacking();
    void privateFolderMadeByAnotherUser();
    void namedPipeAsAnOutsideFile_data();
    void namedPipeAsAnOutsideFile();
    void storeKeepsOtherKeys();
    void damagedStore_data();
    void damagedStore();
    void endedBySignal_data();
    void endedBySignal();
    void submissionFault_data();
    void submissionFault();

private:
    QTemporaryDir temp;
    VirtualDisplay display;
    TestCa trusted;
    TestCa stranger;
    std::unique_ptr<RendererSandbox> windowSandbox;
    QPointer<RenderTest> benchmark;
};

void tst_faultmatrix::initTestCase()
{
    testsupport::findProgramModules();
    QVERIFY(temp.isValid());
    QVERIFY2(
        QFileInfo(VEXA_PROGRAM_DIR "/VexaBenchmark").isExecutable(), "the program is not built");
    // The program's own folder is searched first: a launcher there would stand in for the
    // sandbox's own.
    QVERIFY2(QStandardPaths::findExecutable(launcher, { VEXA_PROGRAM_DIR }).isEmpty(),
        "a launcher in the program folder");
    for (const char *proxy :
        { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(proxy);
    if (!display.start())
        qWarning("%s: the test that needs a desktop is skipped", qPrintable(display.errorText()));
}

void tst_faultmatrix::failedRun_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("status"); // the window's title and content, as the run ends
    QTest::addColumn<QByteArray>("logLine"); // the line that tells the cause

    QTest::newRow("renderer crashes part way")
        << int(RendererAborts) << renderFailed << QByteArray("Render Error, could not continue");
    QTest::newRow("renderer killed while it renders")
        << int(RendererKilled) << renderFailed << QByteArray("Render Error, could not continue");
    QTest::newRow("7-Zip missing") << int(ExtractorMissing)
                                   << QByteArray("Unzip Failed: The unzip 7z.exe file is missing. "
                                                 "Please download it again.")
            + warning << QByteArray("7z.exe or 7z.dll does not exist");
    QTest::newRow("7-Zip never ends")
        << int(ExtractorHangs) << archiveModified << QByteArray("Not Found Zipped Folder");
    QTest::newRow("7-Zip fails without a word")
        << int(ExtractorFails) << archiveModified << QByteArray("Not Found Zipped Folder");
    QTest::newRow("archive's first KiB changed")
        << int(ArchiveHeadChanged) << archiveModified << QByteArray("Zip file has been changed");
    QTest::newRow("a byte in the archive's middle changed") << int(
        ArchiveMiddleChanged) << archiveModified << QByteArray("validateZipFile SHA-256 failed: ");
    QTest::newRow("archive cut short") << int(ArchiveTruncated) << archiveModified
                                       << QByteArray("validateZipFile projectSize failed: ");
    QTest::newRow("renderer of a killed first start still running")
        << int(RendererOfKilledStartRuns)
        << "Test failed: Vexa Render is running. Please exit first." + warning
        << QByteArray("Vexa Render is Running in your computer, please shut it down and try again");
    QTest::newRow("report from last time that cannot be removed")
        << int(ReportCannotBeRemoved) << renderFailed
        << QByteArray("render_queue_report.txt from last time: Permission denied");
    QTest::newRow("named pipe in place of the report")
        << int(ReportIsNamedPipe) << renderFailed
        << QByteArray("the render report is not a regular file: ");
    QTest::newRow("report dated before the launcher's start")
        << int(ReportFromBeforeTheStart) << renderFailed
        << QByteArray("the render report was written before Vexa Render started: ");
    // The store that remembers the terms and names the renderer's installation.
    QTest::newRow("named pipe in place of the registry store")
        << int(StoreIsNamedPipe)
        << "Test failed: Vexa Render is not installed yet. Please install it first." + warning
        << QByteArray("HKEY_CURRENT_USER.reg is not read: it is a named pipe");
}

// With no screen, a failed headless run tells its window's last words on the error stream and
// ends with 1.
void tst_faultmatrix::failedRun()
{
    QFETCH(int, fault);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, logLine);

    // As root that row runs the benchmark as nobody, who must reach the sandbox wherever the
    // clone lies (`/root` is mode 700).
    QTemporaryDir root(fault == ReportCannotBeRemoved && ::geteuid() == 0
            ? QStringLiteral("/tmp/VexaSandbox-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/tst_faultmatrix-XXXXXX"));
    RendererSandbox sandbox;
    RendererSandbox::Options options;
    if (fault == ExtractorMissing || fault == ExtractorHangs || fault == ExtractorFails)
        options.programFiles.removeAll("7z");
    if (fault == ExtractorMissing)
        options.programFiles.removeAll("7z.so");
    // A render of a few seconds can end before the second after which it is killed.
    if (fault == RendererKilled)
        options.fast = false;
    QString error;
    QVERIFY2(sandbox.make(root.path(), options, &error), qPrintable(error));
    // Whatever a failing row left running would stop the rows after it.
    const auto cleanUp = qScopeGuard([&] { testsupport::killProcessesBelow(sandbox.root()); });
    const QString program = sandbox.programDir();
    const QString archive = program + "/BenchmarkScene.7z";
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    std::function<void(QProcess &)> whileRunning;
    bool rendererKilled = false;
    QElapsedTimer rendering;
    switch (Fault(fault)) {
    case RendererAborts:
    case RendererOfKilledStartRuns:
        QVERIFY(copyExecutable(
            VEXA_TEST_HELPERS_DIR "/faultyrenderer", sandbox.installPath() + '/' + renderer));
        // The launcher dies with the benchmark, and the renderer with the launcher: only a
        // renderer that left the launcher's care outlives a killed start.
        sandbox.environment.insert(
            "FAULTY_RENDERER", fault == RendererAborts ? "abort-after-ms=1500" : "escape");
        QVERIFY(leaveEarlierReport(sandbox));
        break;
    case ReportCannotBeRemoved: {
        QVERIFY(leaveEarlierReport(sandbox));
        QString why;
        if (!installationOfAnotherUser(sandbox, root.path(), &why))
            QSKIP(qPrintable(why));
        break;
    }
    case ReportIsNamedPipe:
        QVERIFY(writeLauncher(sandbox, "mkfifo render_queue_report.txt\n"));
        break;
    case ReportFromBeforeTheStart:
        QVERIFY(writeLauncher(sandbox,
            "printf '%s' '{\"cid\":\"earlier\",\"fps\":30,\"items\":[]}' "
            "> render_queue_report.txt\n"
            "touch -d '2001-01-01 00:00' render_queue_report.txt\n"));
        break;
    case RendererKilled:
        QVERIFY(leaveEarlierReport(sandbox));
        // Once it has rendered for a second, in the middle of the queue.
        whileRunning = [&](QProcess &) {
            const QList<qint64> pids = testsupport::processesBelow(sandbox.installPath(), renderer);
            if (pids.isEmpty() || rendererKilled)
                return;
            if (!rendering.isValid())
                rendering.start();
            else if (rendering.elapsed() >= 1000)
                rendererKilled = ::kill(pid_t(pids.first()), SIGKILL) == 0;
        };
        break;
    case ExtractorHangs:
        QVERIFY(copyExecutable(VEXA_TEST_HELPERS_DIR "/fakeextractor", program + "/7z"));
        QVERIFY(testsupport::writeFile(program + "/hang", ""));
        break;
    case ExtractorFails:
        QVERIFY(testsupport::writeFile(program + "/7z", "#!/bin/sh\nexit 2\n"));
        QVERIFY(QFile::setPermissions(program + "/7z", QFile::ReadOwner | QFile::ExeOwner));
        break;
    case ArchiveHeadChanged: {
        QByteArray bytes = testsupport::readFile(archive);
        QVERIFY(bytes.size() > 2048);
        for (int i = 512; i < 1024; ++i)
            bytes[i] = char(~bytes.at(i));
        QVERIFY(testsupport::writeFile(archive, bytes));
        break;
    }
    case ArchiveMiddleChanged: {
        QByteArray bytes = testsupport::readFile(archive);
        QVERIFY(bytes.size() > 2048);
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x01);
        QVERIFY(testsupport::writeFile(archive, bytes));
        break;
    }
    case ArchiveTruncated:
        QVERIFY(QFile::resize(archive, QFileInfo(archive).size() / 2));
        break;
    case StoreIsNamedPipe:
        QVERIFY(QFile::remove(sandbox.userHivePath()));
        QVERIFY(::mkfifo(QFile::encodeName(sandbox.userHivePath()).constData(), 0600) == 0);
        break;
    case ExtractorMissing:
        break;
    }

    QList<qint64> leftByFirstStart;
    if (fault == RendererOfKilledStartRuns) {
        // The first start is killed while its renderer works; launcher and renderer live on.
        const ProgramRun first = sandbox.run({ "--silence" }, runLimitMs, [&](QProcess &process) {
            if (testsupport::processesBelow(sandbox.installPath(), renderer).size() >= 2)
                process.kill();
        });
        QVERIFY2(first.ended && first.crashed, first.story().constData());
        // Launcher and renderer go with the killed start; the renderer's escaped copy stays.
        leftByFirstStart = testsupport::processesLeftBelow(sandbox.root(), 1);
        QCOMPARE(leftByFirstStart.size(), 1);
    }
    const QByteArray reportBefore
        = testsupport::readFile(sandbox.installPath() + "/render_queue_report.txt");

    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs, whileRunning);
    QList<qint64> left = testsupport::processesBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());
    if (fault == ReportCannotBeRemoved)
        QFile::setPermissions(
            sandbox.installPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY2(run.endedWith(1), run.story().constData());
    QVERIFY2(run.err.endsWith('\n' + status + '\n'), run.story().constData());
    QVERIFY2(run.err.contains(logLine), run.story().constData());
    QCOMPARE(run.out, runningLine);
    QVERIFY(resultFiles(out).isEmpty());
    QVERIFY(!run.err.contains("Overall Results"));
    std::sort(left.begin(), left.end());
    std::sort(leftByFirstStart.begin(), leftByFirstStart.end());
    QCOMPARE(left, leftByFirstStart);

    if (fault == RendererAborts || fault == RendererKilled)
        QVERIFY(run.err.contains("remove render report from last time"));
    if (fault == ReportCannotBeRemoved) {
        // The renderer was never started, and the earlier report stays unread.
        QVERIFY2(run.err.contains("Vexa Render was not started"), run.story().constData());
        QVERIFY(!run.err.contains("remove render report from last time"));
        QVERIFY(!run.err.contains("Vexa Render exited"));
        QVERIFY(!run.err.contains("Render Results"));
        QCOMPARE(testsupport::readFile(sandbox.installPath() + "/render_queue_report.txt"),
            reportBefore);
    }
    if (fault == ReportIsNamedPipe || fault == ReportFromBeforeTheStart)
        QVERIFY(!run.err.contains("Render Results"));
    if (fault == ArchiveHeadChanged || fault == ArchiveMiddleChanged || fault == ArchiveTruncated) {
        // Refused before 7-Zip starts: nothing of it is unpacked anywhere.
        QVERIFY2(run.err.contains("Zip file has been changed"), run.story().constData());
        QVERIFY2(!run.err.contains("Unzipped Scene Folder"), run.story().constData());
        QCOMPARE(QDirIterator(sandbox.tempDir(), { "BenchmarkScene*" }, QDir::AllEntries,
                     QDirIterator::Subdirectories)
                     .hasNext(),
            false);
    }
    if (fault == RendererKilled)
        QVERIFY2(rendererKilled, "the render was over before it could be cut short");
    if (fault == ExtractorHangs) {
        // Stopped at its time limit, and not much later.
        QVERIFY2(run.elapsedMs >= extractorLimitMs, run.story().constData());
        QVERIFY2(run.elapsedMs < extractorLimitMs + 20000, run.story().constData());
        QVERIFY(QFile::exists(program + "/extractor.pid"));
    }
}

void tst_faultmatrix::completedRun_data()
{
    QTest::addColumn<QString>("programFolder"); // below the sandbox
    QTest::addColumn<QString>("installFolder");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<bool>("fullDisk"); // the output folder on a volume without a free byte
    // An NVIDIA card of this name with 16 GB, through a management library of the test's own;
    // empty for whatever card the machine has.
    QTest::addColumn<QString>("cardName");

    QTest::newRow("blanks, quotes and other letters in every folder")
        << QString("Program Files 'x' \"测试\"") << QString("Vexa Render \"2.9\" 'Ünï'")
        << QString("out -o \"结果\" 'q'") << false << QString();
    QTest::newRow("output folder on a full disk")
        << QString("program") << QString("install") << QString("full") << true << QString();
    QTest::newRow("a card name holding %2 and %1")
        << QString("program") << QString("install") << QString("out") << false
        << QString("NVIDIA RTX %2 Ada %1");
}

// A run that renders: the record lands whole in the output folder, or the console says it
// could not be saved and no piece of it is left.
void tst_faultmatrix::completedRun()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, installFolder);
    QFETCH(QString, outputFolder);
    QFETCH(bool, fullDisk);
    QFETCH(QString, cardName);

    QTemporaryDir root;
    RendererSandbox sandbox;
    RendererSandbox::Options options;
    options.programFolder = programFolder;
    options.installFolder = installFolder;
    QString error;
    QVERIFY2(sandbox.make(root.path(), options, &error), qPrintable(error));
    if (!cardName.isEmpty()) {
        sandbox.environment.insert("VEXA_NVML_LIBRARY", VEXA_TEST_HELPERS_DIR "/libfakenvml.so");
        sandbox.environment.insert("FAKE_NVML_NAME", cardName);
        sandbox.environment.insert("FAKE_NVML_MEMORY_BYTES", QString::number(16LL << 30));
        // No other card of the machine to choose instead.
        sandbox.environment.insert("VEXA_SYSFS_ROOT", sandbox.root() + "/no-sysfs");
    }
    const QString out = sandbox.root() + '/' + outputFolder;
    SmallVolume volume;
    if (fullDisk) {
        if (!volume.mount(out))
            QSKIP("no small file system can be mounted here");
        QVERIFY(volume.fill());
    } else {
        QVERIFY(QDir().mkpath(out));
    }

    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    const QList<qint64> left = testsupport::processesBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());

    // Results that could not be kept are printed, and the run ends as no success.
    QVERIFY2(run.endedWith(fullDisk ? 2 : 0), run.story().constData());
    QVERIFY2(left.isEmpty(), "processes of the run left behind");
    QVERIFY2(
        run.out.startsWith(runningLine + "Vexa Benchmark Test Results:\n"), run.out.constData());
    const QStringList files = resultFiles(out);
    if (fullDisk) {
        const QByteArray notSaved = "\n\nThe results above could not be saved to " + out.toUtf8()
            + "/VexaBenchmark_Result_";
        QVERIFY2(run.out.contains(notSaved), run.out.constData());
        // With the system's reason.
        QVERIFY2(run.out.contains(".txt: No space left on device\n"), run.out.constData());
        QVERIFY(!run.out.contains("have been saved"));
        // Not even a part of it, under any name.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList { "filler" });
        return;
    }
    QCOMPARE(files.size(), 1);
    const QString path = out + '/' + files.first();
    QVERIFY2(run.out.contains("\n\nThe results above have been saved to " + path.toUtf8()
                 + "\n\nRun conditions: "),
        run.out.constData());
    const QByteArray text = testsupport::readFile(path);
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    QCOMPARE(record.keys(), headlessFileKeys);
    QCOMPARE(resultrecord::recordText(record), text);
    if (!cardName.isEmpty()) {
        // As the card names itself, in the file as on the console.
        QCOMPARE(record.value("gpu").toString(), cardName + " 16 GB");
        QVERIFY2(run.out.contains("\ngpu: " + cardName.toUtf8() + " 16 GB\n"), run.out.constData());
    }
    // The renderer worked in the installation named with the same letters.
    QVERIFY(QFile::exists(sandbox.installPath() + "/render_queue_report.txt"));
    QVERIFY(!QDir(sandbox.installPath() + "/logs/Benchmark").entryList(QDir::Files).isEmpty());
}

// Closing the window while the launcher waits on a renderer that never finishes: the program
// ends at once, and neither launcher nor renderer outlives it.
void tst_faultmatrix::windowClosedWhileTheLauncherRuns()
{
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeFaultyDesktopSandbox(root, sandbox, "hang", display.name()));
    const QString out = sandbox.root() + "/out";

    QElapsedTimer clock;
    qint64 closedAt = -1;
    clock.start();
    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs, [&](QProcess &) {
              if (closedAt >= 0
                  || testsupport::processesBelow(sandbox.installPath(), renderer).isEmpty()
                  || testsupport::processesBelow(sandbox.installPath(), launcher).isEmpty())
                  return;
              const unsigned long window = display.waitForWindow("VexaBenchmark", 0);
              if (window && display.closeWindow(window))
                  closedAt = clock.elapsed();
          });
    const qint64 endedAt = clock.elapsed();
    // The renderer is stopped by image name, without waiting for it.
    const QList<qint64> left = testsupport::processesLeftBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());

    QVERIFY2(closedAt >= 0, "the render never began");
    QVERIFY2(run.endedWith(0), run.story().constData());
    QVERIFY2(endedAt - closedAt < 10000, run.story().constData());
    QVERIFY2(left.isEmpty(), "a launcher or renderer outlived the benchmark");
    QCOMPARE(run.out, runningLine);
    QVERIFY(resultFiles(out).isEmpty());
    QVERIFY(!run.err.contains("Render Success"));
}

// A headless run that fails on a desktop keeps its window open, showing the failure, and says
// it on the error stream too, where whoever started it reads.
void tst_faultmatrix::failedHeadlessRunOnADesktop()
{
    if (display.name().isEmpty())
        QSKIP("no virtual desktop");
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeFaultyDesktopSandbox(root, sandbox, "abort-after-ms=200", display.name()));
    const QString out = sandbox.root() + "/out";

    QProcess program;
    program.setProcessEnvironment(sandbox.environment);
    program.setWorkingDirectory(sandbox.root());
    program.start(sandbox.program(), { "--silence", "--outputPath=" + out });
    QVERIFY(program.waitForStarted(10000));
    QByteArray errors;
    QDeadlineTimer deadline(runLimitMs);
    while (!errors.contains(renderFailed) && program.state() == QProcess::Running
        && !deadline.hasExpired()) {
        program.waitForReadyRead(100);
        errors += program.readAllStandardError();
    }
    QVERIFY2(errors.contains(renderFailed + '\n'), errors.constData());
    // Said while the window still shows it.
    QCOMPARE(program.state(), QProcess::Running);
    const unsigned long window = display.waitForWindow("VexaBenchmark", 10000);
    QVERIFY(window);
    QVERIFY(display.closeWindow(window));
    QVERIFY(program.waitForFinished(10000));
    testsupport::killProcessesBelow(sandbox.root());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(resultFiles(out).isEmpty());
}

void tst_faultmatrix::controlCodesNeverReachTheTerminal_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("escape sequences in InstallerVersion") << "installerVersion";
    QTest::newRow("escape sequences in a report's cid") << "cid";
    QTest::newRow("escape sequences in the output folder, on the summary line of --runs")
        << "outputPath";
}

// A terminal obeys control codes: the renderer's words and the output folder's name reach it as
// escapes, on the console of the run and in --history, while the result file and the history
// keep them as they were.
void tst_faultmatrix::controlCodesNeverReachTheTerminal()
{
    QFETCH(QString, where);
    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    // Up one line and clear it, over the frame rate; a single-character CSI that clears the
    // screen; an override that turns the line around.
    const QString hostile
        = QStringLiteral("\x1b[1A\x1b[2K") + QChar(0x9b) + "2J" + QChar(0x202e) + "evil";
    const QByteArray hostileShown = "\\x1b[1A\\x1b[2K\\x9b2J\\u202eevil";
    const QString out = sandbox.root() + "/out" + (where == "outputPath" ? hostile : QString());
    QVERIFY(QDir().mkpath(out));
    QString installerVersion = QStringLiteral("2.9.1.0000");
    if (where == "installerVersion") {
        installerVersion += hostile;
        QVERIFY(testsupport::writeFile(sandbox.installPath() + "/config.ini",
            "[Version]\nInstallerVersion=" + installerVersion.toUtf8()
                + "\n\n[Environment]\nenv=test\n"));
    } else {
        QVERIFY(testsupport::writeFile(sandbox.installPath() + "/config.ini",
            "[Version]\nInstallerVersion=" + installerVersion.toUtf8()
                + "\n\n[Environment]\nenv=test\n"));
        // The renderer's report, its case rewritten once it is written.
        const QString path = sandbox.installPath() + '/' + renderer;
        QVERIFY(QFile::rename(path, path + ".real"));
        QVERIFY(testsupport::writeFile(path,
            "#!/bin/sh\n"
            "\"$0.real\" \"$@\"\n"
            "status=$?\n"
            "report=\"$(dirname \"$0\")/render_queue_report.txt\"\n"
            "[ -f \"$report\" ] && sed -i -f \"$0.sed\" \"$report\"\n"
            "exit $status\n"));
        // JSON escapes, which a sed replacement writes for two backslashes each.
        QVERIFY(testsupport::writeFile(path + ".sed",
            "s/\"cid\": *\"[^\"]*\"/\"cid\": \"\\\\u001b[1A\\\\u001b[2K"
            "\\\\u009b2J\\\\u202eevil\"/\n"));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const auto raw = [](const QByteArray &bytes) {
        return bytes.contains('\x1b') || bytes.contains('\x07') || bytes.contains("\xc2\x9b")
            || bytes.contains("\xe2\x80\xae");
    };

    QStringList arguments { "--silence", "--outputPath=" + out };
    if (where == "outputPath")
        arguments << "--runs=2";
    const ProgramRun run = sandbox.run(arguments, arguments.size() * runLimitMs);
    testsupport::killProcessesBelow(sandbox.root());
    QVERIFY2(run.endedWith(0), run.story().constData());
    QVERIFY2(!raw(run.out), run.out.constData());
    const QStringList files = resultFiles(out);
    if (where == "outputPath") {
        // Each render's line and the summary's name the folder.
        const QByteArray shownFolder = sandbox.root().toUtf8() + "/out" + hostileShown;
        QCOMPARE(run.out.count("; saved to " + shownFolder + '/'), 2);
        QVERIFY2(run.out.contains(
                     "\nThe summary has been saved to " + shownFolder + "/VexaBenchmark_Summary_"),
            run.out.constData());
        QCOMPARE(files.size(), 2);
        return;
    }
    QCOMPARE(files.size(), 1);
    const QJsonObject record
        = QJsonDocument::fromJson(testsupport::readFile(out + '/' + files.first())).object();
    QCOMPARE(record.value("installerVersion").toString(), installerVersion);
    if (where == "installerVersion")
        QVERIFY2(run.out.contains("\ninstallerVersion: 2.9.1.0000" + hostileShown + '\n'),
            run.out.constData());

    const ProgramRun table = sandbox.run({ "--history" }, runLimitMs);
    QVERIFY2(table.endedWith(0), table.story().constData());
    QVERIFY2(!raw(table.out), table.out.constData());
    if (where == "installerVersion")
        QVERIFY2(table.out.contains("2.9.1.0000"), table.out.constData());
    const ProgramRun json = sandbox.run({ "--history=json" }, runLimitMs);
    QVERIFY2(json.endedWith(0), json.story().constData());
    QVERIFY2(!raw(json.out), json.out.constData());
    QVERIFY2(json.out.contains("\\u009b2J\\u202eevil"), json.out.constData());
    // The escapes read back as the very words the renderer gave.
    const QJsonObject shown = QJsonDocument::fromJson(json.out).array().last().toObject();
    QCOMPARE(shown.value(where == "cid" ? "cid" : "rendererVersion").toString(),
        where == "cid" ? hostile : installerVersion);
}

// Renders whose files were saved but whose summary could not be: the console says so, and the
// run ends as one whose results could not be kept.
void tst_faultmatrix::unsavedSummary()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    const QString out = sandbox.root() + "/out";
    SmallVolume volume;
    if (!volume.mount(out))
        QSKIP("no small file system can be mounted here");
    // Room for the two result files, none for the summary after them.
    QVERIFY(volume.fillLeaving(2));

    const ProgramRun run
        = sandbox.run({ "--silence", "--runs=2", "--outputPath=" + out }, 2 * runLimitMs);
    testsupport::killProcessesBelow(sandbox.root());

    QVERIFY2(run.endedWith(2), run.story().constData());
    QCOMPARE(resultFiles(out).size(), 2);
    for (const QString &name : resultFiles(out))
        QVERIFY(!QJsonDocument::fromJson(testsupport::readFile(out + '/' + name)).isNull());
    QVERIFY2(run.out.contains("could not be saved to " + out.toUtf8() + "/VexaBenchmark_Summary_"),
        run.out.constData());
    QVERIFY2(run.out.contains(".json: No space left on device\n"), run.out.constData());
    QVERIFY(QDir(out).entryList({ "VexaBenchmark_Summary_*" }, QDir::Files).isEmpty());
}

void tst_faultmatrix::endedBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("endsItself"); // the program takes the request and ends as its window

    QTest::newRow("SIGTERM, a user's kill") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, the terminal's interrupt") << int(SIGINT) << true;
    QTest::newRow("SIGHUP, a closed terminal") << int(SIGHUP) << true;
    QTest::newRow("SIGKILL, ended outright") << int(SIGKILL) << false;
}

// A request of the system to end the program during a render ends it as its close button does:
// the launcher and the renderer go with it, and nothing of the program stays. Even a program
// killed outright takes its launcher along, and the renderer goes with the launcher.
void tst_faultmatrix::endedBySignal()
{
    QFETCH(int, signal);
    QFETCH(bool, endsItself);

    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    const auto cleanUp = qScopeGuard([&] { testsupport::killProcessesBelow(sandbox.root()); });
    QVERIFY(copyExecutable(
        VEXA_TEST_HELPERS_DIR "/faultyrenderer", sandbox.installPath() + '/' + renderer));
    sandbox.environment.insert("FAULTY_RENDERER", "hang");
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    QElapsedTimer clock;
    qint64 signalledAt = -1;
    qint64 benchmarkPid = 0;
    clock.start();
    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs, [&](QProcess &program) {
              if (signalledAt >= 0
                  || testsupport::processesBelow(sandbox.installPath(), renderer).isEmpty()
                  || testsupport::processesBelow(sandbox.installPath(), launcher).isEmpty())
                  return;
              benchmarkPid = program.processId();
              if (::kill(pid_t(benchmarkPid), signal) == 0)
                  signalledAt = clock.elapsed();
          });
    const qint64 endedAt = clock.elapsed();
    const QList<qint64> left = testsupport::processesLeftBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());

    QVERIFY2(signalledAt >= 0, "the render never began");
    if (endsItself) {
        QVERIFY2(run.endedWith(128 + signal), run.story().constData());
        QVERIFY2(run.err.contains("asked by the system to end"), run.story().constData());
    } else {
        QVERIFY2(run.ended && run.crashed, run.story().constData());
    }
    QVERIFY2(endedAt - signalledAt < 10000, run.story().constData());
    QVERIFY2(left.isEmpty(), "a launcher or renderer outlived the benchmark");
    QCOMPARE(segmentsMadeBy(benchmarkPid), QStringList());
    QCOMPARE(run.out, runningLine);
    QVERIFY(resultFiles(out).isEmpty());
    QVERIFY(!run.err.contains("Render Success"));
}

// Killed outright while 7-Zip unpacks the scene, the program takes 7-Zip along.
void tst_faultmatrix::killedWhileUnpacking()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    RendererSandbox::Options options;
    options.programFiles.removeAll("7z");
    QString error;
    QVERIFY2(sandbox.make(root.path(), options, &error), qPrintable(error));
    const auto cleanUp = qScopeGuard([&] { testsupport::killProcessesBelow(sandbox.root()); });
    const QString program = sandbox.programDir();
    QVERIFY(copyExecutable(VEXA_TEST_HELPERS_DIR "/fakeextractor", program + "/7z"));
    QVERIFY(testsupport::writeFile(program + "/hang", ""));
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    bool killed = false;
    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs, [&](QProcess &benchmark) {
              if (killed || testsupport::processesBelow(program, "7z").isEmpty())
                  return;
              killed = ::kill(pid_t(benchmark.processId()), SIGKILL) == 0;
          });
    const QList<qint64> left = testsupport::processesLeftBelow(sandbox.root());

    QVERIFY2(killed, "7-Zip never ran");
    QVERIFY2(run.ended && run.crashed, run.story().constData());
    QVERIFY2(left.isEmpty(), "7-Zip outlived the benchmark");
}

// A private unpack folder in a shared temporary folder that another user made first: the run
// says which folder it refused and why, and unpacks into the user's cache folder instead.
void tst_faultmatrix::privateFolderMadeByAnotherUser()
{
    if (geteuid() != 0)
        QSKIP("only the superuser can give a folder to another user");
    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    const QString temp = sandbox.tempDir();
    const QString taken = temp + "/VexaBenchmark-" + QString::number(geteuid());
    QVERIFY(QDir().mkpath(taken));
    QVERIFY(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    const QList<qint64> left = testsupport::processesBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());
    QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0700) == 0);

    QVERIFY2(run.endedWith(0), run.story().constData());
    QVERIFY2(left.isEmpty(), "processes of the run left behind");
    QVERIFY2(run.err.contains("Unzip folder refused: " + taken.toUtf8()
                 + ": it was made by another user (uid 65534)"),
        run.story().constData());
    const QString cache = sandbox.cacheDir() + "/VexaBenchmark/";
    QVERIFY2(run.err.contains("Unzipped Scene Folder: " + cache.toUtf8()), run.story().constData());
    QVERIFY(QFileInfo(cache + "BenchmarkScene/renderQueueInfo.json").isFile());
    QCOMPARE(resultFiles(out).size(), 1);
    // The other user's folder is left as it was.
    QCOMPARE(QFileInfo(taken).ownerId(), 65534u);
    QVERIFY(QDir(taken).isEmpty());
}

void tst_faultmatrix::namedPipeAsAnOutsideFile_data()
{
    QTest::addColumn<QString>("setting"); // the setting that names a folder or file
    QTest::addColumn<QString>("pipe"); // below the sandbox: the named pipe the setting reaches
    QTest::addColumn<QString>("value"); // of the setting, below the sandbox

    QTest::newRow("the proc root's stat") << "VEXA_PROC_ROOT"
                                          << "proc/stat"
                                          << "proc";
    QTest::newRow("a processor's clock in the sysfs root")
        << "VEXA_SYSFS_ROOT"
        << "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"
        << "sys";
    QTest::newRow("a power supply's type in the sysfs root") << "VEXA_SYSFS_ROOT"
                                                             << "sys/class/power_supply/AC/type"
                                                             << "sys";
    QTest::newRow("the kernel's memory report") << "VEXA_MEMINFO_FILE"
                                                << "meminfo"
                                                << "meminfo";
}

// A named pipe that no one writes, where a setting names a file the program reads: opening or
// reading it would wait for ever. The run goes on without what the file would have told.
void tst_faultmatrix::namedPipeAsAnOutsideFile()
{
    QFETCH(QString, setting);
    QFETCH(QString, pipe);
    QFETCH(QString, value);

    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    const QString pipePath = sandbox.root() + '/' + pipe;
    QVERIFY(QDir().mkpath(QFileInfo(pipePath).path()));
    QVERIFY(::mkfifo(QFile::encodeName(pipePath).constData(), 0600) == 0);
    sandbox.environment.insert(setting, sandbox.root() + '/' + value);
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    const QList<qint64> left = testsupport::processesBelow(sandbox.root());
    testsupport::killProcessesBelow(sandbox.root());

    QVERIFY2(run.endedWith(0), run.story().constData());
    QVERIFY2(left.isEmpty(), "processes of the run left behind");
    QVERIFY2(run.out.contains("\n\nRun conditions: "), run.out.constData());
    QCOMPARE(resultFiles(out).size(), 1);
}

// The registry store holds other programs' keys beside the renderer's: writing the terms'
// acceptance adds its one line and changes no other byte; a later run, finding it there,
// writes nothing at all.
void tst_faultmatrix::storeKeepsOtherKeys()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    const QString hive = sandbox.userHivePath();
    const QByteArray installed = testsupport::readFile(hive);
    QVERIFY(installed.startsWith("\xFF\xFE"));
    QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(installed.constData() + 2), (installed.size() - 2) / 2);
    const int lastValue = text.indexOf("\"BenchmarkPath_2.9\"");
    QVERIFY(lastValue > 0);
    const int entryEnd = text.indexOf("\r\n", lastValue) + 2;
    const QString header = "Windows Registry Editor Version 5.00\r\n";
    QVERIFY(text.startsWith(header));
    const QString entryValues = "@=\"unnamed\"\r\n"
                                "\"InstallLocation\"=hex(2):2f,00,6f,00,70,00,74,00,00,00\r\n"
                                "\"Marker\"=hex(0):\r\n"
                                "\"Resources\"=hex(8):01,02,03,\\\r\n"
                                "  04,05\r\n";
    const QString otherKeys = "\r\n; other programs' keys\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Vendor/Tool]\r\n"
                              "\"Mode\"=dword:00000001\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Empty]\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\SOFTWARE\\vendor/tool\\Sub]\r\n";
    const auto store = [&](const QString &accepted) {
        const QString content = text.left(entryEnd) + entryValues + accepted
            + "; the renderer's installer keeps these\r\n" + text.mid(entryEnd) + otherKeys;
        return QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char *>(content.utf16()), content.size() * 2);
    };
    const QByteArray before = store(QString());
    QVERIFY(testsupport::writeFile(hive, before));
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    const ProgramRun first = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    QVERIFY2(first.endedWith(0), first.story().constData());
    QCOMPARE(testsupport::readFile(hive), store("\"BenchmarkAgreeLicense\"=\"true\"\r\n"));

    const QByteArray accepted = testsupport::readFile(hive);
    const QDateTime written = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile file(hive);
        QVERIFY(file.open(QIODevice::ReadWrite)
            && file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const ProgramRun second = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    testsupport::killProcessesBelow(sandbox.root());
    QVERIFY2(second.endedWith(0), second.story().constData());
    QCOMPARE(testsupport::readFile(hive), accepted);
    QCOMPARE(QFileInfo(hive).lastModified(), written);
}

void tst_faultmatrix::damagedStore_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QByteArray>(
        "named"); // what the error stream says of the store; empty: nothing

    QTest::newRow("a stray byte at the end") << "stray byte" << QByteArray();
    QTest::newRow("random bytes in another program's key") << "random bytes" << QByteArray();
    QTest::newRow("a UTF-16BE store")
        << "big-endian"
        << QByteArray("HKEY_CURRENT_USER.reg cannot be read: line 1: UTF-16 with its bytes in "
                      "big-endian order");
    QTest::newRow("random bytes for a store")
        << "only random bytes"
        << QByteArray("HKEY_CURRENT_USER.reg cannot be read: line 1: bytes that are no text");
}

// Another program's damage to the store costs the run nothing: the lines that say nothing are
// passed over and kept byte for byte. A store that cannot be read at all is named, with its line
// and why, and left as it is.
void tst_faultmatrix::damagedStore()
{
    QFETCH(QString, damage);
    QFETCH(QByteArray, named);
    QTemporaryDir root;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root.path(), {}, &error), qPrintable(error));
    const QString hive = sandbox.userHivePath();
    const QByteArray installed = testsupport::readFile(hive);
    QVERIFY(installed.startsWith("\xFF\xFE"));
    QByteArray before;
    QByteArray lineAdded; // the store after the run, where it is read
    const QByteArray accepted = QByteArray("\"BenchmarkAgreeLicense\"=\"true\"\r\n");
    if (damage == "stray byte" || damage == "random bytes") {
        // As UTF-8, where another program's bytes can be anything.
        QString text
            = QString::fromUtf16(reinterpret_cast<const char16_t *>(installed.constData() + 2),
                (installed.size() - 2) / 2);
        QByteArray utf8 = text.toUtf8();
        const int entryEnd = utf8.indexOf("\r\n", utf8.indexOf("\"BenchmarkPath_2.9\"")) + 2;
        QVERIFY(entryEnd > 2);
        if (damage == "random bytes") {
            QByteArray blob;
            for (int i = 0; i < 64; ++i)
                blob.append(char((i * 167 + 89) % 256));
            utf8 += "\r\n[HKEY_CURRENT_USER\\Software\\Other Program]\r\n\"Blob\"=\"" + blob
                + "\"\r\n" + blob.mid(3, 20) + "\r\n";
        } else {
            utf8 += '\xff';
        }
        before = utf8;
        lineAdded = utf8.left(entryEnd) + accepted + utf8.mid(entryEnd);
    } else if (damage == "big-endian") {
        before = QByteArray("\xFE\xFF", 2);
        for (int i = 2; i + 1 < installed.size(); i += 2)
            before += installed.mid(i + 1, 1) + installed.mid(i, 1);
    } else {
        for (int i = 0; i < 4096; ++i)
            before.append(char((i * 2654435761u) >> 13));
    }
    QVERIFY(testsupport::writeFile(hive, before));
    const QString out = sandbox.root() + "/out";
    QVERIFY(QDir().mkpath(out));

    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    testsupport::killProcessesBelow(sandbox.root());
    if (named.isEmpty()) {
        QVERIFY2(run.endedWith(0), run.story().constData());
        QCOMPARE(testsupport::readFile(hive), lineAdded);
        QVERIFY(!run.err.contains("cannot be read"));
        return;
    }
    // Without its entry the renderer is not found; the store says why, once, and stays whole.
    QVERIFY2(run.endedWith(1), run.story().constData());
    QVERIFY2(run.err.contains("VexaBenchmark: the registry store "), run.err.constData());
    QVERIFY2(run.err.contains(named), run.err.constData());
    QCOMPARE(run.err.count("VexaBenchmark: the registry store "), 2); // the line and its log line
    QCOMPARE(testsupport::readFile(hive), before);
}

void tst_faultmatrix::submissionFault_data()
{
    // The authority that signed the service's; "pipe": the trusted one, with a named pipe that
    // no one writes as the CA file.
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QStringList>("options"); // of the service stand-in
    QTest::addColumn<QString>("replyError");

    QTest::newRow("untrusted certificate")
        << "stranger" << QStringList() << "SslHandshakeFailedError";
    QTest::newRow("redirect to plain HTTP")
        << "trusted"
        << QStringList { "--redirect", "http://127.0.0.1:9/fusion-api/benchmark/renderIndex" }
        << "InsecureRedirectError";
    QTest::newRow("service never answers")
        << "trusted" << QStringList { "--delay-ms", "-1" } << "OperationCanceledError";
    QTest::newRow("a named pipe as the CA file")
        << "pipe" << QStringList() << "SslHandshakeFailedError";
}

// A windowed run through its start button, whose submission fails: the window says so, the
// results window offers to submit again, and the record to submit is kept whole.
void tst_faultmatrix::submissionFault()
{
    QFETCH(QString, certificate);
    QFETCH(QStringList, options);
    QFETCH(QString, replyError);

    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    if (!benchmark) {
        QVERIFY2(trusted.create(temp.filePath("trusted")), qPrintable(trusted.lastError()));
        QVERIFY2(trusted.issue("localhost", "DNS:localhost,IP:127.0.0.1"),
            qPrintable(trusted.lastError()));
        QVERIFY2(stranger.create(temp.filePath("stranger")), qPrintable(stranger.lastError()));
        QVERIFY2(stranger.issue("localhost", "DNS:localhost,IP:127.0.0.1"),
            qPrintable(stranger.lastError()));
        windowSandbox = std::make_unique<RendererSandbox>();
        QString error;
        QVERIFY2(windowSandbox->make(temp.filePath("window"), {}, &error), qPrintable(error));
        benchmark = new RenderTest;
        RenderTestAccess::appDir(benchmark) = windowSandbox->programDir() + '/';
        benchmark->show();
        QVERIFY(QTest::qWaitForWindowExposed(benchmark));
    }
    const TestCa &ca = certificate == "stranger" ? stranger : trusted;
    ServiceStandin service;
    QVERIFY2(service.start(
                 ca.serverCertificate("localhost"), ca.serverKey("localhost"), QString(), options),
        qPrintable(service.errorText()));

    ScopedEnvironment environment;
    for (const char *name : { "VEXA_REGISTRY_DIR", "TMPDIR", "XDG_CONFIG_HOME" })
        environment.set(name, windowSandbox->environment.value(name).toUtf8());
    environment.set("VEXA_API_HOST_TEST", service.host().toUtf8());
    environment.set("VEXA_SERVICE_CA_FILE", trusted.certificate().toUtf8());
    QTemporaryDir pipeFolder;
    if (certificate == "pipe") {
        const QByteArray pipe = QFile::encodeName(pipeFolder.filePath("ca.pem"));
        QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
        environment.set("VEXA_SERVICE_CA_FILE", pipe);
    }
    environment.set("VEXA_SERVICE_TIMEOUT_MS", "1500");

    const RenderTestAccess::Form main = RenderTestAccess::form(benchmark);
    LogCapture log;
    // A run that never ends is ended the way the user would, so that the test fails instead.
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, benchmark, [&] {
        hung = true;
        benchmark->onCloseBtnClicked();
        benchmark = nullptr;
    });
    watchdog.start(runLimitMs);
    QTest::mouseClick(main.startBtn, Qt::LeftButton);
    watchdog.stop();
    QVERIFY2(!hung, "the run did not end");
    testsupport::killProcessesBelow(windowSandbox->root());

    QVERIFY2(log.lines().contains("reply error: " + replyError),
        qPrintable(log.lines().filter("reply error: ").join('\n')));
    QVERIFY(log.lines().contains("web response: "));
    QCOMPARE(main.Title->text(), QString("Submission Failed"));
    QCOMPARE(main.Content->text(),
        QString("The network is unstable. Please check the network settings"));
    QVERIFY(main.startBtn->isVisible());
    QCOMPARE(main.startBtn->text(), QString("Test Again"));
    QVERIFY(!main.progressBar->isVisible());
    displayResults *results = RenderTestAccess::resultsWindow(benchmark);
    QVERIFY(results && results->isVisible());
    QCOMPARE(DisplayResultsAccess::ui(*results)->viewResultBtn->text(), QString("Submit Again"));

    // The record stays whole for the next submission.
    const QByteArray text
        = testsupport::readFile(windowSandbox->installPath() + "/VexaBenchmarkResults.json");
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    QCOMPARE(record.keys(), submissionKeys);
    QCOMPARE(resultrecord::recordText(record), text);
}

QTEST_MAIN(tst_faultmatrix)
#include "tst_faultmatrix.moc"
