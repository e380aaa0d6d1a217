/*
 * Checks how control characters and bidirectional formatting characters are written out visibly,
 * in plain text and inside JSON. The _data functions fill tables of inputs and exact results, and
 * Qt Test runs the function of the same name once per row. Plain text goes through shown() as a
 * QString and again as UTF-8, and both must give the same result. JSON is written by Qt, passed
 * through jsonEscaped() and parsed again, so an escape may change the notation but not the value.
 */
#include "base/terminaltext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class tst_terminaltext : public QObject
{
    Q_OBJECT

private slots:
    void controlsAreShownEscaped_data();
    void controlsAreShownEscaped();
    void jsonKeepsItsValues_data();
    void jsonKeepsItsValues();
};

void tst_terminaltext::controlsAreShownEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ordinary text, letters of any script")
        << QString::fromUtf8("NVIDIA GeForce RTX 4090 显卡 Ünï")
        << QString::fromUtf8("NVIDIA GeForce RTX 4090 显卡 Ünï");
    QTest::newRow("line feed and tab stay") << "a\tb\nc"
                                            << "a\tb\nc";
    // Just the ESC character is replaced, by the four characters \x1b. The "[1A" behind it stays,
    // as a terminal without the ESC prints it like other text.
    QTest::newRow("an escape sequence that would move the cursor up and clear the line")
        << "2.9.0.0000\x1b[1A\x1b[2K"
        << "2.9.0.0000\\x1b[1A\\x1b[2K";
    QTest::newRow("carriage return, which writes over the line") << "ok\rFAKE"
                                                                 << "ok\\x0dFAKE";
    QTest::newRow("bell, backspace, NUL's neighbours")
        << QString::fromLatin1("\x07\x08\x01\x1f", 4) << "\\x07\\x08\\x01\\x1f";
    QTest::newRow("DEL") << QString::fromLatin1("a\x7f", 2) << "a\\x7f";
    // Built from QChar, since a lone byte 0x9b in a literal is not valid UTF-8. In the UTF-8 check
    // of this row the character is the two bytes c2 9b, yet one \x9b is wanted.
    QTest::newRow("C1 controls: a single-character CSI, NEL, and the last")
        << QString(QChar(0x9b)) + "2J" + QChar(0x85) + QChar(0x9f) << "\\x9b2J\\x85\\x9f";
    QTest::newRow("the first character after the C1 controls stays")
        << QString(QChar(0xa0)) << QString(QChar(0xa0));
    QTest::newRow("bidirectional overrides and embeddings") << QString(QChar(0x202e)) + "txt.exe"
            + QChar(0x202a) + QChar(0x202c) << "\\u202etxt.exe\\u202a\\u202c";
    QTest::newRow("bidirectional isolates")
        << QString(QChar(0x2066)) + "x" + QChar(0x2069) << "\\u2066x\\u2069";
    // 0x2029 lies just below the overrides and 0x206a just above the isolates, so a range one too
    // wide fails here.
    QTest::newRow("marks beside the overrides stay") << QString(QChar(0x200e)) + QChar(0x2029)
            + QChar(0x206a) << QString(QChar(0x200e)) + QChar(0x2029) + QChar(0x206a);
    QTest::newRow("empty") << ""
                           << "";
}

void tst_terminaltext::controlsAreShownEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(terminaltext::shown(text), shown);
    QCOMPARE(terminaltext::shown(text.toUtf8()), shown.toUtf8());
}

void tst_terminaltext::jsonKeepsItsValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("escaped"); // how the value is written between its quotes

    QTest::newRow("ordinary") << QString::fromUtf8("显卡 2.9") << QByteArray("显卡 2.9");
    QTest::newRow("escape sequence, as JSON writers already escape it")
        << "\x1b[2J" << QByteArray("\\u001b[2J");
    QTest::newRow("DEL") << QString::fromLatin1("a\x7f", 2) << QByteArray("a\\u007f");
    QTest::newRow("C1 CSI") << QString(QChar(0x9b)) + "2J" << QByteArray("\\u009b2J");
    QTest::newRow("override") << QString(QChar(0x202e)) + "abc" << QByteArray("\\u202eabc");
    QTest::newRow("isolate") << QString(QChar(0x2068)) + "abc" << QByteArray("\\u2068abc");
}

// The escaped JSON reads back as the same values, and holds no raw character of those kinds.
void tst_terminaltext::jsonKeepsItsValues()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, escaped);
    const QJsonArray array { QJsonObject { { "cid", value } } };
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Indented);
    const QByteArray result = terminaltext::jsonEscaped(json);
    QVERIFY2(result.contains("\"cid\": \"" + escaped + "\""), result.constData());
    QCOMPARE(
        QJsonDocument::fromJson(result).array().at(0).toObject().value("cid").toString(), value);
    // Indentation and line ends stay.
    QCOMPARE(result.count('\n'), json.count('\n'));
    // Decoded first, because bytes from 0x80 to 0x9f are also ordinary parts of UTF-8 letters: 显
    // is e6 98 be, and a check by bytes would refuse its 98.
    const QString text = QString::fromUtf8(result);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        QVERIFY(!(u >= 0x7f && u <= 0x9f));
        QVERIFY(!(u >= 0x202a && u <= 0x202e) && !(u >= 0x2066 && u <= 0x2069));
        QVERIFY(u >= 0x20 || u == '\n');
    }
}

QTEST_GUILESS_MAIN(tst_terminaltext)
#include "tst_terminaltext.moc"
