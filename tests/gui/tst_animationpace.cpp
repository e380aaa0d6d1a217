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
    void busyBarMovesAtThePace();
};

void tst_animationpace::busyBarMovesAtThePace()
{
    AnimationPace pace(200);
    pace.install();
    QWidget window;
    window.resize(666, 429);
    auto *bar = new QProgressBar(&window);
    bar->setGeometry(0, 423, 666, 6);
    bar->setTextVisible(false);
    bar->setStyleSheet(
        "QProgressBar::chunk:horizontal { background-color: #9472f4; width: 30px; }");
    bar->setRange(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(500); // the animation starts with the first painting

    PaintCounter counter;
    bar->installEventFilter(&counter);
    const QImage before = bar->grab().toImage();
    QTest::qWait(2000);
    // Ten frames in two seconds, with room for a busy machine; unpaced it would be sixty.
    QVERIFY2(counter.count >= 4 && counter.count <= 12, qPrintable(QString::number(counter.count)));
    QVERIFY(bar->grab().toImage() != before);
}

QTEST_MAIN(tst_animationpace)
#include "tst_animationpace.moc"
