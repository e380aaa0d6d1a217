// What the benchmark window shows of a render it watches: the time elapsed beside the status, in
// both languages, and the run conditions' warning beside the result, in the benchmark window and
// in the results window, without moving their own widgets.
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "run/elapsedtime.h"
#include "run/rendertest.h"
#include "run/renderwatch.h"
#include "testsupport.h"

#include <QLabel>
#include <QtTest>

using A = RenderTestAccess;

namespace {

QLabel *label(QWidget *w, const char *name)
{
    return w->findChild<QLabel *>(QLatin1String(name));
}

RunConditions onBattery()
{
    RunConditions conditions;
    conditions.processors = 8;
    conditions.otherProcessorsAverage = 0.1;
    conditions.otherProcessorsPeak = 0.3;
    conditions.power = platform::PowerSource::Battery;
    return conditions;
}

} // namespace

Q_DECLARE_METATYPE(RenderWatch::Telling)

class tst_renderwatch : public QObject
{
    Q_OBJECT

private slots:
    void elapsedTimeBesideTheStatus_data();
    void elapsedTimeBesideTheStatus();
    void nothingLaidOutWhereNobodySees();
    void toldAsOftenAsItIsShown_data();
    void toldAsOftenAsItIsShown();
    void warningBesideTheResult();
};

void tst_renderwatch::elapsedTimeBesideTheStatus_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("expectedMs"); // how long the history says a render takes; -1 unknown
    QTest::addColumn<QString>("shown");
    QTest::newRow("English, two minutes on") << false << qint64(133000) << -1 << "Elapsed 02:13";
    QTest::newRow("Chinese, past an hour") << true << qint64(3725400) << -1 << "已用时 01:02:05";
    QTest::newRow("English, with the time left")
        << false << qint64(133000) << 323000 << "Elapsed 02:13, about 03:10 left";
    QTest::newRow("Chinese, with the time left")
        << true << qint64(133000) << 323000 << "已用时 02:13，预计还剩约 03:10";
    QTest::newRow("the longest: past an hour, with hours left")
        << false << qint64(3725400) << 90000000 << "Elapsed 01:02:05, about 23:57:55 left";
    QTest::newRow("the longest in Chinese")
        << true << qint64(3725400) << 90000000 << "已用时 01:02:05，预计还剩约 23:57:55";
    QTest::newRow("past the last render's time, past an hour")
        << false << qint64(3725400) << 60000 << "Elapsed 01:02:05, longer than last time";
    QTest::newRow("past the last render's time in Chinese")
        << true << qint64(3725400) << 60000 << "已用时 01:02:05，比上次更久";
}

void tst_renderwatch::elapsedTimeBesideTheStatus()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(bool, chinese);
    QFETCH(qint64, ms);
    QFETCH(int, expectedMs);
    QFETCH(QString, shown);
    QTranslator translator;
    if (chinese) {
        QVERIFY(translator.load(QStringLiteral(":/ch_tr.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    RenderTest window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel *title = label(&window, "Title");
    QLabel *content = label(&window, "Content");
    const QString titleText = title->text();
    const QString contentText = content->text();
    const QRect titleGeometry = title->geometry();

    A::expectRenderMs(&window, expectedMs < 0 ? std::nullopt : std::optional<int>(expectedMs));
    A::showElapsed(&window, ms);
    QCoreApplication::removeTranslator(&translator);

    auto *elapsed = window.findChild<ElapsedTime *>(QStringLiteral("elapsedTime"));
    QVERIFY(elapsed);
    QCOMPARE(elapsed->text(), shown);
    QVERIFY(elapsed->isVisible());
    // On the title's line, at its right end, while the title and its neighbours stay as they were.
    QCOMPARE(elapsed->parentWidget(), title);
    QCOMPARE(elapsed->geometry().right(), title->rect().right());
    QCOMPARE(elapsed->height(), title->height());
    QCOMPARE(title->text(), titleText);
    QCOMPARE(content->text(), contentText);
    QCOMPARE(title->geometry(), titleGeometry);
    // The text fits, and leaves the title's own text free.
    QVERIFY(elapsed->fontMetrics().horizontalAdvance(shown) < ElapsedTime::width);
    QVERIFY(
        title->fontMetrics().horizontalAdvance(titleText) < title->width() - ElapsedTime::width);
}

void tst_renderwatch::nothingLaidOutWhereNobodySees()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    // A headless run's window: the time goes to the terminal alone, never into a label laid out
    // every second beside the render.
    RenderTest window;
    window.showUnseen();
    A::showElapsed(&window, 133000);
    QVERIFY(!window.findChild<ElapsedTime *>(QStringLiteral("elapsedTime")));
}

// A window's time ticks every second; a terminal's line alone is told on the samples' ticks,
// every fifth second, so that the line wakes the benchmark no more often than the samples do.
void tst_renderwatch::toldAsOftenAsItIsShown_data()
{
    QTest::addColumn<RenderWatch::Telling>("telling");
    QTest::addColumn<int>("watchedMs");
    QTest::addColumn<QVector<qint64>>("told");

    QTest::newRow("in a window") << RenderWatch::Telling::everySecond << 2400
                                 << QVector<qint64> { 1000, 2000 };
    QTest::newRow("on a terminal only")
        << RenderWatch::Telling::withSamples << 5400 << QVector<qint64> { 5000 };
    QTest::newRow("nowhere") << RenderWatch::Telling::never << 1400 << QVector<qint64> {};
}

void tst_renderwatch::toldAsOftenAsItIsShown()
{
    QFETCH(RenderWatch::Telling, telling);
    QFETCH(int, watchedMs);
    QFETCH(QVector<qint64>, told);
    RenderWatch watch;
    QVector<qint64> seen;
    connect(&watch, &RenderWatch::elapsed, this, [&seen](qint64 ms) { seen << ms; });
    watch.start(telling);
    QTest::qWait(watchedMs);
    watch.finish();
    QCOMPARE(seen, told);
}

void tst_renderwatch::warningBesideTheResult()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    RenderTest window;
    displayResults *results = A::results(&window);
    // As the run shows it.
    results->setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    window.show();
    results->show();
    QVERIFY(QTest::qWaitForWindowExposed(results));

    A::showWarning(&window, RunConditions());
    QVERIFY(!label(&window, "runConditionsWarning"));

    A::showWarning(&window, onBattery());
    const QString expected = QStringLiteral(
        "⚠ The result may be lower than this machine can reach: the machine ran on battery.");
    for (QWidget *shownIn : { static_cast<QWidget *>(&window), static_cast<QWidget *>(results) }) {
        QLabel *warning = label(shownIn, "runConditionsWarning");
        QVERIFY(warning);
        QCOMPARE(warning->parentWidget(), shownIn);
        QCOMPARE(warning->text(), expected);
        QVERIFY(warning->isVisible());
        // In free space: over none of the window's own widgets but the title strip, which lets
        // presses through to the window.
        QVERIFY(warning->testAttribute(Qt::WA_TransparentForMouseEvents));
        for (QWidget *own :
            shownIn->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (own == warning || own->isWindow() || !own->isVisible()
                || own->objectName() == "TitleBar")
                continue;
            QVERIFY2(
                !own->geometry().intersects(warning->geometry()), qPrintable(own->objectName()));
        }
    }

    // The next run starts without it.
    A::showWarning(&window, RunConditions());
    QVERIFY(!label(&window, "runConditionsWarning")->isVisible());
    QVERIFY(!label(results, "runConditionsWarning")->isVisible());
}

QTEST_MAIN(tst_renderwatch)
#include "tst_renderwatch.moc"
