// The close buttons' picture, drawn by the program: at a scale of 1 every pixel of both windows
// as the buttons' style-sheet pictures drew them, with and without the mouse over the button;
// at a scale of 2 the same shapes drawn at that scale.
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "run/rendertest.h"
#include "testsupport.h"
#include "widgets/closebuttonpicture.h"

#include <QPushButton>
#include <QtTest>

namespace {

// The close buttons' style sheet as the windows first had it, with its two pictures.
QString pictureStyleSheet()
{
    const QString images = QStringLiteral(VEXA_SOURCE_DIR "/resources/images/");
    return QStringLiteral("QPushButton{ width: 40px; height: 32px; outline: none; border: none; "
                          "background: transparent; color:white; "
                          "background-image: url(%1Default.png); }"
                          "QPushButton:hover { background-image: url(%1Hover.png); }")
        .arg(images);
}

// The mouse over the button, or over the window beside it.
bool pointAt(QWidget *window, QPushButton *button, bool hovered)
{
    if (hovered)
        QTest::mouseMove(button, button->rect().center());
    else
        QTest::mouseMove(window, QPoint(5, window->height() / 2));
    QApplication::processEvents();
    return button->underMouse() == hovered;
}

// The window as it looks now, and as it looked with the style sheet's pictures on its close
// button.
QPair<QImage, QImage> drawnAndDesigned(QWidget *window, QPushButton *button, bool hovered)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !pointAt(window, button, hovered))
        return {};
    const QImage drawn = window->grab().toImage();
    delete button->findChild<CloseButtonPicture *>();
    button->setStyleSheet(pictureStyleSheet());
    // The style sheet's hover rule takes effect with the next entry of the mouse.
    if (!pointAt(window, button, !hovered) || !pointAt(window, button, hovered))
        return {};
    const QImage designed = window->grab().toImage();
    return { drawn, designed };
}

qint64 alphaSum(const QImage &image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    }
    return sum;
}

} // namespace

class tst_closebuttonpicture : public QObject
{
    Q_OBJECT

private slots:
    void windowsUnchangedAtScaleOne_data();
    void windowsUnchangedAtScaleOne();
    void sharpAtScaleTwo_data();
    void sharpAtScaleTwo();
};

void tst_closebuttonpicture::windowsUnchangedAtScaleOne_data()
{
    QTest::addColumn<bool>("results"); // the results window, else the benchmark window
    QTest::addColumn<bool>("hovered");
    QTest::newRow("benchmark window") << false << false;
    QTest::newRow("benchmark window, mouse over the button") << false << true;
    QTest::newRow("results window") << true << false;
    QTest::newRow("results window, mouse over the button") << true << true;
}

void tst_closebuttonpicture::windowsUnchangedAtScaleOne()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(bool, results);
    QFETCH(bool, hovered);

    QScopedPointer<RenderTest> benchmark(new RenderTest);
    QScopedPointer<displayResults> resultsWindow(results ? new displayResults : nullptr);
    QWidget *window = results ? static_cast<QWidget *>(resultsWindow.get()) : benchmark.get();
    QPushButton *button = window->findChild<QPushButton *>(QStringLiteral("closeBtn"));
    QVERIFY(button);
    QVERIFY(button->findChild<CloseButtonPicture *>());
    QCOMPARE(window->devicePixelRatioF(), 1.0);

    const auto images = drawnAndDesigned(window, button, hovered);
    QVERIFY(!images.first.isNull());
    QCOMPARE(images.first.size(), images.second.size());
    QVERIFY(images.first == images.second);
    // The picture is there at all: the button's square is not the bare background.
    const QRect square(button->mapTo(window, QPoint()), button->size());
    QVERIFY(images.first.copy(square) != QImage(square.size(), images.first.format()));
}

void tst_closebuttonpicture::sharpAtScaleTwo_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::newRow("cross") << false;
    QTest::newRow("cross on its disc") << true;
}

void tst_closebuttonpicture::sharpAtScaleTwo()
{
    QFETCH(bool, hovered);
    const QSize size(40, 32);
    const QImage one = CloseButtonPicture::picture(hovered, 1.0, size);
    const QImage two = CloseButtonPicture::picture(hovered, 2.0, size);

    QCOMPARE(two.size(), size * 2);
    QCOMPARE(two.devicePixelRatio(), 2.0);
    // Not the picture of scale 1 blown up: drawn anew, with edges a device pixel wide.
    QVERIFY(two != one.scaled(size * 2));
    // The same shapes: four times the pixels carry about four times the opacity.
    const double ratio = double(alphaSum(two)) / double(alphaSum(one));
    QVERIFY2(ratio > 3.6 && ratio < 4.4, qPrintable(QString::number(ratio)));
    // The cross's middle is white through, its corners empty.
    QCOMPARE(two.pixel(40, 32), qRgba(255, 255, 255, 255));
    QCOMPARE(qAlpha(two.pixel(1, 1)), 0);
    // Sharp: across one arm of the cross, at scale 2 the opacity rises to full within two
    // device pixels, where the doubled picture of scale 1 takes a whole blurred pixel pair.
    int ramp = 0;
    for (int x = 24; x < 56; ++x) {
        const int a = qAlpha(two.pixel(x, 26));
        if (a > (hovered ? 76 : 20) && a < 235)
            ++ramp;
    }
    QVERIFY2(ramp <= 8, qPrintable(QString::number(ramp)));
}

QTEST_MAIN(tst_closebuttonpicture)
#include "tst_closebuttonpicture.moc"
