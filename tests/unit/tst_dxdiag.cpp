/*
 * Feeds DirectX diagnostic reports as raw bytes to the parser and checks which graphics cards come
 * out. Reports come from fixture files or are put together in the row, often from sectionStart
 * plus a few entry lines. describe() turns the parsed cards into strings, so each row compares one
 * list. Besides ordinary reports, the rows cover damaged and cut-off ones, and a separate test
 * covers oversized input. The conversion of a memory text to gigabytes is tested by itself.
 */
#include "probe/dxdiagreport.h"
#include "testsupport.h"

#include <QtTest>

namespace {

QByteArray fixture(const char *name)
{
    return testsupport::readFile(QStringLiteral(VEXA_FIXTURES_DIR "/gpu/") + QLatin1String(name));
}

// One card as "name | maker | driver version | GB", which keeps a table row on one line.
QStringList describe(const QList<GPUInfo> &cards)
{
    QStringList described;
    for (const GPUInfo &card : cards) {
        // The number goes in by a second arg() call, which fills %4 once the three texts are in
        // place.
        described << QStringLiteral("%1 | %2 | %3 | %4")
                         .arg(card.name, card.driverBrand, card.driverVersion)
                         .arg(card.vram);
    }
    return described;
}

// A literal's bytes, NUL bytes inside it included.
template <int size> QByteArray bytes(const char (&literal)[size])
{
    // The array size includes the terminating NUL, hence the - 1. Building from the bare pointer
    // would stop at the first NUL inside the literal.
    return QByteArray(literal, size - 1);
}

// The title counts as a section heading by standing between two lines of hyphens. Entry lines can
// be appended directly because the text ends in a newline.
const QByteArray sectionStart = "---------------\nDisplay Devices\n---------------\n";

} // namespace

class tst_dxdiag : public QObject
{
    Q_OBJECT

private slots:
    void displayCards_data();
    void displayCards();
    void boundsWhatItBelieves();
    void dedicatedMemory_data();
    void dedicatedMemory();
};

void tst_dxdiag::displayCards_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("cards");

    QTest::newRow("two devices among other sections")
        << fixture("dxdiag_two_devices.txt")
        << QStringList { "NVIDIA GeForce RTX 3080 | NVIDIA | 31.0.15.3141 | 10",
               "Intel(R) UHD Graphics 630 | Intel Corporation | 31.0.101.2111 | 1" };
    QTest::newRow("section last, without closing line")
        << fixture("dxdiag_section_last.txt")
        << QStringList {
               "AMD Radeon RX 7900 XTX | Advanced Micro Devices, Inc. | 31.0.21001.45002 | 24",
               "Microsoft Basic Render Driver | Microsoft | 10.0.22621.1 | 0"
           };
    QTest::newRow("chip type, second colon, keyless line, device without a name")
        << fixture("dxdiag_odd_entries.txt")
        << QStringList { "Radeon RX 6800 | ATI Technologies Inc. | 10 | 0" };
    QTest::newRow("empty file") << fixture("dxdiag_empty.txt") << QStringList();
    QTest::newRow("no line of hyphens") << fixture("dxdiag_no_hyphen_lines.txt") << QStringList();
    // The "Card name" line belongs to another section and must not be taken for a graphics card.
    QTest::newRow("no display section")
        << QByteArray("----\nSound Devices\n----\nCard name: Speakers\n") << QStringList();
    QTest::newRow("title is the case-sensitive text")
        << QByteArray("---\ndisplay devices\n---\nCard name: X\n") << QStringList();
    QTest::newRow("title without a line after its closing line")
        << QByteArray("---\nDisplay Devices\n---") << QStringList();
    // Spaces around the title are ignored, and the last line counts without a newline. Fields the
    // report lacks stay empty, or 0 for the memory.
    QTest::newRow("one entry line after the title")
        << QByteArray("---\n  Display Devices  \n---\nCard name: X")
        << QStringList { "X |  |  | 0" };
    // bytes() is needed to get the NUL and card B into the report at all; a plain literal would
    // end at A and prove nothing.
    QTest::newRow("a NUL byte ends the report")
        << sectionStart + bytes("Card name: A\n\0Card name: B\n") << QStringList { "A |  |  | 0" };
    // C3 A9 is a valid é, while FF and FE can never occur in UTF-8 and become one replacement
    // character each.
    QTest::newRow("invalid UTF-8 is read as far as it goes")
        << sectionStart + QByteArray("Card name: Caf\xC3\xA9 \xFF\xFE GPU\n")
        << QStringList { QStringLiteral("Caf\u00E9 \uFFFD\uFFFD GPU |  |  | 0") };
    // Has lines with hyphens and a colon, but no section title between them.
    QTest::newRow("binary noise") << bytes("\x01\x02-\n\x03:\x04\n\xFF\xFF\xFF\n-\n")
                                  << QStringList();
}

void tst_dxdiag::displayCards()
{
    QFETCH(QByteArray, report);
    QFETCH(QStringList, cards);
    QCOMPARE(describe(dxdiagreport::displayCards(report)), cards);
}

// Checks three limits: a very long line, too many devices and too much text. Input over a limit is
// cut off and never makes the whole report fail.
void tst_dxdiag::boundsWhatItBelieves()
{
    // A line of several megabytes is one long value, not a reason to fail.
    const QByteArray hugeName(4 * 1024 * 1024, 'N');
    // The memory line follows the huge name, so its 2 GB show that parsing goes on after the long
    // line.
    QList<GPUInfo> cards = dxdiagreport::displayCards(
        sectionStart + "Card name: " + hugeName + "\nDedicated Memory: 2048 MB\n");
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().name.size(), hugeName.size());
    QCOMPARE(cards.first().vram, 2);

    // Far more devices than a machine holds: only the first ones are believed.
    QByteArray many = sectionStart;
    // The loop count has to stay above maximumDevices, or the limit is never reached.
    for (int i = 0; i < 1000; ++i)
        many += "Card name: GPU " + QByteArray::number(i) + '\n';
    cards = dxdiagreport::displayCards(many);
    QCOMPARE(cards.size(), dxdiagreport::maximumDevices);
    // Numbering starts at 0, so the last card kept is maximumDevices - 1, which shows that the
    // first ones are kept.
    QCOMPARE(cards.last().name, QStringLiteral("GPU %1").arg(dxdiagreport::maximumDevices - 1));

    // What lies beyond the most that is read does not count.
    QByteArray padded = QByteArray(dxdiagreport::maximumReportSize, '\n');
    // The newlines use up the whole allowance, so the section starts at the first byte that is no
    // longer read.
    cards = dxdiagreport::displayCards(padded + sectionStart + "Card name: Late\n");
    QVERIFY(cards.isEmpty());
}

// Megabytes are divided by 1024 and rounded up: 8031 / 1024 is about 7.84 and gives 8, and 1025
// gives 2. Text that is not a number followed by a separate unit gives 0.
void tst_dxdiag::dedicatedMemory_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("gigabytes");
    QTest::newRow("8031 MB") << "8031 MB" << 8;
    QTest::newRow("1024 MB") << "1024 MB" << 1;
    QTest::newRow("1025 MB") << "1025 MB" << 2;
    QTest::newRow("0 MB") << "0 MB" << 0;
    QTest::newRow("not a number") << "n/a" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("unit glued to the number") << "4096MB" << 0;
    QTest::newRow("negative") << "-5000 MB" << 0;
    // Too large to parse even as a 64-bit number, so it counts as no number, unlike the next row.
    QTest::newRow("beyond 64 bits") << "99999999999999999999 MB" << 0;
    // Parses, but is held to the largest int first: 2147483647 / 1024 rounded up is 2097152.
    QTest::newRow("beyond 32 bits") << "9999999999999 MB" << 2097152;
}

void tst_dxdiag::dedicatedMemory()
{
    QFETCH(QString, value);
    QFETCH(int, gigabytes);
    QCOMPARE(dxdiagreport::dedicatedMemoryGigabytes(value), gigabytes);
}

QTEST_GUILESS_MAIN(tst_dxdiag)
#include "tst_dxdiag.moc"
