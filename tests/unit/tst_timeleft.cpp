/*
 * Checks the estimate of the time left, from the history of earlier runs to the finished text. A
 * row gives a history, oldest run first, and the milliseconds elapsed. expectedMs() picks a total
 * time out of the history, or none, and the same optional result then goes to windowText() and
 * terminalText(), which differ in their wording. Rows whose history has no comparable run expect
 * the elapsed time alone.
 */
#include "run/timeleft.h"

#include <QtTest>

using runhistory::Entry;

// Lets a whole history be a column of the test table, which stores its values by meta type. It has
// to stand at global scope and before the first use in addColumn().
Q_DECLARE_METATYPE(QVector<Entry>)

namespace {

// Makes a run of the reference machine, with the total time in milliseconds. A row overrides the
// one property in which its run shall differ, so that a mismatch has a single cause.
Entry run(int totalTime, const char *quality = "lumen", const char *cpu = "AMD Ryzen 9 7950X",
    double resolutionScale = 1.0)
{
    Entry entry;
    entry.resolutionScale = resolutionScale;
    entry.cpu = QLatin1String(cpu);
    entry.gpu = QStringLiteral("NVIDIA GeForce RTX 4090 24 GB");
    entry.memory = QStringLiteral("64 GB");
    entry.renderQuality = QLatin1String(quality);
    entry.totalTime = totalTime;
    return entry;
}

} // namespace

// The time left beside the time elapsed, from the newest render of the same machine, quality and
// resolution scale.
class tst_timeleft : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
};

void tst_timeleft::texts_data()
{
    QTest::addColumn<QVector<Entry>>("history");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("terminal");

    QTest::newRow("no history") << QVector<Entry>() << qint64(133000)
                                << QStringLiteral("Elapsed 02:13")
                                << QStringLiteral("Rendering… 02:13");
    // 323000 - 133000 = 190000 ms, which is 03:10.
    QTest::newRow("one run of five minutes and twenty-three seconds")
        << QVector<Entry> { run(323000) } << qint64(133000)
        << QStringLiteral("Elapsed 02:13, about 03:10 left")
        << QStringLiteral("Rendering… 02:13, about 03:10 left");
    QTest::newRow("at the start") << QVector<Entry> { run(323000) } << qint64(0)
                                  << QStringLiteral("Elapsed 00:00, about 05:23 left")
                                  << QStringLiteral("Rendering… 00:00, about 05:23 left");
    // 60000 - 133000 is below zero, so a text takes the place of a negative time or 00:00.
    QTest::newRow("slower than the last run: said so, not a time left of nothing")
        << QVector<Entry> { run(60000) } << qint64(133000)
        << QStringLiteral("Elapsed 02:13, longer than last time")
        << QStringLiteral("Rendering… 02:13, longer than last time");
    QTest::newRow("a second before the last run's time")
        << QVector<Entry> { run(60000) } << qint64(59000)
        << QStringLiteral("Elapsed 00:59, about 00:01 left")
        << QStringLiteral("Rendering… 00:59, about 00:01 left");
    // A draft of seconds says nothing of how long the full images take.
    QTest::newRow("a draft only, at an eighth of the resolution")
        << QVector<Entry> { run(4000, "lumen", "AMD Ryzen 9 7950X", 0.125) } << qint64(1000)
        << QStringLiteral("Elapsed 00:01") << QStringLiteral("Rendering… 00:01");
    // The draft is last and so the newest, but its scale of 0.125 differs from 1.0. The search
    // must go on to the older run instead of giving up at the first mismatch.
    QTest::newRow("a full render before the newer draft")
        << QVector<Entry> { run(323000), run(4000, "lumen", "AMD Ryzen 9 7950X", 0.125) }
        << qint64(133000) << QStringLiteral("Elapsed 02:13, about 03:10 left")
        << QStringLiteral("Rendering… 02:13, about 03:10 left");
    // A scale of 0.0 is not taken as full resolution: such a run doesn't match 1.0 and gives no
    // estimate.
    QTest::newRow("a run of an earlier version, which kept no scale")
        << QVector<Entry> { run(323000, "lumen", "AMD Ryzen 9 7950X", 0.0) } << qint64(133000)
        << QStringLiteral("Elapsed 02:13") << QStringLiteral("Rendering… 02:13");
    QTest::newRow("a run of another quality only")
        << QVector<Entry> { run(323000, "VexaGI") } << qint64(133000)
        << QStringLiteral("Elapsed 02:13") << QStringLiteral("Rendering… 02:13");
    QTest::newRow("a run of another machine only")
        << QVector<Entry> { run(323000, "lumen", "Intel Core i9-13900K") } << qint64(133000)
        << QStringLiteral("Elapsed 02:13") << QStringLiteral("Rendering… 02:13");
    // The last run has another quality, so 200000 counts: 200000 - 133000 = 67000 ms, or 01:07.
    // The older run of 600000 would give 07:47.
    QTest::newRow("the newest comparable run counts, not an older or another")
        << QVector<Entry> { run(600000), run(200000), run(900000, "VexaGI") } << qint64(133000)
        << QStringLiteral("Elapsed 02:13, about 01:07 left")
        << QStringLiteral("Rendering… 02:13, about 01:07 left");
    // The newest run matches in all but its time of 0, and is passed over for the one before it.
    QTest::newRow("a run without times is no measure")
        << QVector<Entry> { run(200000), run(0) } << qint64(100000)
        << QStringLiteral("Elapsed 01:40, about 01:40 left")
        << QStringLiteral("Rendering… 01:40, about 01:40 left");
    // 7200000 - 3725400 = 3474600 ms, or 57 minutes 54.6 seconds, shown as 57:55. Together with
    // the 01:02:05 shown as elapsed that makes the full two hours. Hours appear just where there
    // are some.
    QTest::newRow("past an hour") << QVector<Entry> { run(7200000) } << qint64(3725400)
                                  << QStringLiteral("Elapsed 01:02:05, about 57:55 left")
                                  << QStringLiteral("Rendering… 01:02:05, about 57:55 left");
}

void tst_timeleft::texts()
{
    QFETCH(QVector<Entry>, history);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, window);
    QFETCH(QString, terminal);

    // run(1) stands for the render under way: its machine, quality and scale are compared, while
    // its own time of 1 ms must not show up in the result.
    const std::optional<int> expected = timeleft::expectedMs(history, run(1));
    // The two functions must agree on what is comparable, or a caller asking one would be
    // contradicted by the other.
    QCOMPARE(timeleft::holdsComparable(history, run(1)), expected.has_value());
    QCOMPARE(timeleft::windowText(elapsedMs, expected), window);
    QCOMPARE(timeleft::terminalText(elapsedMs, expected), terminal);
}

QTEST_GUILESS_MAIN(tst_timeleft)
#include "tst_timeleft.moc"
