#include "inifile.h"

#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The int 5 as QSettings writes a typed value into an INI file.
const QByteArray typedFive = QByteArrayLiteral("Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");

} // namespace

class tst_inifile : public QObject
{
    Q_OBJECT

private slots:
    void refusesWhatCouldBeTyped_data();
    void refusesWhatCouldBeTyped();
    void readsTexts_data();
    void readsTexts();
};

void tst_inifile::refusesWhatCouldBeTyped_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("typed"); // QSettings itself rebuilds A/v as the int 5
    QTest::addColumn<bool>("text");

    QTest::newRow("plain settings")
        << QByteArray("[Version]\nInstallerVersion=2.9.0.0000\n[Environment]\nenv=test\n") << false
        << true;
    QTest::newRow("an at sign in a text")
        << QByteArray("[A]\nv=support@vexa.example\n") << false << true;
    QTest::newRow("a path with escaped backslashes")
        << QByteArray("[A]\nv=C:\\\\Program Files\\\\Vexa Render\n") << false << true;
    QTest::newRow("Qt's forms without a stream")
        << QByteArray("[A]\nv=@ByteArray(x)\nw=@Size(1 2)\nx=@@at\n") << false << true;
    QTest::newRow("a typed value") << "[A]\nv=@" + typedFive + "\n" << true << false;
    QTest::newRow("a typed value in a section not read") << "[B]\nw=@" + typedFive + "\n[A]\nv=x\n"
                                                         << false << false;
    QTest::newRow("split by quotes")
        << QByteArray("[A]\nv=\"@Vari\"\"ant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\"\n") << true << false;
    QTest::newRow("split by an unknown escape")
        << QByteArrayLiteral("[A]\nv=@Var\\qiant(\0\0\0\x2\0\0\0\x5)\n") << true << false;
    QTest::newRow("split over a continued line")
        << QByteArrayLiteral("[A]\nv=@Vari\\\r\nant(\0\0\0\x2\0\0\0\x5)\n") << true << false;
    QTest::newRow("at sign as a hexadecimal escape") << "[A]\nv=\\x40" + typedFive + "\n"
                                                     << true << false;
    QTest::newRow("at sign as an octal escape") << "[A]\nv=\\100" + typedFive + "\n"
                                                << true << false;
}

void tst_inifile::refusesWhatCouldBeTyped()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, typed);
    QFETCH(bool, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usr.ini"));
    QVERIFY(testsupport::writeFile(path, ini));
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("A/v")).userType() == QMetaType::Int, typed);
    QCOMPARE(inifile::holdsOnlyText(ini), text);
}

void tst_inifile::readsTexts_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no file at all
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<QStringList>("values");

    const QByteArray config("[Version]\nInstallerVersion=2.9.0.0000\n[Environment]\nenv=test\n");
    QTest::newRow("both keys") << config << qint64(1024)
                               << QStringList { QStringLiteral("2.9.0.0000"),
                                      QStringLiteral("test") };
    QTest::newRow("one key missing") << QByteArray("[Environment]\nenv=cn\n") << qint64(1024)
                                     << QStringList { QString(), QStringLiteral("cn") };
    QTest::newRow("exactly at the limit")
        << config << qint64(config.size())
        << QStringList { QStringLiteral("2.9.0.0000"), QStringLiteral("test") };
    QTest::newRow("over the limit")
        << config << qint64(config.size() - 1) << QStringList { QString(), QString() };
    QTest::newRow("a typed value elsewhere in the file") << config + "[Other]\nw=@" + typedFive
            + "\n" << qint64(1024) << QStringList { QString(), QString() };
    QTest::newRow("no file") << QByteArray() << qint64(1024)
                             << QStringList { QString(), QString() };
}

void tst_inifile::readsTexts()
{
    QFETCH(QByteArray, ini);
    QFETCH(qint64, sizeLimit);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    if (!ini.isNull())
        QVERIFY(testsupport::writeFile(path, ini));
    const QStringList keys { QStringLiteral("Version/InstallerVersion"),
        QStringLiteral("Environment/env") };
    QTEST(inifile::readTexts(path, keys, sizeLimit), "values");
}

QTEST_GUILESS_MAIN(tst_inifile)
#include "tst_inifile.moc"
