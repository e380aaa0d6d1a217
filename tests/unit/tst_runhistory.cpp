/*
 * Checks the run history, a file that holds one JSON line per benchmark run. The helpers build a
 * run, its entry and its line. The tests put such lines into files of a temporary folder and
 * compare what comes back from reading, appending and showing them as a table or as JSON. A run is
 * mostly recognised by its frame rate. Reading meets damaged, huge and absent files, and writing
 * meets places it has to refuse, several threads at once and a lock held elsewhere. The tests
 * share the temporary folder, so each keeps to paths of its own.
 */
#include "platform/lockedfile.h"
#include "run/runhistory.h"

#include "samplerecord.h"
#include "smallvolume.h"
#include "testsupport.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace runhistory;
using testsupport::SmallVolume;

namespace {

// The example run, on a Debian machine as the history of these tests keeps it.
RunRecord values(double fps, int picTime, int videoTime)
{
    RunRecord made = testsupport::sampleRecord(fps, picTime, videoTime);
    // lineKeepsTheRun() compares this text and the next letter by letter, so a change here has to
    // be made there too.
    made.osInfo = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    made.screenInfo = QStringLiteral("Screen 1: 2560 X 1440");
    return made;
}

// Fixed in UTC, so the written text 2026-12-21T12:00:00.000Z, which readsTheRunsOfAFile_data()
// searches for, does not hang on the time zone of the machine.
const QDateTime noon(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);

// Splits the total so that both times add up to it again whatever the rounding: 1000 gives 250 and
// 750, and 1 gives 0 and 1. Whatever is not an argument stays equal, so two entries of one quality
// count as comparable runs unless a test changes their parts.
Entry entry(
    double fps, int totalTime, const QString &quality = QStringLiteral("lumen"), int minutes = 0)
{
    RunRecord made = values(fps, totalTime / 4, totalTime - totalTime / 4);
    made.renderQuality = quality;
    return entryFor(made, noon.addSecs(60 * minutes), true, QStringLiteral("1.0.0.0076"));
}

QByteArray line(double fps, int totalTime)
{
    return lineFor(entry(fps, totalTime));
}

QVector<double> frameRates(const QVector<Entry> &entries)
{
    QVector<double> rates;
    for (const Entry &read : entries)
        rates.append(read.averageFPS);
    return rates;
}

} // namespace

// Qt Test calls initTestCase() first and then the other private slots in the order of their
// declaration. A slot ending in _data fills the rows for the slot named without that ending, which
// then runs once per row.
class tst_runhistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineKeepsTheRun();
    void cardNameKeepsItsPercentSigns_data();
    void cardNameKeepsItsPercentSigns();
    void readsTheRunsOfAFile_data();
    void readsTheRunsOfAFile();
    void hugeFileIsReadFromItsEnd_data();
    void hugeFileIsReadFromItsEnd();
    void rowsReadBackwardsFromTheEnd_data();
    void rowsReadBackwardsFromTheEnd();
    void unreadablePlaces_data();
    void unreadablePlaces();
    void appendKeepsEarlierLines_data();
    void appendKeepsEarlierLines();
    void unwritablePlaces_data();
    void unwritablePlaces();
    void twoWritersAtOnceLoseNothing();
    void waitsForTheLockOfAnotherWriter();
    void changeAgainstThePreviousComparableRun();
    void table();
    void emptyHistory();
    void jsonArray();

private:
    // Three tests use their row names as file names directly in this folder, so those names have
    // to differ among the three tests and may not hold a slash.
    QTemporaryDir temp;
};

void tst_runhistory::initTestCase()
{
    // Without the folder the file tests have nowhere to write. A failure in initTestCase() keeps
    // Qt Test from running the test functions at all.
    QVERIFY(temp.isValid());
    // Dates in the table are local: the table below is written for UTC.
    qputenv("TZ", "UTC");
    // The C library may have read the zone already; this makes it take the new TZ before a local
    // time is formatted.
    tzset();
}

// Writes one entry as a line and compares it field by field after reading. The 7 ms after noon
// would be lost if the time were cut to seconds, and picTime and videoTime differ so that a swap
// would show. The argument false is what gives the mode "windowed"; the other tests pass true.
void tst_runhistory::lineKeepsTheRun()
{
    Entry written = entryFor(values(61.25, 12345, 67890), noon.addMSecs(7), false, "1.0.0.0076");
    // Set to values that are not empty or false, so that a reader which dropped them would fail
    // the comparisons below.
    written.conditions = QJsonObject { { "otherProcessorShare", 0.4 } };
    written.disturbed = true;

    const QByteArray text = lineFor(written);
    QVERIFY(text.endsWith('\n'));
    // A line feed inside the entry would split it into two pieces, neither of them a whole JSON
    // object.
    QCOMPARE(text.count('\n'), 1);
    Entry read;
    QVERIFY(readLine(text.trimmed(), &read));

    QCOMPARE(read.time, noon.addMSecs(7));
    QCOMPARE(read.mode, QString("windowed"));
    QCOMPARE(read.programVersion, QString("1.0.0.0076"));
    QCOMPARE(read.rendererVersion, QString("2.9.1.0204"));
    QCOMPARE(read.renderQuality, QString("lumen"));
    QCOMPARE(read.averageFPS, 61.25);
    QCOMPARE(read.picTime, 12345);
    QCOMPARE(read.videoTime, 67890);
    QCOMPARE(read.totalTime, 12345 + 67890);
    QCOMPARE(read.cid, QString("c0ffee"));
    QCOMPARE(read.cpu, QString("AMD Ryzen 9 7950X 16-Core Processor"));
    QCOMPARE(read.gpu, QString("NVIDIA GeForce RTX 4090 24 GB"));
    QCOMPARE(read.gpuDriverBrand, QString("NVIDIA"));
    QCOMPARE(read.gpuDriverVersion, QString("551.86"));
    QCOMPARE(read.memory, QString("64 GB"));
    QCOMPARE(read.osVersion, QString("Debian GNU/Linux 12 (bookworm)"));
    QCOMPARE(read.screen, QString("Screen 1: 2560 X 1440"));
    QCOMPARE(read.conditions, written.conditions);
    QVERIFY(read.disturbed);
    // Times are numbers of milliseconds, not the texts of the headless record.
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    QCOMPARE(json.value("picTime"), QJsonValue(12345));
    QCOMPARE(json.value("time"), QJsonValue("2026-12-21T12:00:00.007Z"));
}

void tst_runhistory::cardNameKeepsItsPercentSigns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gpu");

    // Chained calls of QString::arg() on a pattern of name and size would go wrong here. Once the
    // name stands in the pattern, the next call replaces the lowest placeholder, which is the one
    // in the name, and the result is "Radeon 8 Pro %2 GB".
    QTest::newRow("the first placeholder in the name") << "Radeon %1 Pro"
                                                       << "Radeon %1 Pro 8 GB";
    // The same trap with one number in two places: "Radeon %2 %2 GB" would become "Radeon 8 8 GB",
    // since a call fills each occurrence of its placeholder.
    QTest::newRow("the second placeholder in the name") << "Radeon %2"
                                                        << "Radeon %2 8 GB";
    QTest::newRow("both, and a lone percent sign") << "%2 %1 100%"
                                                   << "%2 %1 100% 8 GB";
}

// The card's name is the driver's word, whatever it holds: the history shows it as the record
// does, and the size follows it.
void tst_runhistory::cardNameKeepsItsPercentSigns()
{
    QFETCH(QString, name);
    QFETCH(QString, gpu);
    RunRecord run = values(60, 1000, 2000);
    run.gpuInfo.name = name;
    run.gpuInfo.vram = 8;
    QCOMPARE(entryFor(run, noon, true, QStringLiteral("1.0.0.0076")).gpu, gpu);
}

// Each row is the content of a whole file with the frame rates expected from it. Text that is no
// valid entry costs its own line and nothing more: load() still succeeds, and the good lines
// around it keep their order.
void tst_runhistory::readsTheRunsOfAFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVector<double>>("frameRates"); // of the runs read, in their order

    // The broken rows replace text in a copy of this line, so they depend on its exact spelling.
    // If the text were not found, the line would stay good, its run would be read and the row
    // would fail.
    const QByteArray first = line(60, 1000);
    const QByteArray second = line(61, 1000);
    QByteArray later = line(62, 1000);
    later.replace("\"format\":1", "\"format\":2");

    QTest::newRow("empty file") << QByteArray() << QVector<double>();
    QTest::newRow("blank lines") << QByteArray("\n\n  \n") << QVector<double>();
    QTest::newRow("two runs") << first + second << QVector<double> { 60, 61 };
    // The broken line ends in its own line feed, and the damage stops there.
    QTest::newRow("a damaged line between two runs")
        << first + "{\"format\":1,\"time\":\n" + second << QVector<double> { 60, 61 };
    // Format 2 is passed over although its other fields are as good as those of format 1: the 62
    // is not among the expected rates.
    QTest::newRow("a line of a later format")
        << first + later + second << QVector<double> { 60, 61 };
    QTest::newRow("a line without a format")
        << QByteArray(first).replace("\"format\":1,", "") << QVector<double>();
    QTest::newRow("a time that is not a date")
        << QByteArray(first).replace("2026-12-21T12:00:00.000Z", "yesterday") << QVector<double>();
    // The 250 comes from entry(), which gives a quarter of the total of 1000 to picTime.
    QTest::newRow("a render time below zero")
        << QByteArray(first).replace("\"picTime\":250", "\"picTime\":-250") << QVector<double>();
    QTest::newRow("a frame rate as text") << QByteArray(first).replace("\"averageFPS\":60",
        "\"averageFPS\":\"60\"") << QVector<double>();
    QTest::newRow("JSON that is not an object")
        << QByteArray("[1,2]\n\"run\"\n") + second << QVector<double> { 61 };
    QTest::newRow("the last line cut short by a writer")
        << first + second.left(second.size() / 2) << QVector<double> { 60 };
    // Two objects on one line are not one JSON document, so both runs are lost. Only the third
    // run, on a line of its own, is read.
    QTest::newRow("a line feed missing between two runs")
        << first.trimmed() + second.trimmed() + "\n" + first << QVector<double> { 60 };
    // The length 4 is given because the bytes include a zero, at which a plain C string would end.
    QTest::newRow("bytes that are not text")
        << QByteArray("\xff\xfe\0\x01", 4) + "\n" + second << QVector<double> { 61 };
}

void tst_runhistory::readsTheRunsOfAFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QVector<double>, frameRates);
    const QString path = temp.filePath(QTest::currentDataTag());
    QVERIFY(testsupport::writeFile(path, content));

    QVector<Entry> entries;
    QString error;
    QVERIFY2(load(path, &entries, &error), qPrintable(error));

    // The fetched column hides the helper of the same name; the leading colons reach the helper.
    QCOMPARE(::frameRates(entries), frameRates);
}

void tst_runhistory::hugeFileIsReadFromItsEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("oldRuns"); // runs of 1 FPS read before the last three

    const QByteArray old = line(1, 1000);
    const QByteArray last = line(60, 1000) + line(61, 1000) + line(62, 1000);
    const int oldFitting = int((readLimit - last.size()) / old.size());

    QTest::newRow("twice as many runs as are read")
        << old.repeated(int(2 * readLimit / old.size())) + last << oldFitting;
    // The limit falls inside the endless line. What is left of it is no entry and is dropped up to
    // its line feed, after which the three runs are read as usual.
    QTest::newRow("one endless line before the last runs")
        << QByteArray(int(2 * readLimit), '{') + "\n" + last << 0;
    // The line of x alone is as long as the limit, so the 100 runs before it are out of reach
    // although they are whole.
    QTest::newRow("runs, then an endless line, then the last runs")
        << old.repeated(100) + QByteArray(int(readLimit), 'x') + "\n" + last << 0;
}

void tst_runhistory::hugeFileIsReadFromItsEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(int, oldRuns);
    const QString path = temp.filePath(QTest::currentDataTag());
    QVERIFY(testsupport::writeFile(path, content));

    QVector<Entry> entries;
    QString error;
    QVERIFY2(load(path, &entries, &error), qPrintable(error));

    QVector<double> expected(oldRuns, 1.0);
    expected << 60 << 61 << 62;
    QCOMPARE(::frameRates(entries), expected);
}

// Whether a read stopped early depends on more than the number of rows: the earlier run that a
// row's change is taken against has to be found as well. The rows therefore vary how far back that
// run lies.
void tst_runhistory::rowsReadBackwardsFromTheEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readInPart"); // whether less than the whole file had to be read

    // Equal runs have their comparison in the line directly before them, so a short stretch at the
    // end is enough for all the rows.
    const QByteArray runs = line(1, 1000).repeated(2000);
    Entry other = entry(2, 2000);
    other.cpu = QStringLiteral("another processor");
    const QByteArray otherRun = lineFor(other);

    QTest::newRow("thousands of runs of one machine") << runs + line(60, 900) << true;
    QTest::newRow("damaged lines near the end")
        << runs + "{\"format\":1,\n" + line(60, 900) + "not json\n" + line(61, 800) << true;
    QTest::newRow("a last line without its line feed") << runs + line(60, 900).trimmed() << true;
    QTest::newRow("a later format near the end")
        << runs + "{\"format\":9,\"time\":\"x\"}\n" + line(60, 900) << true;
    // The newest run's comparison lies at the file's start: it is read to there.
    QTest::newRow("the run compared with lies far back")
        << otherRun + runs + lineFor(other) << false;
    // Only the start of the file proves that there is no comparable run, so the search goes all
    // the way.
    QTest::newRow("a run of a machine with no earlier run") << runs + otherRun << false;
    // Five runs never fill the table, so nothing allows the read to stop before the start.
    QTest::newRow("fewer runs than a table shows") << line(1, 1000).repeated(5) << false;
}

// Reading from the end until the table's rows are complete gives the rows a read of the whole
// file gives, and stops early where the rows are found in the file's last piece.
void tst_runhistory::rowsReadBackwardsFromTheEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readInPart);
    const QString path = temp.filePath(QTest::currentDataTag());
    QVERIFY(testsupport::writeFile(path, content));

    QVector<Entry> read;
    QString error;
    // The function judges the entries collected so far and ends the read once they are enough for
    // the rows.
    QVERIFY2(loadUntil(
                 path, [](const QVector<Entry> &e) { return enoughForRows(e, shownRuns); }, &read,
                 &error),
        qPrintable(error));
    const QVector<Entry> whole = readEntries(content, true);

    // Fails in both directions: when a full read was made without need, and when the read stopped
    // although the comparison lay further back.
    QCOMPARE(read.size() < whole.size(), readInPart);
    const QVector<Row> expected = lastRows(whole, shownRuns);
    const QVector<Row> rows = lastRows(read, shownRuns);
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).entry.averageFPS, expected.at(i).entry.averageFPS);
        QCOMPARE(rows.at(i).entry.cpu, expected.at(i).entry.cpu);
        QCOMPARE(rows.at(i).hasChange, expected.at(i).hasChange);
        QCOMPARE(rows.at(i).changePercent, expected.at(i).changePercent);
    }
}

void tst_runhistory::unreadablePlaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("error");

    QTest::newRow("no file yet") << "missing" << true << "";
    QTest::newRow("a folder") << "folder" << false << "it is a folder";
    QTest::newRow("a pipe, which is never waited on")
        << "pipe" << false << "it is not a plain file";
}

void tst_runhistory::unreadablePlaces()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(QString, error);
    const QString path = temp.filePath(QStringLiteral("place-") + kind);
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a load() that opened it that way would hang.
    if (kind == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Starts with a run in it, so that the check for an empty result shows that load() cleared the
    // list.
    QVector<Entry> entries { entry(1, 1) };
    QString reason;
    // A missing file counts as an empty history: load() returns true and the reason stays empty.
    QCOMPARE(load(path, &entries, &reason), readable);
    QCOMPARE(reason, error);
    if (readable)
        QVERIFY(entries.isEmpty());
}

void tst_runhistory::appendKeepsEarlierLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QVector<double>>("frameRates"); // read afterwards

    QTest::newRow("no file, no folder yet") << QByteArray() << QVector<double> { 70 };
    QTest::newRow("two runs before")
        << line(60, 1000) + line(61, 1000) << QVector<double> { 60, 61, 70 };
    // The line of a writer that was cut short stays apart, and so does the new one.
    QTest::newRow("a last line without its line feed")
        << line(60, 1000) + line(61, 1000).trimmed() << QVector<double> { 60, 61, 70 };
    // Forty bytes are no whole JSON object, so 61 is missing afterwards. The new line must not be
    // joined to them, or 70 would be lost as well.
    QTest::newRow("a half line left by a writer")
        << line(60, 1000) + line(61, 1000).left(40) << QVector<double> { 60, 70 };
}

void tst_runhistory::appendKeepsEarlierLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QVector<double>, frameRates);
    const QString path = temp.filePath(
        QStringLiteral("append/%1/VexaBenchmark/history.jsonl").arg(QTest::currentDataTag()));
    // With nothing to write beforehand the folders do not exist either, and append() has to make
    // them.
    if (!before.isEmpty())
        QVERIFY(testsupport::writeFile(path, before));

    QString error;
    QVERIFY2(append(path, entry(70, 1000), &error), qPrintable(error));

    const QByteArray after = testsupport::readFile(path);
    // Earlier bytes stay as they are, broken ones too: append() may add a missing line feed after
    // them but neither repairs nor removes them.
    QVERIFY(after.startsWith(before));
    QVERIFY(after.endsWith('\n'));
    QVector<Entry> entries;
    QVERIFY(load(path, &entries, &error));
    QCOMPARE(::frameRates(entries), frameRates);
}

// Each row names a kind of place, which unwritablePlaces() builds, and the reason append() has to
// give. A %1 in the reason stands for the folder, whose path is known only there.
void tst_runhistory::unwritablePlaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("a folder in the file's place") << "folder"
                                                  << "it is a folder";
    QTest::newRow("a file in the folder's place")
        << "file"
        << "the folder %1: it is not a folder but a file or a link";
    // A link or another's folder could send the user's lines into a file of someone else's.
    QTest::newRow("a link in the file's place") << "link"
                                                << "it is a link";
    QTest::newRow("a link in the folder's place")
        << "folder link"
        << "the folder %1: it is not a folder but a file or a link";
    QTest::newRow("a folder others may write into")
        << "open folder"
        << "the folder %1: other users may write into it";
    QTest::newRow("a folder made by another user")
        << "another user's folder"
        << "the folder %1: it was made by another user (uid 65534)";
    QTest::newRow("a pipe in the file's place") << "pipe"
                                                << "it is not a plain file";
    QTest::newRow("a read-only volume") << "read-only"
                                        << "open: Read-only file system";
    // The part of the line that fitted is taken back: the file is as it was.
    QTest::newRow("a full volume") << "full"
                                   << "write: No space left on device";
}

// Builds the place for one kind, tries a single append and expects it to fail with the right
// reason and without a long wait. Where a file or a link target could have been written to, its
// content is compared afterwards.
void tst_runhistory::unwritablePlaces()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString folder = temp.filePath(QStringLiteral("unwritable-") + kind);
    QString path = folder + QStringLiteral("/history.jsonl");
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    if (kind == "file")
        QVERIFY(testsupport::writeFile(folder, "a file"));
    if (kind == "pipe") {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere-") + kind);
    if (kind == "link") {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(testsupport::writeFile(elsewhere, "another's file\n"));
        QVERIFY(QFile::link(elsewhere, path));
    }
    if (kind == "folder link") {
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, folder));
    }
    if (kind == "open folder") {
        QVERIFY(QDir().mkpath(folder));
        // Everyone may write into a folder of this mode, and the sticky bit does not change that.
        // The mode is set after mkpath(), because the umask takes bits away from a newly made
        // folder.
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 01777), 0);
    }
    if (kind == "another user's folder") {
        if (geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        QVERIFY(QDir().mkpath(folder));
        // The uid has to match the one in the expected text of this row.
        QCOMPARE(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    // Declared outside the branch that mounts it, so that it lives until the checks after append()
    // have read the file.
    SmallVolume volume;
    const QByteArray before = line(60, 1000) + line(61, 1000);
    if (kind == "read-only" || kind == "full") {
        // Mode 0700 matters: a folder open to others would be refused for that reason, and the
        // error of the volume itself would not be reached.
        if (!volume.mount(
                folder, kind == "read-only" ? "ro,size=64k,mode=0700" : "size=64k,mode=0700"))
            QSKIP("a small volume could not be mounted (not root, or no mount namespace)");
    }
    if (kind == "full") {
        // The two runs are written first and fill() takes the remaining space afterwards, so that
        // only the new line lacks room.
        QVERIFY(testsupport::writeFile(path, before));
        QVERIFY(volume.fill());
    }
    Entry run = entry(70, 1000);
    // Longer than one page of the volume, so that a part of it may still fit.
    run.cpu = QString(10000, QLatin1Char('c'));

    QElapsedTimer clock;
    clock.start();
    QString reason;
    QVERIFY(!append(path, run, &reason));
    QCOMPARE(reason, error.contains("%1") ? error.arg(folder) : error);
    // Guards against waiting: opening a pipe can block for as long as nobody holds its other end.
    QVERIFY(clock.elapsed() < 5000);
    if (kind == "file")
        QCOMPARE(testsupport::readFile(folder), QByteArray("a file"));
    if (kind == "link" || kind == "folder link") {
        // Behind the linked folder there was no history file, so an empty result shows that no
        // line arrived there through the link.
        QCOMPARE(testsupport::readFile(kind == "link" ? elsewhere : elsewhere + "/history.jsonl"),
            kind == "link" ? QByteArray("another's file\n") : QByteArray());
        // Nor is it read as the user's history.
        QVector<Entry> entries;
        QVERIFY(!load(path, &entries, &reason));
    }
    if (kind == "full")
        QCOMPARE(testsupport::readFile(path), before);
}

// Four writers append 100 runs each while a reader loads the file. The frame rate carries the
// writer and the step: writer 2 at step 37 writes 100 * 3 + 37 = 337, and 337 / 100 = 3 leads back
// to it. More than 100 lines each would make the ranges overlap. The first run, of 1 FPS, gives 0
// and belongs to no writer.
void tst_runhistory::twoWritersAtOnceLoseNothing()
{
    const QString path = temp.filePath(QStringLiteral("busy/history.jsonl"));
    QVERIFY(testsupport::writeFile(path, line(1, 1000)));
    constexpr int writers = 4;
    constexpr int linesEach = 100;
    // The threads only count and set flags, and the test function judges them after the joins: a
    // failing QVERIFY in a lambda would leave just the lambda.
    std::atomic<int> failures { 0 };
    std::atomic<bool> readerFailed { false };
    std::atomic<bool> writing { true };

    // Each writer opens the file for itself, as a second benchmark would.
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        // The writer's number is copied because the loop changes it while the threads run. The
        // rest is held by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, writer] {
            for (int i = 0; i < linesEach; ++i) {
                Entry run = entry(100 * (writer + 1) + i, 1000);
                // Long lines, written by many write calls if anything split them.
                run.cpu = QString(4000, QLatin1Char('a' + writer));
                QString error;
                if (!append(path, run, &error))
                    ++failures;
            }
        });
    }
    // A reader meanwhile, as --history during a write: it meets whole lines only.
    std::thread reader([&] {
        while (writing) {
            QVector<Entry> entries;
            QString error;
            if (!load(path, &entries, &error))
                readerFailed = true;
            for (const Entry &read : entries) {
                // Leaves out the first run, whose processor name is the ordinary one. Two lines
                // mixed into one that could still be read would show by a name of another length.
                if (read.averageFPS > 1 && read.cpu.size() != 4000)
                    readerFailed = true;
            }
        }
    });
    for (std::thread &thread : threads)
        thread.join();
    // Set only after the writers are joined, so the reader works beside them to the end. Without
    // it the reader's loop would go on and its join() would not return.
    writing = false;
    reader.join();

    QCOMPARE(failures.load(), 0);
    QVERIFY(!readerFailed);
    const QByteArray text = testsupport::readFile(path);
    const QVector<Entry> entries = readEntries(text, true);
    QCOMPARE(entries.size(), 1 + writers * linesEach);
    // As many line feeds as entries, 401 of each: no line was damaged and no blank one came in
    // between.
    QCOMPARE(text.count('\n'), entries.size());
    QCOMPARE(entries.first().averageFPS, 1.0);
    // Each writer's lines in its own order.
    for (int writer = 0; writer < writers; ++writer) {
        QVector<double> own;
        for (const Entry &read : entries) {
            if (int(read.averageFPS) / 100 == writer + 1)
                own.append(read.averageFPS - 100 * (writer + 1));
        }
        QCOMPARE(own.size(), linesEach);
        QVERIFY(std::is_sorted(own.begin(), own.end()));
    }
}

// Holds the lock through a descriptor of its own. A flock() lock belongs to the opened file and
// not to the process, so append() in this process is kept out just as another program would be.
void tst_runhistory::waitsForTheLockOfAnotherWriter()
{
    const QString path = temp.filePath(QStringLiteral("locked/history.jsonl"));
    QVERIFY(testsupport::writeFile(path, line(1, 1000)));
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX), 0);

    std::atomic<bool> appended { false };
    std::thread writer([&] {
        QString error;
        appended = append(path, entry(2, 1000), &error);
    });
    // The other writer is still at work: nothing may be added meanwhile. No event tells that the
    // writer waits (it tries the lock again every 10 ms); in 300 ms of its tries, a writer that
    // passed the lock by would have written.
    QTest::qWait(300);
    // Only stored here and compared after the join: a failing QCOMPARE returns at once, and
    // destroying a std::thread that is not joined ends the program. Closing the descriptor
    // releases the lock, which lets the writer finish.
    const QByteArray whileLocked = testsupport::readFile(path);
    ::close(other);
    writer.join();

    QCOMPARE(whileLocked, line(1, 1000));
    QVERIFY(appended);
    QCOMPARE(testsupport::readFile(path), line(1, 1000) + line(2, 1000));
}

// Seven entries, of which the last six become rows. A change is the difference of the total times
// in percent of the earlier one, taken against the nearest earlier run with the same quality and
// parts.
void tst_runhistory::changeAgainstThePreviousComparableRun()
{
    Entry otherMachine = entry(50, 2000, "lumen", 2);
    otherMachine.gpu = QStringLiteral("AMD Radeon RX 7900 XTX 24 GB");
    Entry newDriver = entry(60, 900, "lumen", 4);
    newDriver.gpuDriverVersion = QStringLiteral("560.10");
    newDriver.osVersion = QStringLiteral("Debian GNU/Linux 13 (trixie)");
    const QVector<Entry> entries { entry(60, 1000, "lumen", 0), entry(30, 4000, "VexaGI", 1),
        otherMachine, entry(30, 5000, "VexaGI", 3), newDriver, entry(60, 0, "lumen", 5),
        entry(60, 1000, "lumen", 6) };

    const QVector<Row> rows = lastRows(entries, 6);

    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0).entry.renderQuality, QString("VexaGI"));
    QVERIFY(!rows.at(0).hasChange); // the first VexaGI run
    QVERIFY(!rows.at(1).hasChange); // the first run on the other card
    QVERIFY(rows.at(2).hasChange);
    // 5000 ms against 4000 ms is 25 % more. The run on the other card in between is passed over.
    QCOMPARE(rows.at(2).changePercent, 25.0); // VexaGI, 4000 ms before
    // Another driver and system on the same parts: that is the comparison a user asks for.
    QVERIFY(rows.at(3).hasChange);
    // 900 ms against the 1000 ms of the very first entry. That entry is not among the six rows, so
    // the comparison has to be sought in the whole list and not only in what is shown.
    QCOMPARE(rows.at(3).changePercent, -10.0);
    QVERIFY(rows.at(4).hasChange);
    QCOMPARE(rows.at(4).changePercent, -100.0);
    // Against a run of no time there is nothing to say in percent.
    QVERIFY(!rows.at(5).hasChange);

    // Asking for more rows than there are entries gives them all, without filling up.
    QCOMPARE(lastRows(entries, 100).size(), entries.size());
    QVERIFY(lastRows({}, shownRuns).isEmpty());
}

// The changes follow from the totals: 66000 ms against 60000 ms is +10.0 %, and 60000 ms against
// 66000 ms is -9.1 %. The last run is compared although its renderer version differs and the run
// before it was disturbed.
void tst_runhistory::table()
{
    Entry disturbed = entry(59.5, 66000, "lumen", 1);
    disturbed.disturbed = true;
    Entry strange = entry(61, 60000, "lumen", 2);
    // The line feed and the tab are shown as question marks, which keeps the run on one row, and
    // the name is cut to 24 characters, the ellipsis included.
    strange.rendererVersion = QStringLiteral("2.9\n\tbeta with a very long name indeed");
    const QVector<Row> rows
        = lastRows({ entry(60.123, 60000, "lumen", 0), disturbed, strange }, 20);

    const QString text = tableText(rows, "/home/u/.local/share/VexaBenchmark/history.jsonl");

    QCOMPARE(text,
        QString("Date              Renderer                  Quality  FPS    Total time  Change\n"
                "2026-12-21 12:00  2.9.1.0204                lumen    60.12  01:00\n"
                "2026-12-21 12:01  2.9.1.0204                lumen    59.50  01:06       +10.0 "
                "%  *\n"
                "2026-12-21 12:02  2.9??beta with a very l\u2026  lumen    61.00  01:00       "
                "-9.1 %\n"
                "Change: the total time against the previous run of the same quality on the same "
                "machine; below 0 is faster.\n"
                "*: something else took the machine's time during the render.\n"));
}

void tst_runhistory::emptyHistory()
{
    const QString text = tableText({}, "/home/u/.local/share/VexaBenchmark/history.jsonl");
    QCOMPARE(text,
        QString("The history is empty: no run has been added to "
                "/home/u/.local/share/VexaBenchmark/history.jsonl yet.\n"));
    QCOMPARE(QJsonDocument::fromJson(jsonText({})).array(), QJsonArray());
}

void tst_runhistory::jsonArray()
{
    const QVector<Row> rows
        = lastRows({ entry(60, 1000, "lumen", 0), entry(61, 1100, "lumen", 1) }, 20);

    const QJsonArray array = QJsonDocument::fromJson(jsonText(rows)).array();

    QCOMPARE(array.size(), 2);
    // isNull() is false for a key that is absent, so the key has to be there and hold null when a
    // run has no comparison.
    QVERIFY(array.at(0).toObject().value("changePercent").isNull());
    // 1100 ms against 1000 ms is 10 % more.
    QCOMPARE(array.at(1).toObject().value("changePercent").toDouble(), 10.0);
    QCOMPARE(array.at(1).toObject().value("averageFPS").toDouble(), 61.0);
    QCOMPARE(array.at(1).toObject().value("totalTime").toInt(), 1100);
    QCOMPARE(array.at(1).toObject().value("machine").toObject().value("cpu").toString(),
        QString("AMD Ryzen 9 7950X 16-Core Processor"));
}

// qWait() needs an application object but no display, which is what this main function provides.
// The moc file is included below because the Q_OBJECT class stands in a .cpp file.
QTEST_GUILESS_MAIN(tst_runhistory)
#include "tst_runhistory.moc"
