/*
 * Checks two kinds of cut: stored bytes at their first NUL, as UTF-8 or UTF-16, and a path at its
 * last separator. Tables give the input and the wanted result, and the function named like the
 * table runs once per row. The UTF-8 rows are checked both as decoded text and as plain bytes, and
 * the path rows give both halves of the same cut.
 */
#include "base/textcut.h"

#include <QtTest>

class tst_textcut : public QObject
{
    Q_OBJECT

private slots:
    void utf8EndsAtTheFirstNul_data();
    void utf8EndsAtTheFirstNul();
    void utf16EndsAtTheFirstNul_data();
    void utf16EndsAtTheFirstNul();
    void cutsAtTheLastSeparator_data();
    void cutsAtTheLastSeparator();
};

void tst_textcut::utf8EndsAtTheFirstNul_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("no NUL") << QByteArray("abc") << "abc";
    // The length 7 counts both NULs. Without it QByteArray would stop at the first one by itself,
    // and the row would pass whatever the function does.
    QTest::newRow("cut at the first of two") << QByteArray("ab\0cd\0e", 7) << "ab";
    QTest::newRow("NUL first") << QByteArray("\0ab", 3) << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("several bytes a letter")
        << QByteArray("\xe6\x98\xbe\xe5\x8d\xa1\0x", 8) << QString::fromUtf8("显卡");
}

void tst_textcut::utf8EndsAtTheFirstNul()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(textcut::utf8UpToNul(bytes), text);
    QCOMPARE(textcut::upToNul(bytes), text.toUtf8());
}

void tst_textcut::utf16EndsAtTheFirstNul_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("no NUL") << "NVIDIA GeForce" << 0 << "NVIDIA GeForce";
    QTest::newRow("cut at the first of two")
        << QStringLiteral("Radeon") + QChar(0) + QStringLiteral("junk") + QChar(0) << 0 << "Radeon";
    // Three letters make six bytes, and the extra one makes seven. The half unit left over must be
    // dropped, neither read as a letter nor completed from beyond the end.
    QTest::newRow("an odd last byte is no character") << "Arc" << 1 << "Arc";
    QTest::newRow("letters beyond Latin")
        << QString::fromUtf8("显卡") << 0 << QString::fromUtf8("显卡");
    QTest::newRow("empty") << "" << 0 << "";
}

void tst_textcut::utf16EndsAtTheFirstNul()
{
    QFETCH(QString, stored);
    QFETCH(int, extraBytes);
    // size() counts 16-bit units, hence the doubling. The NUL that utf16() keeps behind the text
    // is not copied, so the row without a NUL really has none.
    QByteArray bytes(reinterpret_cast<const char *>(stored.utf16()), stored.size() * 2);
    bytes.append(QByteArray(extraBytes, 'x'));
    QTEST(textcut::utf16UpToNul(bytes), "text");
}

void tst_textcut::cutsAtTheLastSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("slashes") << "/opt/vexa/vexa_immerse"
                             << "/opt/vexa"
                             << "vexa_immerse";
    QTest::newRow("backslashes") << "C:\\Vexa Render\\vexa_immerse.exe"
                                 << "C:\\Vexa Render"
                                 << "vexa_immerse.exe";
    // Both characters separate, whichever style the path has, and the later one wins: here the cut
    // is at the backslash, index 9, not at the slash, index 4.
    QTest::newRow("a backslash after the last slash") << "/opt/vexa\\bin"
                                                      << "/opt/vexa"
                                                      << "bin";
    QTest::newRow("a slash after the last backslash") << "C:\\vexa/bin"
                                                      << "C:\\vexa"
                                                      << "bin";
    // With nothing to cut at, both functions give back the whole path; a caller can't tell this
    // case by an empty folder.
    QTest::newRow("no separator") << "vexa_immerse"
                                  << "vexa_immerse"
                                  << "vexa_immerse";
    QTest::newRow("a separator last") << "/opt/vexa/"
                                      << "/opt/vexa"
                                      << "";
    // The cut at index 0 leaves an empty folder, not "/".
    QTest::newRow("the root") << "/vexa"
                              << ""
                              << "vexa";
}

void tst_textcut::cutsAtTheLastSeparator()
{
    QFETCH(QString, path);
    QTEST(textcut::folderOf(path), "folder");
    QTEST(textcut::fileNameOf(path), "fileName");
}

QTEST_APPLESS_MAIN(tst_textcut)
#include "tst_textcut.moc"
