/*
 * Runs the benchmark window's check of the machine against a made-up one and compares everything
 * it leaves behind: the result, the window's texts, the log lines, the log files kept and the
 * run's record. initTestCase points the probes at paths in a temporary folder, and each row then
 * writes the card and the memory figures there and may start a fake renderer. All of this has to
 * be in place before checkSystemResources is called on the window. The rows share one process, and
 * with it the environment, glog and the probe's single instance.
 */
#include "linux/sysfstree.h"
#include "logcapture.h"
#include "probe/displaysystemrelatedinfo.h"
#include "rendertestaccess.h"
#include "run/programversion.h"
#include "run/rendertest.h"
#include "testsupport.h"

#include <glog/logging.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One graphics card of 8 GB, as the kernel describes it; its driver counts the memory in use.
SysfsTree::Card cardWithUse(const QByteArray &usedBytes)
{
    // The total is 8 x 1024 x 1024 x 1024 bytes. Each value ends in a line break, as the kernel's
    // own attribute files do.
    SysfsTree::Card card;
    card.address = "0000:03:00.0";
    card.vendor = "0x1002";
    card.device = "0x73ff";
    card.driver = "amdgpu";
    card.files
        = { { "mem_info_vram_total", "8589934592\n" }, { "mem_info_vram_used", usedBytes + '\n' } };
    return card;
}

const QString runningBanner = QStringLiteral("Checking if Vexa Render is running...");
const QString gpuBanner = QStringLiteral("Checking GPU Information...");
const QString memoryBanner = QStringLiteral("Checking Memory Information...");
const QString osBanner = QStringLiteral("Checking OS Information...");

// The messages of a glog file, without the prefix glog puts before each.
QStringList logMessages(const QString &path)
{
    // Matches the severity letter, eight digits, the time, the thread number and the source
    // position up to the first "]"; the rest is captured. Lines without this prefix, such as the
    // file's header or the later lines of a long message, are dropped.
    static const QRegularExpression line(
        QStringLiteral("^[IWEF]\\d{8} \\d\\d:\\d\\d:\\d\\d\\.\\d+ +\\d+ [^\\]]+\\] (.*)$"));
    QStringList messages;
    const QStringList lines = QString::fromUtf8(testsupport::readFile(path)).split('\n');
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            messages.append(match.captured(1));
    }
    return messages;
}

// Asks the probe again and again, handling events in between, until it gives the wanted answer;
// false once the time is up.
bool rendererSeen(bool wanted, int timeoutMs)
{
    return QTest::qWaitFor(
        [wanted] { return displaysystemrelatedinfo::instance()->isRendererRunning() == wanted; },
        timeoutMs);
}

} // namespace

class tst_preflightstage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkSystemResources_data();
    void checkSystemResources();

private:
    // Lives as long as the test object, so the paths put into the environment stay valid for all
    // rows; the folder is removed with it.
    QTemporaryDir sandbox;
};

void tst_preflightstage::initTestCase()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QVERIFY(sandbox.isValid());
    const QString glogDir = sandbox.filePath("glog");
    QVERIFY(QDir().mkpath(glogDir));
    // Makes glog write its lines out without delay, since the test reads the log file while the
    // program is still running.
    FLAGS_logbufsecs = 0;
    FLAGS_log_dir = glogDir.toStdString();
    google::InitGoogleLogging("tst_preflightstage");
    google::SetLogDestination(google::INFO, (glogDir + "/info_").toLocal8Bit().constData());
    google::SetLogDestination(google::WARNING, (glogDir + "/warning_").toLocal8Bit().constData());
    google::SetLogDestination(google::ERROR, (glogDir + "/error_").toLocal8Bit().constData());

    QVERIFY(QDir().mkpath(sandbox.filePath("registry")));
    qputenv("VEXA_REGISTRY_DIR", sandbox.filePath("registry").toLocal8Bit());
    // The card's tree and the memory file do not exist yet; each row writes them.
    qputenv("VEXA_SYSFS_ROOT", sandbox.filePath("sys").toLocal8Bit());
    // Nothing creates this file, so a library cannot be loaded from there.
    qputenv("VEXA_NVML_LIBRARY", sandbox.filePath("no-such-library.so").toLocal8Bit());
    qputenv("VEXA_MEMINFO_FILE", sandbox.filePath("meminfo").toLocal8Bit());
}

void tst_preflightstage::checkSystemResources_data()
{
    QTest::addColumn<bool>("rendererRunning");
    QTest::addColumn<QByteArray>("usedBytes"); // what the card's driver counts
    QTest::addColumn<int>("totalGB"); // the machine's memory
    QTest::addColumn<int>("availableGB"); // of which this much is available
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");

    // The checks run in the order renderer, graphics card, memory, processor, screens, system, and
    // the first failure ends them. Each failing row therefore names the next check's banner among
    // the texts that must not be logged.
    QTest::newRow("renderer running")
        << true << QByteArray("0") << 16 << 12 << false << "Test failed"
        << "Vexa Render is running. Please exit first.\t⚠"
        << QStringList { runningBanner,
               "Vexa Render is Running in your computer, please shut it down and try again" }
        << QStringList { "Vexa Render is not Running", gpuBanner };
    // 4508876800 bytes are 4300 MB, or 4.19922 GB, which leaves 3.80078 of 8, just under the 4 GB
    // asked for.
    QTest::newRow("8 GB card with 4300 MB in use")
        << false << QByteArray("4508876800") << 16 << 12 << false << "Test failed"
        << "The remaining video memory is less than4GB. Please close some software first.\t⚠"
        << QStringList { "Vexa Render is not Running", gpuBanner, "total : 8 Available : 3.80078",
               "It is below minimal requirement :4GB" }
        << QStringList { memoryBanner };
    // 4294967296 bytes are exactly 4 GB, so 4 GB are left: the limit itself still passes.
    QTest::newRow("8 GB card with 4096 MB in use")
        << false << QByteArray("4294967296") << 16 << 12 << true << "Hardware Test"
        << "RAM Check..."
        << QStringList { "Vexa Render is not Running", gpuBanner, "total : 8 Available : 4",
               memoryBanner, "Total Memory ", "Checking CPU Information...",
               "Checking screen Information...", osBanner }
        << QStringList { "It is below minimal requirement" };
    // Memory in use by others counts, however much the machine has.
    QTest::newRow("7 GB of 16 GB available")
        << false << QByteArray("0") << 16 << 7 << false << "Test failed"
        << "The remaining RAM is less than 8GB. Please close some software first.\t⚠"
        << QStringList { memoryBanner, "Total Memory 16 GB. The available Memory 7 GB",
               "It is below minimal requirement :8" }
        << QStringList { "Checking CPU Information..." };
}

void tst_preflightstage::checkSystemResources()
{
    QFETCH(bool, rendererRunning);
    QFETCH(QByteArray, usedBytes);
    QFETCH(int, totalGB);
    QFETCH(int, availableGB);
    QFETCH(bool, passes);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);

    QVERIFY(SysfsTree(sandbox.filePath("sys")).addCard(0, cardWithUse(usedBytes)));

    // Memory files count in kB, 1048576 to the GB: 16 becomes 16777216. MemFree is kept at a mere
    // 1024 kB, so a check that went by it instead of MemAvailable would fail the passing row.
    const auto kilobytes = [](int gigabytes) { return QByteArray::number(gigabytes * 1048576); };
    QVERIFY(testsupport::writeFile(sandbox.filePath("meminfo"),
        "MemTotal:       " + kilobytes(totalGB)
            + " kB\nMemFree:         1024 kB\n"
              "MemAvailable:   "
            + kilobytes(availableGB) + " kB\n"));

    // A new folder for each row, so that the count of log files starts from nothing.
    QTemporaryDir installDir(sandbox.filePath("install-XXXXXX"));
    const QString installPath = installDir.filePath("Vexa Render");
    QVERIFY(QDir().mkpath(installPath));

    // A renderer is any program of the renderer's name: here a copy of sleep.
    QProcess renderer;
    // Where a check fails and the function returns early, QProcess's destructor still ends the
    // sleep.
    if (rendererRunning) {
        const QString program = installDir.filePath("vexa_immerse");
        QVERIFY(QFile::copy("/bin/sleep", program));
        renderer.start(program, { "30" });
        QVERIFY(renderer.waitForStarted());
        // A started process is not enough: the probe itself must see it before the window asks.
        // The other branch waits for the opposite, as a renderer left from elsewhere would spoil
        // the row.
        QVERIFY(rendererSeen(true, 5000));
    } else if (!rendererSeen(false, 10000)) {
        QFAIL("a renderer of another test is running, so the machine cannot be checked");
    }

    // Logs of earlier runs: the oldest give way, so that 20 stay with the new one.
    const QString logDir = installPath + "/logs/Benchmark";
    // The numbers 00 to 24 are padded with a zero, so sorting by name also sorts by age.
    for (int i = 0; i < 25; ++i)
        QVERIFY(testsupport::writeFile(
            logDir + QString("/Benchmark_20200101-0000%1.1").arg(i, 2, 10, QChar('0')), "old\n"));

    RenderTest window;
    RenderTestAccess::installPath(&window) = installPath;
    // Made before the check runs, so that its first lines are captured too.
    LogCapture log;
    const bool result = window.checkSystemResources();
    // Comes before the comparisons, which may return early, so the next row does not meet this
    // renderer. Where none was started, both calls do nothing.
    renderer.kill();
    renderer.waitForFinished();

    QCOMPARE(result, passes);
    QCOMPARE(window.findChild<QLabel *>("Title")->text(), title);
    QCOMPARE(window.findChild<QLabel *>("Content")->text(), content);
    QCOMPARE(window.findChild<QPushButton *>("startBtn")->text(),
        passes ? QString("Start Testing") : QString("Test Again"));
    QVERIFY2(log.containsInOrder(logged), qPrintable(log.lines().join("\n")));
    for (const QString &text : notLogged)
        QVERIFY2(!log.contains(text), qPrintable(text));

    // The log now lives beside the renderer's own, and starts with the note and the version.
    const QStringList files = QDir(logDir).entryList({ "Benchmark_*" }, QDir::Files, QDir::Name);
    // With the new file there are 26; the six oldest, 00 to 05, go, which leaves 06 as the first
    // of 20. The new one sorts last by its name.
    QCOMPARE(files.size(), 20);
    QCOMPARE(files.first(), QString("Benchmark_20200101-000006.1"));
    const QStringList messages = logMessages(logDir + "/" + files.last());
    QVERIFY(messages.size() >= 2);
    QCOMPARE(messages.at(0),
        QString(
            "注意:检查Vexa版本以及安装路径的logs在用户的临时文件下，Benchmark关闭后会自动删除"));
    QCOMPARE(messages.at(1), programversion::versionText());

    // Only a check that ran to its end has filled the whole record. The fixed figures below belong
    // to the one passing row: 8 GB in all and 4294967296 bytes, which are 4096 MB, in use.
    if (passes) {
        QCOMPARE(RenderTestAccess::runRecord(&window).gpuInfo.vram, 8);
        QCOMPARE(RenderTestAccess::runRecord(&window).usedGPUMemory, 4096.0f);
        QString memory, cpu, screens, os;
        // The same probe is asked again, so the record is compared with this machine's real
        // processor, screens and system without naming them.
        displaysystemrelatedinfo *probe = displaysystemrelatedinfo::instance();
        probe->getMemoryInfo(memory);
        probe->getCPUInfo(cpu);
        probe->getScreenInfo(screens);
        probe->getOSInfo(os);
        // The record keeps only the first line of the memory text as the total; of the available
        // memory it is checked only that something was noted.
        QCOMPARE(RenderTestAccess::runRecord(&window).totalMemory, memory.section('\n', 0, 0));
        QVERIFY(!RenderTestAccess::runRecord(&window).availableMemory.isEmpty());
        QCOMPARE(RenderTestAccess::runRecord(&window).cpuInfo, cpu);
        QCOMPARE(RenderTestAccess::runRecord(&window).screenInfo, screens);
        QCOMPARE(RenderTestAccess::runRecord(&window).osInfo, os);
    }
}

QTEST_MAIN(tst_preflightstage)
#include "tst_preflightstage.moc"
