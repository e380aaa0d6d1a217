/*
 * Checks the figures drawn from a series of renders and the forms they are given out in. The
 * helpers build renders and a series, summarise() turns the series into a summary, and from there
 * the tests follow it into JSON, console text and a file name. The spread itself is tested first,
 * directly on plain numbers, since the later expectations rest on it. No test here touches a file:
 * the paths are only text.
 */
#include "run/resultrecord.h"
#include "run/runstatistics.h"
#include "run/runsummary.h"

#include <QtTest>

#include <cmath>

using namespace runsummary;

// Lets Render, and with it QVector<Render>, be a column of test data. It specialises a template of
// Qt, so it has to stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(runsummary::Render)

namespace {

// The total is always the sum of the two times, so a row gives only these. An empty file name
// stands for a render whose result was not saved.
Render render(double fps, int picTime, int videoTime, const QString &file = QString())
{
    Render made;
    made.record.averageFPS = fps;
    made.record.picTime = picTime;
    made.record.videoTime = videoTime;
    made.record.totalTime = picTime + videoTime;
    made.resultFile = file;
    return made;
}

// The requested number may be greater than the number of renders, which is how a series that broke
// off is described.
Series series(int requested, const QVector<Render> &renders)
{
    Series made;
    made.requested = requested;
    made.renders = renders;
    return made;
}

} // namespace

class tst_runsummary : public QObject
{
    Q_OBJECT

private slots:
    void spreadOfKnownValues_data();
    void spreadOfKnownValues();
    void rendersDisagreeAboveThreePercent_data();
    void rendersDisagreeAboveThreePercent();
    void savedSummary();
    void consoleText_data();
    void consoleText();
    void renderAsJson_data();
    void renderAsJson();
    void seriesAsJson();
};

void tst_runsummary::spreadOfKnownValues_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("spread"); // percent

    // An empty list is valid input and gives zeros instead of reading a first or middle value that
    // is not there.
    QTest::newRow("no values") << QVector<double>() << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("one value has no spread")
        << QVector<double> { 42.5 } << 42.5 << 42.5 << 42.5 << 0.0;
    // The mean is 2 and the sample deviation 1, which makes 50 %. The values are unsorted, so
    // taking the middle one as given would return 1.
    QTest::newRow("odd count out of order: the middle value")
        << QVector<double> { 3, 1, 2 } << 2.0 << 1.0 << 3.0 << 50.0;
    // The squared distances from the mean of 2.5 add up to 5, and n - 1 is 3: a deviation of about
    // 1.29, or 51.6 % of the mean.
    QTest::newRow("even count: the mean of the two middle values") << QVector<double> { 4, 1, 3,
        2 } << 2.5 << 1.0 << 4.0 << 100.0 * std::sqrt(5.0 / 3.0) / 2.5;
    // The sample deviation, over n - 1: over n it would be 2.449 %.
    QTest::newRow("three renders three percent apart")
        << QVector<double> { 103, 97, 100 } << 100.0 << 97.0 << 103.0 << 3.0;
    QTest::newRow("all equal") << QVector<double> { 60, 60, 60 } << 60.0 << 60.0 << 60.0 << 0.0;
    // Dividing by this mean would give no number, so the expected spread is 0.
    QTest::newRow("a mean of zero gives no spread")
        << QVector<double> { 0, 0 } << 0.0 << 0.0 << 0.0 << 0.0;
    // Here mean and median differ, which shows that the spread is relative to the mean, 602400,
    // and not to the median, 600000. The squared distances add up to 187.2e6; over 4 and in
    // percent of the mean that makes about 1.14.
    QTest::newRow("milliseconds of long renders, a median that occurs twice")
        << QVector<double> { 600000, 606000, 594000, 600000, 612000 } << 600000.0 << 594000.0
        << 612000.0 << 100.0 * std::sqrt(187.2e6 / 4.0) / 602400.0;
}

void tst_runsummary::spreadOfKnownValues()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, median);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, spread);

    const runstatistics::Spread result = runstatistics::spreadOf(values);

    QCOMPARE(result.count, values.size());
    QCOMPARE(result.median, median);
    QCOMPARE(result.lowest, lowest);
    QCOMPARE(result.highest, highest);
    // A fixed tolerance is used because QCOMPARE allows a difference relative to the values, which
    // leaves no room where the expected spread is 0.
    QVERIFY2(std::fabs(result.relativeDeviation - spread) < 1e-9,
        qPrintable(QString::number(result.relativeDeviation, 'g', 17)));
}

void tst_runsummary::rendersDisagreeAboveThreePercent_data()
{
    QTest::addColumn<QVector<double>>("fps");
    QTest::addColumn<bool>("disagree");

    QTest::newRow("one render") << QVector<double> { 60 } << false;
    QTest::newRow("1.7 % apart") << QVector<double> { 60, 61, 59 } << false;
    // The limit itself still counts as agreement: the deviation is 3 on a mean of 100. The next
    // row, with a deviation of 3.1, lies just above it.
    QTest::newRow("exactly 3 %") << QVector<double> { 97, 100, 103 } << false;
    QTest::newRow("3.1 %") << QVector<double> { 96.9, 100, 103.1 } << true;
    QTest::newRow("far apart") << QVector<double> { 30, 60 } << true;
    // Only the frame rate counts: each render below takes three times as long as the one before.
    QTest::newRow("times far apart, an even frame rate") << QVector<double> { 60, 60, 60 } << false;
}

void tst_runsummary::rendersDisagreeAboveThreePercent()
{
    QFETCH(QVector<double>, fps);
    QFETCH(bool, disagree);
    Series made;
    made.requested = fps.size();
    int picTime = 1000;
    for (const double value : fps) {
        made.renders.append(render(value, picTime, 2000));
        // With three renders picTime goes 1000, 3000, 9000 while videoTime stays at 2000, so the
        // totals are 3000, 5000 and 11000. A judgement that looked at the times would report
        // disagreement in the last row.
        picTime *= 3;
    }

    QCOMPARE(summarise(made).disagree, disagree);
}

// Follows a complete series of three and an empty one through summarise() into the JSON of the
// summary, and then checks the name of its file.
void tst_runsummary::savedSummary()
{
    const Series three = series(3,
        { render(60, 1000, 2000, "/out/VexaBenchmark_Result_20240131-235959-123.txt"),
            render(61, 1100, 2100), render(59, 900, 1900, "/out/second.txt") });
    const QDateTime time(QDate(2024, 1, 31), QTime(23, 59, 59, 123), Qt::UTC);

    const QJsonObject json = summaryJson(summarise(three), three, time);

    QCOMPARE(json.value("time").toString(), QString("2024-01-31T23:59:59.123Z"));
    QCOMPARE(json.value("requestedRenders").toInt(), 3);
    QCOMPARE(json.value("completedRenders").toInt(), 3);
    QCOMPARE(json.value("rendersDisagree").toBool(), false);
    const QJsonObject fps = json.value("averageFPS").toObject();
    QCOMPARE(fps.value("median").toDouble(), 60.0);
    QCOMPARE(fps.value("lowest").toDouble(), 59.0);
    QCOMPARE(fps.value("highest").toDouble(), 61.0);
    QCOMPARE(fps.value("spreadPercent").toDouble(), 100.0 / 60.0);
    QCOMPARE(json.value("picTime").toObject().value("lowest").toDouble(), 900.0);
    QCOMPARE(json.value("videoTime").toObject().value("highest").toDouble(), 2100.0);
    QCOMPARE(json.value("totalTime").toObject().value("median").toDouble(), 3000.0);
    // The totals 3000, 3200 and 2800 deviate by 200 from their mean of 3000, which is 6.67 %.
    QCOMPARE(
        json.value("totalTime").toObject().value("spreadPercent").toDouble(), 20000.0 / 3000.0);
    // Names only, of the renders whose file was saved: the summary lies beside them.
    QCOMPARE(json.value("resultFiles").toArray(),
        QJsonArray({ "VexaBenchmark_Result_20240131-235959-123.txt", "second.txt" }));

    // Without a completed render the four figures are left out altogether, so that a reader does
    // not take a zero for a measured value.
    const Series none = series(2, {});
    const QJsonObject empty = summaryJson(summarise(none), none, time);
    QCOMPARE(empty.value("completedRenders").toInt(), 0);
    for (const char *figure : { "averageFPS", "picTime", "videoTime", "totalTime" })
        QVERIFY2(!empty.contains(figure), figure);

    // The name carries the time down to the millisecond, in the same pattern as the result file
    // above, and has no colons in it.
    QCOMPARE(summaryFileName(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 123))),
        QString("VexaBenchmark_Summary_20240131-235959-123.json"));
}

// The texts are compared byte for byte, so rounding, units and line feeds belong to what is fixed
// here. Each text begins with a blank line to stand apart from earlier output.
void tst_runsummary::consoleText_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<QVector<Render>>("renders");
    QTest::addColumn<QString>("savedTo");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("three renders close together, saved")
        << 3
        << QVector<Render> { render(60, 1000, 2000), render(61, 1100, 2100), render(59, 900, 1900) }
        << "/out/S.json" << true
        << QByteArray("\nSummary of 3 renders:\n"
                      "averageFPS: median 60.000000, lowest 59.000000, highest 61.000000, spread "
                      "1.7 %\n"
                      "picTime: median 1000 ms, lowest 900 ms, highest 1100 ms, spread 10.0 %\n"
                      "videoTime: median 2000 ms, lowest 1900 ms, highest 2100 ms, spread 5.0 %\n"
                      "totalTime: median 3000 ms, lowest 2800 ms, highest 3200 ms, spread 6.7 %\n"
                      "The summary has been saved to /out/S.json\n");
    // The frame rates deviate by 7.07 on a mean of 55, which is 12.9 % and brings the line about
    // disagreement. A median between two whole milliseconds keeps its half, 1000.5, while whole
    // ones are shown without decimals.
    QTest::newRow("two renders far apart, not saved")
        << 2 << QVector<Render> { render(50, 1000, 2000), render(60, 1001, 2000) } << "/out/S.json"
        << false
        << QByteArray("\nSummary of 2 renders:\n"
                      "averageFPS: median 55.000000, lowest 50.000000, highest 60.000000, spread "
                      "12.9 %\n"
                      "picTime: median 1000.5 ms, lowest 1000 ms, highest 1001 ms, spread 0.1 %\n"
                      "videoTime: median 2000 ms, lowest 2000 ms, highest 2000 ms, spread 0.0 %\n"
                      "totalTime: median 3000.5 ms, lowest 3000 ms, highest 3001 ms, spread 0.0 "
                      "%\n"
                      "The renders disagree: their averageFPS spreads by 12.9 %, more than 3.0 %. "
                      "More renders or a quieter machine would help.\n"
                      "The summary could not be saved to /out/S.json\n");
    // With one completed render of three, the one named as failed is the next, number 2. The empty
    // path means that no summary was to be saved, so there is no line about saving even though
    // saved is false.
    QTest::newRow("render 2 of 3 failed, no output folder")
        << 3 << QVector<Render> { render(60, 1000, 2000) } << "" << false
        << QByteArray("\nSummary of 1 of 3 renders: render 2 did not complete.\n"
                      "averageFPS: median 60.000000, lowest 60.000000, highest 60.000000, spread "
                      "0.0 %\n"
                      "picTime: median 1000 ms, lowest 1000 ms, highest 1000 ms, spread 0.0 %\n"
                      "videoTime: median 2000 ms, lowest 2000 ms, highest 2000 ms, spread 0.0 %\n"
                      "totalTime: median 3000 ms, lowest 3000 ms, highest 3000 ms, spread 0.0 %\n");
    // No figures are printed when nothing completed, yet the saved summary is still reported.
    QTest::newRow("the first render failed") << 2 << QVector<Render>() << "/out/S.json" << true
                                             << QByteArray("\nSummary of 0 of 2 renders: render "
                                                           "1 did not complete.\n"
                                                           "The summary has been saved to "
                                                           "/out/S.json\n");
}

void tst_runsummary::consoleText()
{
    QFETCH(int, requested);
    QFETCH(QVector<Render>, renders);
    QFETCH(QString, savedTo);
    QFETCH(bool, saved);
    QFETCH(QByteArray, text);

    // Qualified because the test method of the same name hides the function inside this class.
    QCOMPARE(runsummary::consoleText(summarise(series(requested, renders)), savedTo, saved), text);
}

void tst_runsummary::renderAsJson_data()
{
    QTest::addColumn<Render>("render");
    QTest::addColumn<QJsonValue>("resultFile");

    Render saved = render(29.75, 61234, 100000, "/out/VexaBenchmark_Result_1.txt");
    saved.record.cpuInfo = QStringLiteral("Test CPU");
    saved.record.gpuInfo.name = QStringLiteral("Test GPU");
    saved.record.gpuInfo.driverVersion = QStringLiteral("551.23");
    saved.record.gpuInfo.vram = 12;
    saved.record.gpuInfo.driverBrand = QStringLiteral("NVIDIA");
    saved.record.installerVersion = QStringLiteral("2.9.1.0204");
    saved.record.totalMemory = QStringLiteral("32");
    saved.record.osInfo = QStringLiteral("Test OS");
    saved.record.screenInfo = QStringLiteral("Screen 1: 2560 X 1440");
    saved.record.renderQuality = QStringLiteral("lumen");
    saved.record.cid = QStringLiteral("cid-7");
    saved.conditions.durationMs = 161234;
    saved.conditions.samples = 161;
    saved.conditions.processors = 8;
    saved.conditions.otherProcessorsAverage = 1.5; // a disturbed render
    // Paths are shown in the platform's own form.
    QTest::newRow("saved, disturbed")
        << saved << QJsonValue(QDir::toNativeSeparators("/out/VexaBenchmark_Result_1.txt"));

    // The total is 3599500 ms, half a second short of an hour, and picTime is 0: both are edges
    // for a time shown as text, while the number beside it has to stay exact.
    Render unsaved = render(60, 0, 3600000 - 500);
    QTest::newRow("no file, an hour long") << unsaved << QJsonValue(QJsonValue::Null);
}

// What a script reads: the result file's fields as they are, the exact times beside them.
void tst_runsummary::renderAsJson()
{
    QFETCH(Render, render);
    QFETCH(QJsonValue, resultFile);

    const QJsonObject json = renderJson(render);
    // The expected fields come from the code that builds the headless result file, so the two
    // forms cannot drift apart without this test failing.
    const QJsonObject file
        = resultrecord::buildRecord(render.record, resultrecord::RecordForm::HeadlessFile);
    for (auto field = file.begin(); field != file.end(); ++field)
        QCOMPARE(json.value(field.key()), field.value());
    // Compared as JSON values and not as converted integers, so a number written as text would
    // fail.
    QCOMPARE(json.value("picTimeMs"), QJsonValue(render.record.picTime));
    QCOMPARE(json.value("videoTimeMs"), QJsonValue(render.record.videoTime));
    QCOMPARE(json.value("totalTimeMs"), QJsonValue(render.record.totalTime));
    QCOMPARE(json.value("conditions").toObject(), render.conditions.toJson());
    QCOMPARE(json.value("conditions").toObject().value("disturbed").toBool(),
        render.conditions.disturbed());
    QCOMPARE(json.value("resultFile"), resultFile);
    // Nothing else: the submission's case identifier is not part of the headless record.
    QCOMPARE(json.size(), file.size() + 5);
    QVERIFY(!json.contains("cid"));
    // The written text is one object a JSON reader takes back whole.
    QJsonParseError error;
    const QJsonDocument again = QJsonDocument::fromJson(resultrecord::recordText(json), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(again.object(), json);
}

void tst_runsummary::seriesAsJson()
{
    // Two renders of three requested, so the counts in the summary differ and cannot be confused.
    const Series two = series(3, { render(60, 1000, 2000, "/out/R1.txt"), render(61, 1100, 2100) });
    const QJsonObject summary = summaryJson(summarise(two), two, QDateTime::currentDateTimeUtc());

    for (const QString &summaryFile : { QStringLiteral("/out/S.json"), QString() }) {
        const QJsonObject json = seriesJson(two, summary, summaryFile);
        // QJsonObject gives its keys sorted, so the list is written in alphabetical order. The
        // outer brackets keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(json.keys(), (QStringList { "renders", "summary" }));
        const QJsonArray renders = json.value("renders").toArray();
        QCOMPARE(renders.size(), 2);
        for (int i = 0; i < renders.size(); ++i)
            QCOMPARE(renders.at(i).toObject(), renderJson(two.renders.at(i)));
        QJsonObject shownSummary = json.value("summary").toObject();
        // take() also removes the key, which is the one addition to the summary, so the rest can
        // be compared with the original as a whole. Without a summary file the key is still there
        // and holds null.
        QCOMPARE(shownSummary.take("summaryFile"),
            summaryFile.isEmpty() ? QJsonValue(QJsonValue::Null)
                                  : QJsonValue(QDir::toNativeSeparators(summaryFile)));
        // The summary as the summary file holds it.
        QCOMPARE(shownSummary, summary);
        QCOMPARE(shownSummary.value("completedRenders").toInt(), 2);
        QCOMPARE(shownSummary.value("requestedRenders").toInt(), 3);
    }
}

// No application object is made, since nothing in these tests needs an event loop.
QTEST_APPLESS_MAIN(tst_runsummary)
#include "tst_runsummary.moc"
