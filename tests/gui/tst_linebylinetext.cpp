// Texts of several lines drawn a line at a time: pixel for pixel as the painter and the label
// draw them whole, and without reading the CJK interface font's ideographs for a text in English.
#include "results/displayresults.h"
#include "testsupport.h"
#include "widgets/linebylinetext.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// The resident part of the font files mapped by this process, in kB; -1 where none is.
int fontFilesResidentKb()
{
    // A mapping in smaps is a header line, such as "7f00-7f10 r--p 0 08:01 42 /path", followed by
    // lines of the form "Rss: 200 kB". The function remembers whether the last header named a font
    // and adds up the Rss lines under it.
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    // Goes from -1 to 0 at the first font mapping, so "no font mapped" stays distinct from
    // "mapped, nothing resident". Two font mappings with 200 and 100 kB give 300.
    int total = -1;
    bool font = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The colon checks keep out attribute lines with many fields, such as VmFlags. A header
        // without a path has five fields and therefore ends the font's section.
        if (fields.size() >= 5 && fields.at(0).contains('-') && !line.endsWith(':')
            && !fields.at(0).endsWith(':')) {
            font = fields.size() >= 6 && fields.at(5).startsWith("/usr/share/fonts/");
            if (font && total < 0)
                total = 0;
        } else if (font && fields.size() >= 2 && fields.at(0) == "Rss:") {
            total += fields.at(1).toInt();
        }
    }
    return total;
}

// The size is in pixels, so the screen's dpi does not change it.
QFont interfaceFont()
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(12);
    return font;
}

// Each image starts from the same ground, font and pen, so two of them differ only by what the
// callback draws.
QImage drawn(const QSize &size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(interfaceFont());
    painter.setPen(Qt::white);
    draw(painter);
    return image;
}

// Looks among the label's direct children; null where it has no drawer. dynamic_cast works whether
// or not the class has the Q_OBJECT macro.
LineByLineText *drawerOf(QLabel *label)
{
    for (QObject *child : label->children()) {
        if (auto *drawer = dynamic_cast<LineByLineText *>(child))
            return drawer;
    }
    return nullptr;
}

const char privacyNote[] = "*Information you provide will be kept confidential and\nwill be "
                           "used only for statistical purposes";

} // namespace

class tst_linebylinetext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // First: once any text of several lines is drawn whole, the font's ideographs have been read.
    void readsNoIdeographsForEnglish();
    void drawsAsThePainter_data();
    void drawsAsThePainter();
    void leavesOtherTextsToTheCaller_data();
    void leavesOtherTextsToTheCaller();
    void resultsWindowUnchanged_data();
    void resultsWindowUnchanged();
};

void tst_linebylinetext::initTestCase()
{
    // Runs before the tests, as initTestCase does in Qt Test, so the fonts are set up before the
    // first window is made.
    testsupport::useProgramFonts();
}

void tst_linebylinetext::readsNoIdeographsForEnglish()
{
    displayResults window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Draws the whole window at once, so that its glyphs have been read before the memory is
    // measured.
    window.grab();
    const int resident = fontFilesResidentKb();
    if (resident < 0)
        QSKIP("no font file is mapped: the interface font is not a file of this system");
    // The window's Latin letters, digits and signs take some 300 kB of the CJK font; the
    // hinter's measuring of its ideographs 2.6 MB more.
    QVERIFY2(resident < 1200, qPrintable(QStringLiteral("%1 kB").arg(resident)));
}

void tst_linebylinetext::drawsAsThePainter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QSize>("size");
    const int centred = Qt::AlignCenter | Qt::TextWordWrap;
    const QString note = QString::fromLatin1(privacyNote);
    QTest::newRow("the privacy note, centred, cut by its label's height")
        << note << centred << QSize(531, 31);
    QTest::newRow("the privacy note in room enough") << note << centred << QSize(531, 60);
    QTest::newRow("lines that wrap, top left")
        << note << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) << QSize(150, 120);
    QTest::newRow("wrapped anywhere, bottom right")
        << note << int(Qt::AlignRight | Qt::AlignBottom | Qt::TextWrapAnywhere) << QSize(97, 140);
    QTest::newRow("without wrapping, running over")
        << note << int(Qt::AlignHCenter | Qt::AlignVCenter) << QSize(200, 20);
    // The text may leave its area here, which the margin around the area in drawsAsThePainter
    // makes visible.
    QTest::newRow("not clipped") << note << int(Qt::AlignCenter | Qt::TextDontClip)
                                 << QSize(200, 20);
    QTest::newRow("three lines") << QStringLiteral("first\nsecond line\nthird") << centred
                                 << QSize(120, 70);
    QTest::newRow("Chinese") << QStringLiteral("*您提供的信息将被严格保密，\n仅用于统计目的")
                             << centred << QSize(531, 31);
}

void tst_linebylinetext::drawsAsThePainter()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QSize, size);
    // The area lies 3 pixels from the left and right edges and 4 from the top and bottom: a size
    // of 200 by 20 gets a canvas of 206 by 28. Drawing that strays a little outside is therefore
    // compared too.
    const QRectF area(QPointF(3, 4), QSizeF(size));
    const QSize canvas = size + QSize(6, 8);
    bool taken = false;
    const QImage lines
        = drawn(canvas, [&](QPainter &p) { taken = LineByLineText::draw(&p, area, flags, text); });
    const QImage whole = drawn(canvas, [&](QPainter &p) { p.drawText(area, flags, text); });
    QVERIFY(taken);
    // Guards against two empty images passing as equal.
    QVERIFY(whole != drawn(canvas, [](QPainter &) {}));
    QVERIFY(lines == whole);
}

// The rows down to "right to left" share flags that drawsAsThePainter_data also uses, so there it
// is the text that makes the drawer refuse.
void tst_linebylinetext::leavesOtherTextsToTheCaller_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    const int centred = Qt::AlignCenter | Qt::TextWordWrap;
    QTest::newRow("one line") << QStringLiteral("one line") << centred;
    QTest::newRow("an empty line") << QStringLiteral("one\n\nthree") << centred;
    // The break leaves an empty second line.
    QTest::newRow("a last line break") << QStringLiteral("one\n") << centred;
    QTest::newRow("a carriage return") << QStringLiteral("one\r\ntwo") << centred;
    QTest::newRow("a tab") << QStringLiteral("one\ttab\ntwo") << centred;
    QTest::newRow("right to left") << QStringLiteral("שלום\nעולם") << centred;
    QTest::newRow("a mnemonic") << QStringLiteral("&one\ntwo")
                                << int(centred | Qt::TextShowMnemonic);
    QTest::newRow("justified") << QStringLiteral("one\ntwo") << int(Qt::AlignJustify);
    // Qt takes the character U+009C as the mark between longer and shorter versions of one text.
    QTest::newRow("lengths to choose from") << QStringLiteral("one\ntwo\x9cone") << centred;
}

void tst_linebylinetext::leavesOtherTextsToTheCaller()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    // Starts as true, so the check below passes only if draw really returned false.
    bool taken = true;
    const QImage image = drawn(QSize(80, 40),
        [&](QPainter &p) { taken = LineByLineText::draw(&p, QRectF(0, 0, 80, 40), flags, text); });
    QVERIFY(!taken);
    // A refusal must leave no pixel behind, or the caller's own drawing would land on top of half
    // a text.
    QVERIFY(image == drawn(QSize(80, 40), [](QPainter &) {}));
}

void tst_linebylinetext::resultsWindowUnchanged_data()
{
    QTest::addColumn<QString>("note");
    // An empty note means that the label keeps the text the window gave it.
    QTest::newRow("its own privacy note") << QString();
    QTest::newRow("a note in Chinese")
        << QStringLiteral("*您提供的信息将被严格保密，\n仅用于统计目的");
    QTest::newRow("a note that wraps") << QStringLiteral(
        "a note long enough to wrap in the bar under the cards of the results window, twice over "
        "and more\nand its second line");
}

void tst_linebylinetext::resultsWindowUnchanged()
{
    QFETCH(QString, note);
    displayResults window;
    auto *label = window.findChild<QLabel *>(QStringLiteral("LPravicy"));
    QVERIFY(label);
    if (!note.isEmpty())
        label->setText(note);
    // Checked after the text is set, and before the drawer is needed: without one, both grabs
    // would show the label's own drawing and the comparison would prove nothing.
    QVERIFY(drawerOf(label));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage lines = window.grab().toImage();
    // From here on the label draws its text itself; deleting a QObject also takes it off its
    // parent's list of children.
    delete drawerOf(label);
    const QImage whole = window.grab().toImage();
    QVERIFY(lines == whole);
    // Shows that the label's text is visible in the grabs at all; were it hidden, the two images
    // would be equal whatever the drawer did.
    label->clear();
    QVERIFY(window.grab().toImage() != whole);
}

QTEST_MAIN(tst_linebylinetext)
#include "tst_linebylinetext.moc"
