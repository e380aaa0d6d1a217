// The pictures the first window needs, read beside the main thread: that they are the
// program's own, and that the cover drawn from one looks as its border image did.
#include "app/startupwork.h"
#include "run/coverpicture.h"

#include <QLabel>
#include <QtTest>

class tst_StartupPictures : public QObject
{
    Q_OBJECT

private slots:
    void picturesAreTheResources();
    void nothingIsReadWithoutAScreen();
    void coverHandedToTheMainThread();
    void coverDrawnAsItsBorderImage_data();
    void coverDrawnAsItsBorderImage();
};

void tst_StartupPictures::picturesAreTheResources()
{
    startupwork::Pictures pictures(true);
    const QImage icon = pictures.icon();
    const QImage cover = pictures.cover();
    QCOMPARE(icon.format(), QImage::Format_ARGB32);
    QCOMPARE(icon, QImage(QStringLiteral(":/images/VexaBenchmark.png")));
    QCOMPARE(cover.format(), QImage::Format_RGB32);
    QCOMPARE(cover.size(), QSize(1200, 460));
    QCOMPARE(
        cover, QImage(QStringLiteral(":/images/Cover.png")).convertToFormat(QImage::Format_RGB32));
}

void tst_StartupPictures::coverHandedToTheMainThread()
{
    // Asked for at once, before it can have been read: the call returns without the picture,
    // which comes on the main thread from its event loop.
    startupwork::Pictures pictures(true);
    QImage handed;
    bool onMainThread = false;
    int calls = 0;
    pictures.whenCoverRead([&](QImage cover) {
        handed = std::move(cover);
        onMainThread = QThread::currentThread() == qApp->thread();
        ++calls;
    });
    QTRY_COMPARE(calls, 1);
    QVERIFY(onMainThread);
    QCOMPARE(
        handed, QImage(QStringLiteral(":/images/Cover.png")).convertToFormat(QImage::Format_RGB32));
    QTest::qWait(0);
    QCOMPARE(calls, 1);
}

void tst_StartupPictures::nothingIsReadWithoutAScreen()
{
    startupwork::Pictures pictures(false);
    QVERIFY(pictures.icon().isNull());
    QVERIFY(pictures.cover().isNull());
}

void tst_StartupPictures::coverDrawnAsItsBorderImage_data()
{
    QTest::addColumn<QSize>("size");
    // Slightly more than half the 1200 x 460 picture, which would be 600 x 230.
    QTest::newRow("the window's label") << QSize(666, 241);
    // Larger than the picture both ways, 1332 against 1200 and 482 against 460, so this row
    // enlarges it.
    QTest::newRow("at twice the size, as at 192 dpi") << QSize(1332, 482);
    QTest::newRow("smaller than half") << QSize(333, 120);
    QTest::newRow("another shape") << QSize(700, 300);
}

void tst_StartupPictures::coverDrawnAsItsBorderImage()
{
    QFETCH(QSize, size);
    QLabel bySheet;
    bySheet.setStyleSheet(QStringLiteral("border-image: url(:/images/Cover.png);"));
    bySheet.resize(size);

    startupwork::Pictures pictures(true);
    QLabel byCode;
    new CoverPicture(&byCode, QPixmap::fromImage(pictures.cover()));
    // The size is set after the CoverPicture is made, so the picture has to follow its label's
    // later size.
    byCode.resize(size);

    const QImage expected = bySheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = byCode.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // grab() returns device pixels, so this holds only at a device pixel ratio of 1.
    QCOMPARE(drawn.size(), size);
    QCOMPARE(drawn, expected);
}

QTEST_MAIN(tst_StartupPictures)
#include "tst_startuppictures.moc"
