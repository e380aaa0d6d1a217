#include "logcapture.h"
#include "probe/displaysystemrelatedinfo.h"
#include "probe/gpumemory.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_gpumemory : public QObject
{
    Q_OBJECT

private slots:
    void commandIsTheCounterQuery();
    void readsPrintedNumber_data();
    void readsPrintedNumber();
    void asksPowerShell_data();
    void asksPowerShell();
};

void tst_gpumemory::commandIsTheCounterQuery()
{
    const QString command = gpumemory::counterCommand();
    QCOMPARE(command.size(), 144);
    QVERIFY(command.startsWith(QStringLiteral(
        "$([math]::Round((((Get-Counter \"\\GPU Process Memory(*)\\local usage\")")));
    QVERIFY(command.endsWith(QStringLiteral("| measure -sum).sum/1MB,2))")));
}

void tst_gpumemory::readsPrintedNumber_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<double>("expected");

    QTest::newRow("decimal comma") << "512,75" << 512.75;
    QTest::newRow("decimal point") << "512.75" << 512.75;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("surrounding blanks") << " 1024,5 " << 1024.5;
    QTest::newRow("group separator") << "1.234,56" << 0.0;
    QTest::newRow("comma group separator") << "1,234.56" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("not a number") << "Get-Counter : The specified object was not found" << 0.0;
    QTest::newRow("two numbers") << "512 75" << 0.0;
    QTest::newRow("exponent") << "5e2" << 0.0;
    QTest::newRow("negative") << "-3" << 0.0;
    QTest::newRow("infinity") << "inf" << 0.0;
    QTest::newRow("a point alone") << "." << 0.0;
    QTest::newRow("past a float") << QString(60, QLatin1Char('9')) << 0.0;
}

void tst_gpumemory::readsPrintedNumber()
{
    QFETCH(QString, printed);
    QFETCH(double, expected);
    QCOMPARE(gpumemory::parseMegabytes(printed), expected);
}

// Through the real runner, with a PowerShell of our own on the search path that records what
// it was asked and prints what the row says.
void tst_gpumemory::asksPowerShell_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<float>("expected");
    QTest::addColumn<QString>("printedLog");
    QTest::addColumn<QString>("storedLog");

    QTest::newRow("decimal comma")
        << QByteArray("printf '512,75\\r\\n'") << 512.75f << "Used GPU Memory 512,75"
        << "Used GPU Memory 512.75";
    QTest::newRow("zero") << QByteArray("printf '0\\r\\n'") << 0.0f << "Used GPU Memory 0"
                          << "Used GPU Memory 0";
    QTest::newRow("group separator")
        << QByteArray("printf '1.234,56\\r\\n'") << 0.0f << "Used GPU Memory 1.234,56"
        << "Used GPU Memory 0";
    QTest::newRow("junk with inner blanks")
        << QByteArray("printf 'Get-Counter :\\n   not   found\\n'") << 0.0f
        << "Used GPU Memory Get-Counter : not found"
        << "Used GPU Memory 0";
    QTest::newRow("nothing printed") << QByteArray("exit 0") << 0.0f << "Used GPU Memory "
                                     << "Used GPU Memory 0";
    QTest::newRow("failing command")
        << QByteArray("printf '512,75'; exit 1") << 0.0f << "Used GPU Memory "
        << "Used GPU Memory 0";
    QTest::newRow("thousands of MB")
        << QByteArray("printf '12345,67'") << 12345.67f << "Used GPU Memory 12345,67"
        << "Used GPU Memory 12345.7";
    QTest::newRow("PowerShell missing") << QByteArray() << 0.0f << "Used GPU Memory "
                                        << "Used GPU Memory 0";
}

void tst_gpumemory::asksPowerShell()
{
    QFETCH(QByteArray, script);
    QFETCH(float, expected);
    QFETCH(QString, printedLog);
    QFETCH(QString, storedLog);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString asked = dir.filePath(QStringLiteral("asked.txt"));
    if (!script.isNull()) {
        const QString path = dir.filePath(QStringLiteral("powershell.exe"));
        QVERIFY(testsupport::writeFile(path,
            "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + QFile::encodeName(asked) + "'\n"
                + script + "\n"));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));

    LogCapture log;
    float used = -1.0f;
    displaysystemrelatedinfo::instance()->getUsedGPUMemory(used);
    qputenv("PATH", savedPath);

    QCOMPARE(used, expected);
    const QStringList lines = log.lines();
    QVERIFY(lines.contains(QStringLiteral("Check GPU Mem...")));
    QVERIFY(lines.contains(QStringLiteral("Excuting Program: ")
        + (script.isNull()
                ? QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe")
                : dir.filePath(QStringLiteral("powershell.exe")))));
    const int printed = lines.indexOf(printedLog);
    QVERIFY2(printed >= 0, qPrintable(lines.join('|')));
    QCOMPARE(lines.value(printed + 1), storedLog);
    if (!script.isNull())
        QCOMPARE(testsupport::readFile(asked), "1\n" + gpumemory::counterCommand().toUtf8());
}

QTEST_GUILESS_MAIN(tst_gpumemory)
#include "tst_gpumemory.moc"
