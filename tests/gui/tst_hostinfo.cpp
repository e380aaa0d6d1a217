/*
 * Checks how the machine is described to the user, from the single texts up to the probe that
 * gathers them. Table-driven tests feed fixed values to the functions that build the OS, memory
 * and screen texts and to the parser of the kernel's memory report. Two further tests ask the
 * probe itself and look at both its answers and its log. They depend on the registry folder that
 * init names in VEXA_REGISTRY_DIR: one writes a store there first, the other leaves it empty.
 */
#include "logcapture.h"
#include "platform/linux/meminfo.h"
#include "probe/displaysystemrelatedinfo.h"
#include "probe/hostinfo.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Closes a logged section. The line feed stands in front of the hyphens, so a section's text is
// compared with this appended directly.
const QString sectionEnd = QStringLiteral("\n") + QString(96, QLatin1Char('-'));
constexpr quint64 gigabyte = Q_UINT64_C(1) << 30;

} // namespace

class tst_hostinfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void osText_data();
    void osText();
    void gigabytesRoundUp_data();
    void gigabytesRoundUp();
    void screenText_data();
    void screenText();
    void memoryReport_data();
    void memoryReport();
    void describesTheMachineFromTheRegistry();
    void describesThisHost();

private:
    QScopedPointer<QTemporaryDir> registry;
};

void tst_hostinfo::init()
{
    // init runs before each data row as well, so a test starts with an empty store, and replacing
    // the pointer deletes the folder of the test before.
    registry.reset(new QTemporaryDir);
    QVERIFY(registry->isValid());
    qputenv("VEXA_REGISTRY_DIR", QFile::encodeName(registry->path()));
}

void tst_hostinfo::osText_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("expected");

    // The product name still says 10 on both sides of the limit, so the build number decides:
    // 22000 turns it into 11, 21999 leaves it alone.
    QTest::newRow("first Windows 11 build") << "Windows 10 Pro"
                                            << "21H2"
                                            << "22000"
                                            << "Windows 11 Pro 21H2 22000";
    QTest::newRow("last Windows 10 build") << "Windows 10 Pro"
                                           << "21H2"
                                           << "21999"
                                           << "Windows 10 Pro 21H2 21999";
    // The replacement works on the characters 10 wherever they stand, not on a word, so 2010
    // becomes 2011 too.
    QTest::newRow("every 10 replaced") << "Windows 10 Enterprise LTSC 2010"
                                       << "23H2"
                                       << "22631"
                                       << "Windows 11 Enterprise LTSC 2011 23H2 22631";
    // The build has to be a number as a whole. Taking just the leading digits of 22631a would pass
    // the limit and change the name.
    QTest::newRow("build not a number") << "Windows 10 Pro"
                                        << "22H2"
                                        << "22631a"
                                        << "Windows 10 Pro 22H2 22631a";
    QTest::newRow("build empty") << "Windows 10 Pro"
                                 << "22H2"
                                 << ""
                                 << "Windows 10 Pro 22H2 ";
    // The three parts are joined by single spaces even when one is empty: an empty version leaves
    // two spaces in a row, and three empty parts leave a text of two spaces.
    QTest::newRow("display version missing") << "Windows 10 Pro"
                                             << ""
                                             << "19045"
                                             << "Windows 10 Pro  19045";
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << ""
                                   << "  ";
}

void tst_hostinfo::osText()
{
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, expected);
    QCOMPARE(hostinfo::osText(product, version, build), expected);
}

void tst_hostinfo::gigabytesRoundUp_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("nothing") << quint64(0) << quint64(0);
    QTest::newRow("one byte") << quint64(1) << quint64(1);
    QTest::newRow("exactly 16 GB") << 16 * gigabyte << quint64(16);
    QTest::newRow("one byte past 16 GB") << 16 * gigabyte + 1 << quint64(17);
    // Guards against overflow: adding 2^30 - 1 to 2^64 - 1 before dividing would wrap round to
    // 2^30 - 2 and give 0 instead of 2^34.
    QTest::newRow("largest count") << ~quint64(0) << (quint64(1) << 34);
}

void tst_hostinfo::gigabytesRoundUp()
{
    QFETCH(quint64, bytes);
    QFETCH(quint64, expected);
    QCOMPARE(hostinfo::gigabytesRoundedUp(bytes), expected);
    // The second count, one byte, rounds up as well, so a total of 16 GB and one byte reads 17, a
    // line feed and 1.
    QCOMPARE(hostinfo::memoryText(bytes, 1), QString::number(expected) + QStringLiteral("\n1"));
}

void tst_hostinfo::screenText_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QString>("expected");

    // An empty list still gives an entry, with zeros for the size; describesThisHost expects the
    // same text.
    QTest::newRow("no screen known") << QList<QSize>() << "Screen 1: 0 X 0";
    QTest::newRow("one screen") << QList<QSize> { { 1920, 1080 } } << "Screen 1: 1920 X 1080";
    QTest::newRow("three screens") << QList<QSize> { { 1920, 1080 }, { 2560, 1440 },
        { 1080, 1920 } } << "Screen 1: 1920 X 1080 | Screen 2: 2560 X 1440 | Screen 3: 1080 X 1920";
}

void tst_hostinfo::screenText()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QString, expected);
    QCOMPARE(hostinfo::screenText(sizes), expected);
}

void tst_hostinfo::memoryReport_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("available");

    // The report's kB is 1024 bytes, so 16318504 kB are 16710148096 bytes. Rows that cannot be
    // read expect 0 in both counts, which is what the test starts them with.
    QTest::newRow("kernel report")
        << QByteArray("MemTotal:       16318504 kB\nMemFree:         1031232 kB\n"
                      "MemAvailable:    9123456 kB\nBuffers:          200000 kB\n")
        << true << quint64(16318504) * 1024 << quint64(9123456) * 1024;
    QTest::newRow("available first, no final line feed")
        << QByteArray("MemAvailable: 1 kB\nMemTotal: 2 kB") << true << quint64(2048)
        << quint64(1024);
    QTest::newRow("available missing, and what estimates it")
        << QByteArray("MemTotal: 16318504 kB\nMemFree: 10 kB\n") << false << quint64(0)
        << quint64(0);
    // Kernels before 3.14: what they counted as free for a new program.
    QTest::newRow("kernel without MemAvailable")
        << QByteArray("MemTotal:        2055920 kB\nMemFree:          101328 kB\n"
                      "Buffers:           71952 kB\nCached:           905696 kB\n"
                      "SwapCached:        10000 kB\n")
        << true << quint64(2055920) * 1024 << quint64(101328 + 71952 + 905696) * 1024;
    // One unreadable part spoils the whole estimate. With the three readable, as in the row
    // before, the sum is 101328 + 71952 + 905696 = 1078976 kB, and SwapCached must not be taken
    // for Cached.
    QTest::newRow("kernel without MemAvailable, Cached unreadable")
        << QByteArray("MemTotal: 2055920 kB\nMemFree: 1 kB\nBuffers: 1 kB\nCached: x kB\n") << false
        << quint64(0) << quint64(0);
    // A MemAvailable that is present but unreadable fails the report; the estimate from the other
    // three is for reports without that line.
    QTest::newRow("MemAvailable unreadable beside the three") << QByteArray(
        "MemTotal: 2 kB\nMemAvailable: junk\nMemFree: 1 kB\nBuffers: 1 kB\n"
        "Cached: 1 kB\n") << false << quint64(0) << quint64(0);
    QTest::newRow("not a number") << QByteArray("MemTotal: 12x kB\nMemAvailable: 1 kB\n") << false
                                  << quint64(0) << quint64(0);
    QTest::newRow("negative") << QByteArray("MemTotal: -5 kB\nMemAvailable: 1 kB\n") << false
                              << quint64(0) << quint64(0);
    // This number is 2^54, and times 1024 it is 2^64, one more than a quint64 holds. A wrapped
    // product would read as 0 bytes.
    QTest::newRow("too large for bytes")
        << QByteArray("MemTotal: 18014398509481984 kB\nMemAvailable: 1 kB\n") << false << quint64(0)
        << quint64(0);
    QTest::newRow("unit missing") << QByteArray("MemTotal: 5\nMemAvailable: 1 kB\n") << false
                                  << quint64(0) << quint64(0);
    // The length is given because the data starts with a zero byte, at which a plain string would
    // end and leave nothing to parse.
    QTest::newRow("binary") << QByteArray("\x00\xff:\x01\n::\n", 8) << false << quint64(0)
                            << quint64(0);
}

void tst_hostinfo::memoryReport()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(quint64, total);
    QFETCH(quint64, available);

    quint64 totalBytes = 0;
    quint64 availableBytes = 0;
    bool estimated = false;
    QCOMPARE(meminfo::parse(text, totalBytes, availableBytes, &estimated), read);
    // The flag may be set just for a report that was read without MemAvailable; a failed parse has
    // to leave it false.
    QCOMPARE(estimated, read && !text.contains("MemAvailable"));
    QCOMPARE(totalBytes, total);
    QCOMPARE(availableBytes, available);
}

void tst_hostinfo::describesTheMachineFromTheRegistry()
{
    // Build 22631 lies past the limit of 22000, so the stored Windows 10 Pro is expected as
    // Windows 11 Pro. The processor name is padded on both sides to show that the probe trims it.
    QVERIFY(testsupport::writeFile(registry->filePath(QStringLiteral("HKEY_LOCAL_MACHINE.reg")),
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
        "\"ProductName\"=\"Windows 10 Pro\"\n"
        "\"DisplayVersion\"=\"23H2\"\n"
        "\"CurrentBuild\"=\"22631\"\n\n"
        "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\n"
        "\"ProcessorNameString\"=\"  AMD Ryzen 9 5950X 16-Core Processor   \"\n"));
    LogCapture log;
    auto *probe = displaysystemrelatedinfo::instance();
    // The old value proves that the probe replaces the text and does not append to it.
    QString os = QStringLiteral("stale");
    probe->getOSInfo(os);
    QCOMPARE(os, QStringLiteral("Windows 11 Pro 23H2 22631"));
    QString cpu = QStringLiteral("stale");
    probe->getCPUInfo(cpu);
    QCOMPARE(cpu, QStringLiteral("AMD Ryzen 9 5950X 16-Core Processor"));
    // An entry is a whole message and may hold line feeds: the OS heading and its answer are two
    // messages, the processor's heading, answer and closing line are one.
    QCOMPARE(log.lines(),
        QStringList({ "CHECKING OS INFORMATION......", "Windows 11 Pro 23H2 22631",
            "CHECKING CPU INFORMATION......\nAMD Ryzen 9 5950X 16-Core Processor" + sectionEnd }));
}

// The host's own answers: the registry store is empty, so the OS and processor come from the
// system itself.
void tst_hostinfo::describesThisHost()
{
    LogCapture log;
    auto *probe = displaysystemrelatedinfo::instance();
    QString os, cpu, memory, screens = QStringLiteral("stale");
    probe->getOSInfo(os);
    probe->getCPUInfo(cpu);
    probe->getMemoryInfo(memory);
    probe->getScreenInfo(screens);
    qInfo().noquote() << "OS:" << os << "| CPU:" << cpu
                      << "| memory:" << QString(memory).replace('\n', '/')
                      << "| screens:" << screens;

    // The OS text joins three parts with two spaces, so this holds on a host whatever its parts
    // say.
    QVERIFY(os.count(QLatin1Char(' ')) >= 2);
    QVERIFY(!cpu.isEmpty());
    QCOMPARE(cpu, cpu.trimmed());
    const QRegularExpressionMatch numbers
        = QRegularExpression(QStringLiteral("^(\\d+)\\n(\\d+)$")).match(memory);
    QVERIFY2(numbers.hasMatch(), qPrintable(memory));
    QVERIFY(numbers.captured(1).toULongLong() >= numbers.captured(2).toULongLong());
    // Rounding up turns the smallest amount above zero into 1, so 0 would mean that no available
    // memory was reported.
    QVERIFY(numbers.captured(2).toULongLong() >= 1);
    // The offscreen platform's one screen stands in for a display that is not there.
    QCOMPARE(screens, QStringLiteral("Screen 1: 0 X 0"));
    QVERIFY(log.lines().contains(
        QStringLiteral("CHECKING SCREEN SIZE INFORMATION......\n") + screens + sectionEnd));
}

QTEST_MAIN(tst_hostinfo)
#include "tst_hostinfo.moc"
