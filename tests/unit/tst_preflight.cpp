/*
 * Checks the decisions made before a run: whether video and system memory suffice, where the logs
 * go, and how a shortage is worded. The functions under test work on plain values and text, so the
 * tables feed them measurements directly and no graphics card or particular machine is needed.
 * Results are chained as a caller would chain them: the free amount computed from a measurement
 * goes on to the limit check and the log line, and the split memory report goes on to its own
 * limit check.
 */
#include "run/preflight.h"

#include <QTranslator>
#include <QtTest>

// Each check has a table of rows and a method that runs once per row; no state is carried from one
// row to the next.
class tst_preflight : public QObject
{
    Q_OBJECT

private slots:
    void videoMemory_data();
    void videoMemory();
    void systemMemory_data();
    void systemMemory();
    void logFolder_data();
    void logFolder();
    void messages_data();
    void messages();
};

void tst_preflight::videoMemory_data()
{
    QTest::addColumn<int>("vram");
    QTest::addColumn<float>("usedMB");
    QTest::addColumn<float>("freeGB");
    QTest::addColumn<bool>("tooLow");
    QTest::addColumn<QString>("logLine");

    // The card's size is in GB and the use in MB: 8 - 4300 / 1024 = 3.80078125, below the 4 GB
    // minimum. The log line shows the same number with six significant digits.
    QTest::newRow("8 GB with 4300 MB in use")
        << 8 << 4300.0f << 3.80078125f << true << "total : 8 Available : 3.80078";
    // The limit itself passes: 8 - 4096 / 1024 is exactly 4, and only less than that is too low.
    QTest::newRow("8 GB with 4096 MB in use is exactly enough")
        << 8 << 4096.0f << 4.0f << false << "total : 8 Available : 4";
    QTest::newRow("nothing measured") << 0 << 0.0f << 0.0f << false << "total : 0 Available : 0";
    // A negative result is kept as it is and counts as too low: 0 - 512 / 1024 = -0.5.
    QTest::newRow("no card but memory in use")
        << 0 << 512.0f << -0.5f << true << "total : 0 Available : -0.5";
    // A free amount of exactly 0 is not reported as too low. It is the same value that an empty
    // measurement gives, and the check sees only this number.
    QTest::newRow("card fully in use")
        << 4 << 4096.0f << 0.0f << false << "total : 4 Available : 0";
    // No rounding before the comparison: 4 - 0.01 / 1024 is about 3.99999, which is still too low.
    QTest::newRow("a fraction below the minimum")
        << 4 << 0.01f << 3.99999f << true << "total : 4 Available : 3.99999";
}

void tst_preflight::videoMemory()
{
    QFETCH(int, vram);
    QFETCH(float, usedMB);
    QFETCH(float, freeGB);
    QFETCH(bool, tooLow);
    QFETCH(QString, logLine);

    const float free = preflight::freeVideoMemory(vram, usedMB);
    QCOMPARE(free, freeGB);
    // The computed value is passed on, not the expected one from the table, so the limit is tested
    // on what the subtraction really yields.
    QCOMPARE(preflight::videoMemoryTooLow(free), tooLow);
    QCOMPARE(QString::fromStdString(preflight::videoMemoryLogLine(vram, free)), logLine);
}

void tst_preflight::systemMemory_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("available");
    QTest::addColumn<bool>("tooLow");

    QTest::newRow("7 GB available") << "16\n7"
                                    << "16"
                                    << "7" << true;
    QTest::newRow("8 GB available") << "16\n8"
                                    << "16"
                                    << "8" << false;
    // Text that gives no number never counts as a shortage. This holds for an empty report, a
    // missing or empty second line and a word in its place, so a failed reading does not raise the
    // warning.
    QTest::newRow("memory not read") << ""
                                     << ""
                                     << "" << false;
    QTest::newRow("no second line") << "16"
                                    << "16"
                                    << "" << false;
    // The available amount is strictly the second line: the 3 on the third line is not taken in
    // place of the empty one.
    QTest::newRow("second line empty") << "16\n\n3"
                                       << "16"
                                       << "" << false;
    QTest::newRow("not a number") << "16\nplenty"
                                  << "16"
                                  << "plenty" << false;
    // The amount is read with its fraction; cut to a whole number or not, 7.99 stays under 8.
    QTest::newRow("a fraction short") << "16\n7.99"
                                      << "16"
                                      << "7.99" << true;
}

void tst_preflight::systemMemory()
{
    QFETCH(QString, report);
    QFETCH(QString, total);
    QFETCH(QString, available);
    QFETCH(bool, tooLow);

    const preflight::MemoryLines lines = preflight::splitMemoryReport(report);
    QCOMPARE(lines.total, total);
    QCOMPARE(lines.available, available);
    QCOMPARE(preflight::systemMemoryTooLow(lines.available), tooLow);
}

void tst_preflight::logFolder_data()
{
    QTest::addColumn<QString>("installPath");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("baseName");

    // The separator is an argument, so paths for Windows can be checked on any system. Slashes of
    // both kinds in the install path become the given separator, as the mixed row shows too.
    QTest::newRow("forward slashes on the renderer's home system")
        << "C:/Program Files/Vexa Render" << QChar('\\')
        << "C:\\Program Files\\Vexa Render\\logs\\Benchmark"
        << "C:\\Program Files\\Vexa Render\\logs\\Benchmark\\Benchmark_";
    QTest::newRow("mixed slashes")
        << "D:\\Vexa/Render" << QChar('\\') << "D:\\Vexa\\Render\\logs\\Benchmark"
        << "D:\\Vexa\\Render\\logs\\Benchmark\\Benchmark_";
    QTest::newRow("this system's separator")
        << "/opt/Vexa Render" << QChar('/') << "/opt/Vexa Render/logs/Benchmark"
        << "/opt/Vexa Render/logs/Benchmark/Benchmark_";
}

void tst_preflight::logFolder()
{
    QFETCH(QString, installPath);
    QFETCH(QChar, separator);
    QFETCH(QString, folder);
    QFETCH(QString, baseName);

    // The base name is the folder followed by a separator and "Benchmark_", ready for the rest of
    // a file name to be appended.
    QCOMPARE(preflight::logFolder(installPath, separator), folder);
    QCOMPARE(preflight::logBaseName(installPath, separator), baseName);
}

void tst_preflight::messages_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QString>("message");

    // These texts are also the lookup keys of the translation, so they must match its source
    // strings to the letter, blanks at the end included. The blank is what separates "than" from
    // the number, and only the second text has one.
    const QByteArray video = "The remaining video memory is less than";
    const QByteArray ram = "The remaining RAM is less than ";
    QTest::newRow("video memory, no blank before 4")
        << false << video << double(preflight::minimumVideoMemoryGB)
        << "The remaining video memory is less than4GB. Please close some software first.\t⚠";
    QTest::newRow("system memory, one blank before 8")
        << false << ram << preflight::minimumSystemMemoryGB
        << "The remaining RAM is less than 8GB. Please close some software first.\t⚠";
    QTest::newRow("video memory in Chinese")
        << true << video << double(preflight::minimumVideoMemoryGB)
        << "剩余显存不足。4GB，请先关闭部分软件。\t⚠";
    QTest::newRow("system memory in Chinese") << true << ram << preflight::minimumSystemMemoryGB
                                              << "剩余内存不足8GB，请先关闭部分软件。\t⚠";
}

void tst_preflight::messages()
{
    QFETCH(bool, chinese);
    QFETCH(QByteArray, before);
    QFETCH(double, minimum);
    QFETCH(QString, message);

    // Without an installed translator, translate() returns the source text, which is what the
    // English rows rely on.
    QTranslator translator;
    if (chinese) {
        QVERIFY(translator.load(QStringLiteral(":/ch_tr.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    const QString text = preflight::shortageMessage(
        QCoreApplication::translate("RenderTest", before.constData()), minimum,
        QCoreApplication::translate("RenderTest", "GB. Please close some software first.\t⚠"));
    // The message is already built here. Removing the translator before the comparison, which
    // returns from the method when it fails, keeps the next row from starting in Chinese.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(text, message);
}

QTEST_GUILESS_MAIN(tst_preflight)
#include "tst_preflight.moc"
