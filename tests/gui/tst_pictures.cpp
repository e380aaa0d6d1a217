#include "app/startupwork.h"
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "run/rendertest.h"
#include "testsupport.h"

#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTranslator>
#include <qdrawutil.h>

#include <cstdlib>

// The windows' pictures at 96 and 192 dpi in both languages: at 96 dpi the windows draw the
// pictures they always drew, pixel for pixel; at 192 dpi they draw the pictures of twice the
// pixels beside them, not the small ones enlarged. Each row starts this test's program again at
// its scale, which draws the windows and says which picture each place shows. With a folder in
// VEXA_TEST_SCREENSHOTS the windows are saved there as well.
class tst_pictures : public QObject
{
    Q_OBJECT

private slots:
    void drawnAtTheirScale_data();
    void drawnAtTheirScale();
    void twiceThePixels_data();
    void twiceThePixels();
};

namespace {

const char drawVariable[] = "VEXA_DRAW_PICTURES";

// The place as the window drew it, in the screen's pixels.
QImage drawnAt(QWidget *window, const QWidget *place)
{
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = whole.devicePixelRatio();
    const QRect area(place->mapTo(window, QPoint(0, 0)) * ratio, place->size() * ratio);
    return whole.copy(area);
}

// A picture on the card's ground, as a style sheet draws its background image at that ratio.
QImage iconOnCard(const QString &path, const QSize &size, qreal ratio)
{
    QImage expected(size * ratio, QImage::Format_RGB32);
    expected.setDevicePixelRatio(ratio);
    expected.fill(QColor(0x22, 0x25, 0x2a));
    QPainter painter(&expected);
    QPixmap picture(path);
    if (path.contains(QLatin1String("@2x")))
        picture.setDevicePixelRatio(2.0);
    painter.drawPixmap(0, 0, picture);
    painter.end();
    expected.setDevicePixelRatio(1.0);
    return expected;
}

// The cover as its label draws it, from a picture of that file.
QImage coverFrom(const QString &path, const QSize &size, qreal ratio)
{
    QImage expected(size * ratio, QImage::Format_RGB32);
    expected.setDevicePixelRatio(ratio);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, QRect(QPoint(0, 0), size), QMargins(),
        QPixmap::fromImage(QImage(path).convertToFormat(QImage::Format_RGB32)));
    painter.end();
    expected.setDevicePixelRatio(1.0);
    return expected;
}

// "1x", "2x" or "other": which of the pictures the place shows, looked at below the top rows
// that lie under something else (the title strip lies over the cover).
QString whichPicture(
    const QImage &drawn, const QImage &small, const QImage &large, int coveredRows = 0)
{
    auto seen = [coveredRows](const QImage &image) {
        return image.copy(0, coveredRows, image.width(), image.height() - coveredRows);
    };
    if (seen(drawn) == seen(large))
        return QStringLiteral("2x");
    if (seen(drawn) == seen(small))
        return QStringLiteral("1x");
    return QStringLiteral("other");
}

int drawPictures(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTranslator translator;
    if (qEnvironmentVariable("LANG").startsWith(QLatin1String("zh"))) {
        if (!translator.load(QStringLiteral(":/ch_tr.qm")))
            return 2;
        app.installTranslator(&translator);
    }
    const qreal ratio = app.devicePixelRatio();
    startupwork::Pictures pictures(true);
    RenderTest window;
    window.setCover(pictures.cover());
    window.show();
    displayResults results;
    results.setDisplayWindow(754000, 170000, 584000, 29.5, QStringLiteral("cid"),
        QStringLiteral("2.9.0"), QStringLiteral("Vexa Graphics 7"), 8.0f, QStringLiteral("31.0.15"),
        QStringLiteral("Vexa Processor 16 Cores"), QStringLiteral("12"),
        QStringLiteral("Debian GNU/Linux 12"), true);
    results.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&results))
        return 3;

    const QLabel *cover = window.findChild<QLabel *>(QStringLiteral("label_2"));
    const QLabel *timer = results.findChild<QLabel *>(QStringLiteral("timer1"));
    const QStringList report {
        QStringLiteral("cover ")
            + whichPicture(drawnAt(&window, cover),
                coverFrom(QStringLiteral(":/images/Cover.png"), cover->size(), ratio),
                coverFrom(QStringLiteral(":/images/Cover@2x.png"), cover->size(), ratio),
                int(32 * ratio)),
        QStringLiteral("timer ")
            + whichPicture(drawnAt(&results, timer),
                iconOnCard(QStringLiteral(":/images/ic_time.png"), timer->size(), ratio),
                iconOnCard(QStringLiteral(":/images/ic_time@2x.png"), timer->size(), ratio)),
    };
    const QString shots = qEnvironmentVariable("VEXA_TEST_SCREENSHOTS");
    if (!shots.isEmpty()) {
        const QString name = qEnvironmentVariable(drawVariable);
        window.grab().save(shots + QStringLiteral("/benchmark-") + name + QStringLiteral(".png"));
        results.grab().save(shots + QStringLiteral("/results-") + name + QStringLiteral(".png"));
    }
    std::fputs(qPrintable(report.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return 0;
}

} // namespace

void tst_pictures::drawnAtTheirScale_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("picture"); // which picture every place shows

    QTest::newRow("English at 96 dpi") << 96 << "C.UTF-8"
                                       << "1x";
    QTest::newRow("Chinese at 96 dpi") << 96 << "zh_CN.UTF-8"
                                       << "1x";
    QTest::newRow("English at 192 dpi") << 192 << "C.UTF-8"
                                        << "2x";
    QTest::newRow("Chinese at 192 dpi") << 192 << "zh_CN.UTF-8"
                                        << "2x";
}

void tst_pictures::drawnAtTheirScale()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(int, dpi);
    QFETCH(QString, language);
    QFETCH(QString, picture);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(dpi / 96.0));
    environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QLatin1String(drawVariable),
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QProcess drawing;
    drawing.setProcessEnvironment(environment);
    drawing.setStandardErrorFile(QProcess::nullDevice());
    drawing.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(drawing.waitForFinished(30000));
    QCOMPARE(drawing.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(drawing.readAllStandardOutput()),
        QStringLiteral("cover %1\ntimer %1\n").arg(picture));
}

void tst_pictures::twiceThePixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("cover") << "Cover";
    QTest::newRow("stopwatch") << "ic_time";
    QTest::newRow("warning sign") << "ic_attention";
}

// Each picture of twice the pixels is the same drawing: reduced to the small one's size, it
// differs from it by little more than a drawing's edges.
void tst_pictures::twiceThePixels()
{
    QFETCH(QString, name);
    const QImage small = QImage(QStringLiteral(":/images/") + name + QStringLiteral(".png"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage large = QImage(QStringLiteral(":/images/") + name + QStringLiteral("@2x.png"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!small.isNull());
    QCOMPARE(large.size(), small.size() * 2);
    const QImage reduced
        = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const QRgb a = small.pixel(x, y);
            const QRgb b = reduced.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    }
    const double mean = difference / (4.0 * small.width() * small.height());
    // Drawn again, thin strokes fall a little differently on the small grid; another drawing
    // differs by several times this.
    QVERIFY2(mean < 32, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(drawVariable))
        return drawPictures(argc, argv);
    QCoreApplication app(argc, argv);
    tst_pictures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pictures.moc"
