/*
 * Checks how the memory in use on a graphics card is counted, turned into megabytes and logged.
 * The text helpers of gpumemory are tested alone, with tables of input and expected result. The
 * full path through getUsedGPUMemory then runs against a made-up sysfs tree in a temporary
 * directory, with a decoy powershell.exe put first on the search path. Each of those rows checks
 * the number handed back, the exact log lines and that the decoy was not run.
 */
#include "linux/sysfstree.h"
#include "logcapture.h"
#include "probe/displaysystemrelatedinfo.h"
#include "probe/gpumemory.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs each private slot as a test, calling the slot of the same name with _data first and
// then the test once for each row it added. A renamed test therefore needs its _data slot renamed
// with it.
class tst_gpumemory : public QObject
{
    Q_OBJECT

private slots:
    void readsPrintedNumber_data();
    void readsPrintedNumber();
    void megabytesText_data();
    void megabytesText();
    void counterCommandIsTheCountersQuery();
    void asksTheHost_data();
    void asksTheHost();
};

// PowerShell is handed the query whole, as one argument, quotation marks and all.
void tst_gpumemory::counterCommandIsTheCountersQuery()
{
    // In the raw literal the backslashes and inner quotation marks stand as they are. The last
    // parenthesis before the closing quotation mark ends the literal and is not part of the
    // command.
    const QString expected = QStringLiteral(
        R"($([math]::Round((((Get-Counter "\GPU Process Memory(*)\local usage").CounterSamples | where CookedValue).CookedValue | measure -sum).sum/1MB,2)))");
    QCOMPARE(gpumemory::counterCommand(), expected);
    QCOMPARE(gpumemory::counterCommand().size(), 144);
}

void tst_gpumemory::readsPrintedNumber_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<double>("expected");

    QTest::newRow("decimal comma") << "512,75" << 512.75;
    QTest::newRow("decimal point") << "512.75" << 512.75;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("surrounding blanks") << " 1024,5 " << 1024.5;
    // Either mark may be the decimal one, but a text holding both is refused as a whole: the
    // answer is 0, not 1234.56.
    QTest::newRow("group separator") << "1.234,56" << 0.0;
    QTest::newRow("comma group separator") << "1,234.56" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("not a number") << "Get-Counter : The specified object was not found" << 0.0;
    QTest::newRow("two numbers") << "512 75" << 0.0;
    // A general number parser would take this as 500, and would accept the next two rows as well;
    // here only plain digits with one decimal mark count.
    QTest::newRow("exponent") << "5e2" << 0.0;
    QTest::newRow("negative") << "-3" << 0.0;
    QTest::newRow("infinity") << "inf" << 0.0;
    QTest::newRow("a point alone") << "." << 0.0;
    // Sixty nines are about 1e60, beyond the largest float of about 3.4e38 though well within a
    // double, so the answer is 0 rather than infinity.
    QTest::newRow("past a float") << QString(60, QLatin1Char('9')) << 0.0;
}

void tst_gpumemory::readsPrintedNumber()
{
    QFETCH(QString, printed);
    QFETCH(double, expected);
    QCOMPARE(gpumemory::parseMegabytes(printed), expected);
}

void tst_gpumemory::megabytesText_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole MB") << quint64(13958643712) << "13312";
    QTest::newRow("two decimals") << quint64(537657344) << "512.75";
    // 5242 bytes are just under 0.005 MB, so the sum rounds to 1.00 and is written without
    // trailing zeros.
    QTest::newRow("rounded to two decimals") << quint64(1048576 + 5242) << "1";
    QTest::newRow("rounded up") << quint64(1048576 + 10486) << "1.01";
    QTest::newRow("nothing") << quint64(0) << "0";
    QTest::newRow("the largest count") << std::numeric_limits<quint64>::max() << "17592186044416";
}

void tst_gpumemory::megabytesText()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(gpumemory::megabytesText(bytes), text);
    // The log's second line reads the first one back.
    QCOMPARE(gpumemory::parseMegabytes(text), std::round(double(bytes) / 10485.76) / 100.0);
}

// The host's driver counts the memory in use on the chosen card; a PowerShell on the search path
// is never asked.
void tst_gpumemory::asksTheHost_data()
{
    QTest::addColumn<QByteArray>("used"); // amdgpu's mem_info_vram_used; none: no such file
    QTest::addColumn<QString>("card"); // the chosen card
    QTest::addColumn<float>("expected");
    QTest::addColumn<QString>("printedLog");
    QTest::addColumn<QString>("storedLog");
    QTest::addColumn<int>("size"); // the chosen card's size in GB, as the probe found it

    const QString amd = QStringLiteral("AMD Radeon RX 6800/6800 XT / 6900 XT");
    QTest::newRow("13 GB in use") << QByteArray("13958643712\n") << amd << 13312.0f
                                  << "Used GPU Memory 13312"
                                  << "Used GPU Memory 13312" << 16;
    QTest::newRow("part of a MB") << QByteArray("537657344\n") << amd << 512.75f
                                  << "Used GPU Memory 512.75"
                                  << "Used GPU Memory 512.75" << 16;
    QTest::newRow("nothing in use") << QByteArray("0\n") << amd << 0.0f << "Used GPU Memory 0"
                                    << "Used GPU Memory 0" << 16;
    // A null array means no file is written, unlike "0\n" above. Both rows end with 0 stored, but
    // here the printed line stops after its blank, which tells "no answer" from "none in use".
    QTest::newRow("a driver that does not count")
        << QByteArray() << amd << 0.0f << "Used GPU Memory "
        << "Used GPU Memory 0" << 16;
    QTest::newRow("another card chosen")
        << QByteArray("13958643712\n") << QStringLiteral("NVIDIA GeForce RTX 3080") << 0.0f
        << "Used GPU Memory "
        << "Used GPU Memory 0" << 16;
    // Nothing to subtract the memory in use from: it is not counted, and nothing is judged.
    QTest::newRow("a card of unknown size")
        << QByteArray("13958643712\n") << amd << 0.0f << "Used GPU Memory "
        << "Used GPU Memory 0" << 0;
}

void tst_gpumemory::asksTheHost()
{
    QFETCH(QByteArray, used);
    QFETCH(QString, card);
    QFETCH(float, expected);
    QFETCH(QString, printedLog);
    QFETCH(QString, storedLog);
    QFETCH(int, size);

    // Everything the test writes lives in this directory, so every row starts with a fresh tree
    // and no asked.txt.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SysfsTree tree(dir.filePath(QStringLiteral("sys")));
    SysfsTree::Card amd;
    amd.address = QStringLiteral("0000:03:00.0");
    amd.vendor = "0x1002";
    amd.device = "0x73bf";
    amd.driver = QStringLiteral("amdgpu");
    // 17179869184 bytes are 16 GB, matching the size in most rows. The file is there in the row of
    // size 0 too, so that row's skip comes from gpu.vram.
    amd.files.insert(QStringLiteral("mem_info_vram_total"), "17179869184\n");
    if (!used.isNull())
        amd.files.insert(QStringLiteral("mem_info_vram_used"), used);
    QVERIFY(tree.addCard(0, amd));
    qputenv("VEXA_SYSFS_ROOT", QFile::encodeName(tree.root()));

    const QString asked = dir.filePath(QStringLiteral("asked.txt"));
    const QString path = dir.filePath(QStringLiteral("powershell.exe"));
    // The decoy leaves its arguments in asked.txt and prints 1, a value no row expects, so a call
    // to it would show in both the file and the result.
    QVERIFY(testsupport::writeFile(
        path, "#!/bin/sh\necho \"$@\" > '" + QFile::encodeName(asked) + "'\necho 1\n"));
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + savedPath);

    LogCapture log;
    GPUInfo gpu;
    gpu.name = card;
    gpu.vram = size;
    // Starts at a value no row expects, so the rows expecting 0 prove that the call wrote it.
    float usedMemory = -1.0f;
    displaysystemrelatedinfo::instance()->getUsedGPUMemory(usedMemory, gpu);
    // Restored before the comparisons, because a failing QCOMPARE returns from the function at
    // once and would leave the decoy's directory on the path for later rows.
    qputenv("PATH", savedPath);

    QCOMPARE(usedMemory, expected);
    // What the host's cards tell of themselves as they are first described is not this step's.
    QStringList lines = log.lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                    [](const QString &line) { return line.startsWith("Graphics card "); }),
        lines.end());
    const QString skipped = "The video memory of " + card
        + " is unknown: its memory in use is not counted and the video memory check is skipped";
    // The whole list is compared, so order and number of lines matter; the skip message comes
    // before the two memory lines.
    QCOMPARE(lines,
        size == 0 ? QStringList({ "Check GPU Mem...", skipped, printedLog, storedLog })
                  : QStringList({ "Check GPU Mem...", printedLog, storedLog }));
    QVERIFY(!QFileInfo::exists(asked));
}

// Supplies main with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(tst_gpumemory)
#include "tst_gpumemory.moc"
