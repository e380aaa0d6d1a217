/*
 * Checks the pruning of old log files down to a given number, and the test of whether a folder can
 * hold files. Both tests build real files in a QTemporaryDir, which is deleted when the function
 * returns. The pruning rows name the files that should remain, and the test compares them with the
 * folder's listing.
 */
#include "base/logfiles.h"
#include "testsupport.h"

#include <QtTest>

// Which log files make way for new ones, on files in a folder of the test's own.
class tst_logfiles : public QObject
{
    Q_OBJECT

private slots:
    void removeOldLogs_data();
    void removeOldLogs();
    void folderTakesFiles();
};

void tst_logfiles::removeOldLogs_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("left");

    const QStringList three { "Render_Test_20240101-000001.7", "Render_Test_20240101-000002.9",
        "Render_Test_20240102-000000.8" };
    // The time stamp follows the prefix, so sorting by name sorts by age: keeping 2 of the three
    // leaves mid(1), the last two.
    QTest::newRow("fewer than kept") << three << 5 << three;
    QTest::newRow("as many as kept") << three << 3 << three;
    QTest::newRow("the oldest go") << three << 2 << QStringList(three.mid(1));
    QTest::newRow("other kinds and files stay")
        << (QStringList(three) << "Benchmark_20230101-000000.1"
                               << "notes.txt")
        << 1
        << QStringList { "Benchmark_20230101-000000.1", "Render_Test_20240102-000000.8",
               "notes.txt" };
}

void tst_logfiles::removeOldLogs()
{
    QFETCH(QStringList, files);
    QFETCH(int, keep);
    QFETCH(QStringList, left);

    QTemporaryDir dir;
    for (const QString &file : files)
        QVERIFY(testsupport::writeFile(dir.filePath(file), "line\n"));
    // The logging library's link to the newest file is neither counted nor removed.
    QVERIFY(QFile::link(files.first(), dir.filePath(QStringLiteral("Render_Test_link"))));
    logfiles::removeOldLogs(dir.path(), QStringLiteral("Render_Test_"), keep);
    QStringList expected = left;
    expected << QStringLiteral("Render_Test_link");
    expected.sort();
    // When the oldest file goes, the link to it dangles, and QDir lists a broken link only with
    // QDir::System.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);
}

void tst_logfiles::folderTakesFiles()
{
    QTemporaryDir dir;
    // Neither "logs" nor "deeper" exists yet, and the answer must still be yes, with no trial file
    // left behind.
    QVERIFY(logfiles::folderTakesFiles(dir.filePath(QStringLiteral("logs/deeper"))));
    QVERIFY(QDir(dir.filePath(QStringLiteral("logs/deeper"))).isEmpty());
    QVERIFY(testsupport::writeFile(dir.filePath(QStringLiteral("a file")), "x"));
    QVERIFY(!logfiles::folderTakesFiles(dir.filePath(QStringLiteral("a file/logs"))));
    // Refuses everyone, the superuser too.
    QVERIFY(!logfiles::folderTakesFiles(QStringLiteral("/proc/self")));
}

QTEST_GUILESS_MAIN(tst_logfiles)
#include "tst_logfiles.moc"
