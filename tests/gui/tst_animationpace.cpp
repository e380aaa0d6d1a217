// The program's animation pace: the busy bar keeps moving, at a few frames a second.
#include "app/animationpace.h"

#include <QProgressBar>
#include <QtTest>

namespace {

// Counts the paintings of a widget.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class tst_animationpace : public QObject
{
    Q_OBJECT

private slots:
    void busyBarMovesAtThePace_data();
    void busyBarMovesAtThePace();
};

void tst_animationpace::busyBarMovesAtThePace_data()
{
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("laterMs"); // the interval set once the bar moves
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");
    QTest::addColumn<bool>("moves");
    // Ten frames in two seconds, with room for a busy machine; unpaced it would be sixty. The
    // grab before the wait paints once more.
    QTest::newRow("five frames a second") << 200 << 200 << 4 << 12 << true;
    QTest::newRow("a frame a second while a render runs") << 200 << 1000 << 2 << 4 << true;
    QTest::newRow("none where nobody can see the window") << 0 << 0 << 0 << 1 << false;
}

void tst_animationpace::busyBarMovesAtThePace()
{
    QFETCH(int, startMs);
    QFETCH(int, laterMs);
    QFETCH(int, fewest);
    QFETCH(int, most);
    QFETCH(bool, moves);
    AnimationPace pace(startMs);
    pace.install();
    QWidget window;
    window.resize(666, 429);
    auto *bar = new QProgressBar(&window);
    bar->setGeometry(0, 423, 666, 6);
    bar->setTextVisible(false);
    bar->setStyleSheet(
        "QProgressBar::chunk:horizontal { background-color: #9472f4; width: 30px; }");
    bar->setRange(0, 0);
    PaintCounter counter;
    bar->installEventFilter(&counter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The animation starts with the first painting; the frames are counted from then on.
    QTRY_VERIFY(counter.count > 0);
    counter.count = 0;

    pace.setFrameInterval(laterMs);
    const QImage before = bar->grab().toImage();
    // A pace is frames in a span of time: the frames are counted over two seconds of it.
    QTest::qWait(2000);
    QVERIFY2(counter.count >= fewest && counter.count <= most,
        qPrintable(QString::number(counter.count)));
    QCOMPARE(bar->grab().toImage() != before, moves);
}

QTEST_MAIN(tst_animationpace)
#include "tst_animationpace.moc"
