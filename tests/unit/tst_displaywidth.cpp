/*
 * Checks, with tables of texts and expected results, how many terminal columns a text takes, and
 * the padding, cutting and line fitting that must agree with that count. Qt Test runs a slot once
 * for each row that the slot of the same name with _data has added, so a column's name and type
 * must be the same in addColumn and in QFETCH. The rows share no state, and their order does not
 * matter.
 */
#include "run/displaywidth.h"

#include <QtTest>

// The columns a text takes on a terminal, by which the console's tables are padded.
class tst_displaywidth : public QObject
{
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void padded_data();
    void padded();
    void cut_data();
    void cut();
    void terminalLine_data();
    void terminalLine();
};

void tst_displaywidth::columns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::newRow("nothing") << QString() << 0;
    QTest::newRow("Latin letters and digits") << QStringLiteral("lumen 2.9.1") << 11;
    QTest::newRow("accented letters, one column each") << QStringLiteral("Qualität") << 8;
    // Two code units but one column: the accent adds nothing, so the string's length is no measure
    // of its width.
    QTest::newRow("a letter and its combining accent") << QStringLiteral("e\u0301") << 1;
    QTest::newRow("Chinese ideographs, two columns each") << QStringLiteral("渲染器") << 6;
    // 2 * 2 for the ideographs, 1 for the blank and 5 for lumen make 10.
    QTest::newRow("Chinese and Latin mixed") << QStringLiteral("质量 lumen") << 10;
    QTest::newRow("ideographic full stop and fullwidth comma") << QStringLiteral("。，") << 4;
    QTest::newRow("fullwidth Latin letters") << QStringLiteral("ＦＰＳ") << 6;
    QTest::newRow("halfwidth katakana, one column each") << QStringLiteral("ｶﾀｶﾅ") << 4;
    QTest::newRow("kana and Hangul syllables") << QStringLiteral("かな한글") << 8;
    // The initial U+1112 counts 2, the vowel and the final after it 0 each.
    QTest::newRow("Hangul built of jamo: the initial only is wide")
        << QStringLiteral("\u1112\u1161\u11AB") << 2;
    // One character in two UTF-16 units: the surrogates have to be joined before the width is
    // looked up.
    QTest::newRow("an ideograph beyond the first plane")
        << QString::fromUcs4(std::vector<uint> { 0x20BB7 }.data(), 1) << 2;
    QTest::newRow("a face emoji beyond the first plane")
        << QString::fromUcs4(std::vector<uint> { 0x1F600 }.data(), 1) << 2;
    QTest::newRow("a zero-width joiner") << QStringLiteral("a\u200Db") << 2;
    QTest::newRow("the ellipsis a cut cell ends with") << QStringLiteral("\u2026") << 1;
    QTest::newRow("the box drawing beside the wide blocks") << QStringLiteral("\u2500") << 1;
    // Where a table of blocks and Unicode's own property part: the terminal follows the property.
    QTest::newRow("a circled number on a black square, of ambiguous width")
        << QStringLiteral("\u3248") << 1;
    QTest::newRow("a Vietnamese reading mark, wide since Unicode 13")
        << QString::fromUcs4(std::vector<uint> { 0x16FF0 }.data(), 1) << 2;
    QTest::newRow("a point of the symbols block that Unicode leaves unassigned")
        << QString::fromUcs4(std::vector<uint> { 0x1FA7D }.data(), 1) << 1;
}

void tst_displaywidth::columns()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(displaywidth::columns(text), width);
}

void tst_displaywidth::padded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Latin") << QStringLiteral("FPS") << 6 << QStringLiteral("FPS   ");
    // 4 columns of text leave 2 blanks; by the string's length of 2 there would be 4.
    QTest::newRow("Chinese takes half the blanks")
        << QStringLiteral("质量") << 6 << QStringLiteral("质量  ");
    QTest::newRow("wider than the width")
        << QStringLiteral("总时长") << 4 << QStringLiteral("总时长");
}

void tst_displaywidth::padded()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(displaywidth::padded(text, width), expected);
}

void tst_displaywidth::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Latin") << QStringLiteral("beta with a long name") << 4
                           << QStringLiteral("beta");
    // The third character would need columns 5 and 6, so the result takes 4 columns and is not
    // filled up to 5.
    QTest::newRow("a wide character that would stand half outside")
        << QStringLiteral("版本二") << 5 << QStringLiteral("版本");
    QTest::newRow("a pair of surrogates is never split")
        << QString::fromUcs4(std::vector<uint> { 'a', 0x20BB7, 'b' }.data(), 3) << 2
        << QStringLiteral("a");
    // The accent has no width and still fits once the letter has filled the one column; stopping
    // there would lose it.
    QTest::newRow("a combining accent stays with its letter")
        << QStringLiteral("e\u0301x") << 1 << QStringLiteral("e\u0301");
    QTest::newRow("shorter than the width")
        << QStringLiteral("质量") << 10 << QStringLiteral("质量");
}

void tst_displaywidth::cut()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(displaywidth::cut(text, width), expected);
}

void tst_displaywidth::terminalLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("terminalColumns");
    QTest::addColumn<QString>("expected");

    const QString line = QStringLiteral("Rendering… 02:13, about 03:10 left"); // 34 columns
    QTest::newRow("a wide terminal") << line << 80 << line;
    QTest::newRow("one column to spare") << line << 35 << line;
    // The last column stays free: a line that fills it wraps on some terminals.
    QTest::newRow("as wide as the terminal")
        << line << 34 << QStringLiteral("Rendering… 02:13, about 03:10 le…");
    // 27 columns may be used: 26 of text and 1 for the ellipsis.
    QTest::newRow("28 columns") << line << 28 << QStringLiteral("Rendering… 02:13, about 03…");
    // Of 19 usable columns the ellipsis takes 1; the text is at 17 after 预, and the next character
    // would bring it to 19, past the 18 left.
    QTest::newRow("Chinese, two columns each, cut between characters") << QStringLiteral(
        "渲染中… 02:13，预计还剩约 03:10") << 20 << QStringLiteral("渲染中… 02:13，预…");
    QTest::newRow("width not known") << line << 0 << line;
    // With the last column kept free nothing is left, not even for the ellipsis.
    QTest::newRow("a terminal of one column") << line << 1 << QString();
}

// The progress line fits the terminal, so that it never wraps onto a second line that the next
// rewrite, back at the line's start only, would leave behind.
void tst_displaywidth::terminalLine()
{
    QFETCH(QString, text);
    QFETCH(int, terminalColumns);
    QFETCH(QString, expected);
    const QString line = displaywidth::terminalLine(text, terminalColumns);
    QCOMPARE(line, expected);
    // A width of 0 means unknown and returns the text whole, so there is no limit to hold it to.
    if (terminalColumns > 0)
        QVERIFY(displaywidth::columns(line) < terminalColumns);
}

QTEST_GUILESS_MAIN(tst_displaywidth)
#include "tst_displaywidth.moc"
