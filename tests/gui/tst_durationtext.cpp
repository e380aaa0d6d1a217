// Every place that writes a render time writes the same text: the headless result file, the
// console report and the results window.
#include "results/displayresults.h"
#include "run/resultrecord.h"

#include <QLabel>
#include <QtTest>

#include <limits>

// One table of times drives all three writers, so a change of rounding in just one of them fails
// here.
class tst_durationtext : public QObject
{
    Q_OBJECT

private slots:
    void everyWriterShowsTheSameText_data();
    void everyWriterShowsTheSameText();
};

void tst_durationtext::everyWriterShowsTheSameText_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");

    const int hour = 3600000;
    QTest::newRow("nothing") << 0 << "00:00";
    QTest::newRow("just under a minute") << 59499 << "00:59";
    QTest::newRow("half a second rounds up") << 59500 << "01:00";
    // 61.234 s rounds down to 61 s.
    QTest::newRow("a fraction is dropped") << 61234 << "01:01";
    QTest::newRow("hour less 501 ms") << hour - 501 << "59:59";
    QTest::newRow("hour less 500 ms") << hour - 500 << "01:00:00";
    // 4499 ms rounds down to 4 s, giving 2 h, 3 min and 4 s.
    QTest::newRow("hours and minutes") << 2 * hour + 3 * 60000 + 4499 << "02:03:04";
    QTest::newRow("25 hours wrap at the day") << 25 * hour << "01:00:00";
    // 2147483647 ms rounds up to 2147484 s. Taking off 24 whole days leaves 73884 s, which is
    // 20:31:24. Adding 500 to such an int before dividing would overflow.
    QTest::newRow("the longest time") << std::numeric_limits<int>::max() << "20:31:24";
    // Times below zero are shown as nothing, without a sign.
    QTest::newRow("below zero") << -1500 << "00:00";
    QTest::newRow("just below zero") << -1 << "00:00";
    QTest::newRow("the most negative") << std::numeric_limits<int>::min() << "00:00";
}

void tst_durationtext::everyWriterShowsTheSameText()
{
    QFETCH(int, ms);
    QFETCH(QString, text);

    RunRecord values;
    values.picTime = ms;
    values.videoTime = ms;
    values.totalTime = ms;
    const QJsonObject record
        = resultrecord::buildRecord(values, resultrecord::RecordForm::HeadlessFile);
    QCOMPARE(record.value("picTime").toString(), text);
    QCOMPARE(record.value("videoTime").toString(), text);
    QCOMPARE(record.value("totalTime").toString(), text);

    const QByteArray console = resultrecord::consoleReport(values, QString(), false);
    // The line end belongs to the search: without it an expected 01:00 would also be found in
    // 01:00:00.
    for (const char *key : { "picTime", "videoTime", "totalTime" })
        QVERIFY2(console.contains(QByteArray(key) + ": " + text.toUtf8() + '\n'), console);

    displayResults window;
    window.setDisplayWindow(ms, ms, ms, 0.0, QString(), QString(), QString(), 0.0f, QString(),
        QString(), QString(), QString(), true);
    // The window names its labels after the same three values.
    for (const char *label : { "totalTime", "picTime", "videoTime" })
        QCOMPARE(window.findChild<QLabel *>(QLatin1String(label))->text(), text);
}

QTEST_MAIN(tst_durationtext)
#include "tst_durationtext.moc"
