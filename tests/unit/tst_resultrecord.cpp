/*
 * Covers the way from the renderer's report to the saved result: parsing the report, reading the
 * quality setting, building the record in its three forms, naming the result file, printing the
 * console report and writing the file. The tests of records and console text start from one sample
 * machine, so their expected texts differ only in the values and the form. The file tests work in
 * fresh temporary folders and also check what must stay untouched when a write fails or a name is
 * taken. Each _data function supplies the rows for the test of the same name.
 */
#include "run/resultrecord.h"

#include "base/textcut.h"
#include "samplerecord.h"
#include "testsupport.h"

#include <QtTest>

#include <limits>

using namespace resultrecord;

// Lets RecordForm be the type of a test column. It has to stand outside any namespace and before
// the first addColumn that uses the type.
Q_DECLARE_METATYPE(resultrecord::RecordForm)

namespace {

// 2147483647 where int has 32 bits, the value at which times too large for an int are held.
constexpr int longest = std::numeric_limits<int>::max();

// The machine of the examples: every record and console report below describes it.
RunRecord machine(double fps, int picTime, int videoTime)
{
    return testsupport::sampleRecord(fps, picTime, videoTime);
}

// Wraps the items in a report. The head must be empty or end with a comma because "items" follows
// directly: report("") gives {"cid":"c0ffee","fps":60,"items":[]}.
QByteArray report(
    const QByteArray &items, const QByteArray &head = "\"cid\":\"c0ffee\",\"fps\":60,")
{
    return "{" + head + "\"items\":[" + items + "]}";
}

} // namespace

class tst_resultrecord : public QObject
{
    Q_OBJECT

private slots:
    void readsTheReport_data();
    void readsTheReport();
    void writesTheRecord_data();
    void writesTheRecord();
    void readsTheQuality_data();
    void readsTheQuality();
    void namesTheHeadlessFile_data();
    void namesTheHeadlessFile();
    void printsTheConsoleReport_data();
    void printsTheConsoleReport();
    void writesTheFileOrSaysItCouldNot_data();
    void writesTheFileOrSaysItCouldNot();
    void newResultFileNeverReplacesOne_data();
    void newResultFileNeverReplacesOne();
};

void tst_resultrecord::readsTheReport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("hasItems");
    QTest::addColumn<int>("picTime");
    QTest::addColumn<int>("videoTime");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QString>("cid");

    // The time has a fraction, so the rows with this image also show that it is cut and not
    // rounded: 61234.9 becomes 61234.
    const QByteArray image = "{\"name\":\"BenchmarkScene.png\",\"time\":61234.9}";
    const QByteArray video = "{\"name\":\"BenchmarkScene.mp4\",\"time\":100000}";
    QTest::newRow("the renderer's report")
        << testsupport::readFile(VEXA_FIXTURES_DIR "/results/report.txt") << true << 61234 << 100000
        << 60.0 << "c0ffee";
    QTest::newRow("video before image")
        << report(video + "," + image) << true << 61234 << 100000 << 60.0 << "c0ffee";
    // hasItems tells that the array is there, not that it holds anything.
    QTest::newRow("empty items") << report("") << true << 0 << 0 << 60.0 << "c0ffee";
    const QByteArray again
        = "{\"name\":\"again.png\",\"time\":5},{\"name\":\"again.mp4\",\"time\":7}";
    QTest::newRow("last item of a kind wins")
        << report(image + "," + video + "," + again) << true << 5 << 7 << 60.0 << "c0ffee";
    const QByteArray both
        = "{\"name\":\"clip.mp4.png\",\"time\":42},{\"name\":\"still.png.mp4\",\"time\":43}";
    // The image ending is looked for first. "clip.mp4.png" sets the image time to 42, then
    // "still.png.mp4" also counts as an image and replaces it with 43, so the video time stays 0.
    QTest::newRow("a name with both endings is the image")
        << report(both) << true << 43 << 0 << 60.0 << "c0ffee";
    QTest::newRow("endings anywhere in the name")
        << report("{\"name\":\"a.png.bak\",\"time\":1},{\"name\":\"x.mp4~\",\"time\":2}") << true
        << 1 << 2 << 60.0 << "c0ffee";
    QTest::newRow("endings in other letter case are not outputs")
        << report("{\"name\":\"A.PNG\",\"time\":1},{\"name\":\"B.Mp4\",\"time\":2}") << true << 0
        << 0 << 60.0 << "c0ffee";
    // Entries that are no objects and names that are no strings are passed over. A time that is
    // text or absent counts as 0 and does not spoil the report.
    QTest::newRow("items of the wrong types")
        << report("1,\"x.png\",null,[],{\"name\":5,\"time\":9},{\"name\":\"a.mp4\",\"time\":\"9\"},"
                  "{\"name\":\"b.png\"}")
        << true << 0 << 0 << 60.0 << "c0ffee";
    // Times below zero become 0, so no later sum or format meets a negative one.
    QTest::newRow("times below zero")
        << report("{\"name\":\"a.png\",\"time\":-61234.9},{\"name\":\"a.mp4\",\"time\":-0.9}")
        << true << 0 << 0 << 60.0 << "c0ffee";
    QTest::newRow("fractions cut toward zero")
        << report("{\"name\":\"a.png\",\"time\":0.999},{\"name\":\"a.mp4\",\"time\":1999.999}")
        << true << 0 << 1999 << 60.0 << "c0ffee";
    // The first time is 1000 times 2^32 plus 123, so keeping its low 32 bits would give a
    // believable 123. Holding at the maximum avoids that, also for 1e300, which no integer type
    // can take.
    QTest::newRow("times beyond 32 bits hold at the longest")
        << report("{\"name\":\"a.png\",\"time\":4294967296123},{\"name\":\"a.mp4\",\"time\":1e300}")
        << true << longest << longest << 60.0 << "c0ffee";
    // The boundary itself passes unchanged, and 2147483646.9 just below it is cut down and not
    // rounded up to it.
    QTest::newRow("the longest 32-bit time") << report(
        "{\"name\":\"a.png\",\"time\":2147483647},{\"name\":\"a.mp4\",\"time\":2147483646.9}")
                                             << true << longest << longest - 1 << 60.0 << "c0ffee";
    // Without a head value of the right type the result is 0 or an empty text, while the items are
    // still read.
    QTest::newRow("fps and cid of the wrong types")
        << report(image, "\"cid\":17,\"fps\":\"60\",") << true << 61234 << 0 << 0.0 << "";
    QTest::newRow("fps below zero")
        << report(image, "\"fps\":-60,") << true << 61234 << 0 << 0.0 << "";
    QTest::newRow("large fps kept exactly")
        << report("", "\"fps\":123456789012,") << true << 0 << 0 << 123456789012.0 << "";
    // The length is passed because a QByteArray made from a literal alone would end at its first
    // NUL. The text is cut there, and the object before it is whole.
    QTest::newRow("a NUL ends the text")
        << report(image) + QByteArray("\0{garbage", 9) << true << 61234 << 0 << 60.0 << "c0ffee";

    // No results at all: the run ends as a failed render.
    QTest::newRow("empty file") << QByteArray() << false << 0 << 0 << 0.0 << "";
    QTest::newRow("not JSON") << QByteArray("Render finished\r\n") << false << 0 << 0 << 0.0 << "";
    // The same cut falls inside the object here, and what remains is no valid JSON.
    QTest::newRow("a NUL inside the object") << QByteArray("{\"cid\":\"c0ffee\",\"items\":[") + '\0'
            + "]}" << false << 0 << 0 << 0.0 << "";
    QTest::newRow("a JSON array") << QByteArray("[" + image + "]") << false << 0 << 0 << 0.0 << "";
    // hasItems alone marks the failure. The cid and fps are filled in all the same.
    QTest::newRow("no items, cid and fps still read")
        << QByteArray("{\"cid\":\"c0ffee\",\"fps\":59.94}") << false << 0 << 0 << 59.94 << "c0ffee";
    QTest::newRow("items not an array") << QByteArray("{\"items\":{\"name\":\"a.png\",\"time\":5}}")
                                        << false << 0 << 0 << 0.0 << "";
    // 1e400 is beyond the range of a double, and one such number makes the whole document invalid,
    // so even the cid and fps before it are lost.
    QTest::newRow("a number too large for JSON")
        << report("{\"name\":\"a.png\",\"time\":1e400}") << false << 0 << 0 << 0.0 << "";
}

void tst_resultrecord::readsTheReport()
{
    QFETCH(QByteArray, file);
    // The file goes through utf8UpToNul before it is parsed, so the rows with a NUL test the two
    // functions together.
    const RenderReport read = parseReport(textcut::utf8UpToNul(file));
    QTEST(read.hasItems, "hasItems");
    QTEST(read.picTime, "picTime");
    QTEST(read.videoTime, "videoTime");
    QTEST(read.fps, "fps");
    QTEST(read.cid, "cid");
}

void tst_resultrecord::writesTheRecord_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<RecordForm>("form");
    QTest::addColumn<QByteArray>("text");

    // The lines common to all three forms. Keys are written in alphabetical order, so averageFPS
    // and cid come before this block and picTime and the rest come after it.
    const QByteArray machineLines = "    \"cpu\": \"AMD Ryzen 9 7950X 16-Core Processor\",\n"
                                    "    \"gpu\": \"NVIDIA GeForce RTX 4090 24 GB\",\n"
                                    "    \"gpuDriverBrand\": \"NVIDIA\",\n"
                                    "    \"gpuDriverVersion\": \"551.86\",\n"
                                    "    \"installerVersion\": \"2.9.1.0204\",\n"
                                    "    \"memory\": \"64 GB\",\n"
                                    "    \"osVersion\": \"Windows 11 Pro 23H2\",\n";
    // The only form with the cid. Its times are milliseconds, written as strings and not as
    // numbers.
    QTest::newRow("windowed: milliseconds and the case")
        << 60.0 << RecordForm::Submission
        << "{\n    \"averageFPS\": 60,\n    \"cid\": \"c0ffee\",\n" + machineLines
            + "    \"picTime\": \"61234\",\n    \"renderQuality\": \"lumen\",\n"
              "    \"screen\": \"2560*1440\",\n    \"videoTime\": \"100000\"\n}\n";
    // 61234 ms are 61 whole seconds, hence 01:01, and 100000 ms give 01:40. The total of 161234 ms
    // is shown as 02:41.
    QTest::newRow("headless with a file: formatted times and their total")
        << 60.0 << RecordForm::HeadlessFile
        << "{\n    \"averageFPS\": 60,\n" + machineLines
            + "    \"picTime\": \"01:01\",\n    \"renderQuality\": \"lumen\",\n"
              "    \"screen\": \"2560*1440\",\n    \"totalTime\": \"02:41\",\n"
              "    \"videoTime\": \"01:40\"\n}\n";
    QTest::newRow("headless without a file: no times")
        << 59.94 << RecordForm::HeadlessBare
        << "{\n    \"averageFPS\": 59.94,\n" + machineLines
            + "    \"renderQuality\": \"lumen\",\n    \"screen\": \"2560*1440\"\n}\n";
    // All twelve digits have to appear, with no exponent and no rounding.
    QTest::newRow("large frame rate written exactly")
        << 123456789012.0 << RecordForm::HeadlessBare
        << "{\n    \"averageFPS\": 123456789012,\n" + machineLines
            + "    \"renderQuality\": \"lumen\",\n    \"screen\": \"2560*1440\"\n}\n";
}

void tst_resultrecord::writesTheRecord()
{
    QFETCH(double, fps);
    QFETCH(RecordForm, form);
    QTEST(recordText(buildRecord(machine(fps, 61234, 100000), form)), "text");
}

void tst_resultrecord::readsTheQuality_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no file at all
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("name");

    // Of the bits 0x100 and 0x200, 511 has only the first and is named "lumen", while 672 and 4608
    // have only the second and are named "VexaGI". 768 has both and gets "-".
    QTest::newRow("0x1FF") << QByteArray("[Render]\nQuality=511\n") << 511 << "lumen";
    QTest::newRow("0x2A0") << QByteArray("[Render]\r\nQuality=672\r\n") << 672 << "VexaGI";
    QTest::newRow("0x300") << QByteArray("[Render]\nQuality=768\n") << 768 << "-";
    // The Quality under [Window] comes first in the file but must not be taken.
    QTest::newRow("among other settings")
        << QByteArray("[Window]\nQuality=256\n[Render]\nQuality=4608\nFps=60\n") << 4608
        << "VexaGI";
    QTest::newRow("no Quality key") << QByteArray("[Render]\nFps=60\n") << 0 << "-";
    QTest::newRow("Quality outside Render") << QByteArray("Quality=511\n") << 0 << "-";
    QTest::newRow("not a number") << QByteArray("[Render]\nQuality=high\n") << 0 << "-";
    // Only decimal text is read as a number, so this does not become 511.
    QTest::newRow("hexadecimal text") << QByteArray("[Render]\nQuality=0x1FF\n") << 0 << "-";
    // QSettings splits a value at its commas into a list, and a list counts as no number here.
    QTest::newRow("a list") << QByteArray("[Render]\nQuality=256, 512\n") << 0 << "-";
    // This is 2^32 plus 256, which would wrap to 256 if it were narrowed without a range check.
    QTest::newRow("beyond 32 bits") << QByteArray("[Render]\nQuality=4294967552\n") << 0 << "-";
    // Unlike the unreadable values above, this is a number that fits, so it is returned as it is,
    // and only its name is "-".
    QTest::newRow("below zero") << QByteArray("[Render]\nQuality=-256\n") << -256 << "-";
    QTest::newRow("binary junk") << testsupport::readFile(VEXA_FIXTURES_DIR "/results/usr-junk.ini")
                                 << 0 << "-";
    // An empty array that is not null, so the file is created with no content. The next row passes
    // a null array and no file is made. Both must read as 0.
    QTest::newRow("empty file") << QByteArray("") << 0 << "-";
    QTest::newRow("no file") << QByteArray() << 0 << "-";
    // QSettings would rebuild these from a binary stream: the int 512, and a list that claims
    // more elements than memory holds, which ends the program.
    QTest::newRow("a typed value")
        << QByteArray("[Render]\nQuality=@Variant(\\0\\0\\0\\x2\\0\\0\\x2\\0)\n") << 0 << "-";
    // The doubled backslashes put the escapes themselves into the file, where the ini reader finds
    // them. The two \x bytes stand in the file as they are.
    QTest::newRow("a list of a huge count")
        << QByteArray("[Render]\nQuality=@Variant(\\0\\0\\0\\tn\\0\xd0\xa3\\0\\x4)\n") << 0 << "-";
}

void tst_resultrecord::readsTheQuality()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usr/usr.ini"));
    // Tells null from empty: isEmpty would be true for both and would leave the row with an empty
    // file without one.
    if (!ini.isNull())
        QVERIFY(testsupport::writeFile(path, ini));
    const int quality = readQualitySetting(path);
    QTEST(quality, "quality");
    QTEST(renderQualityName(quality), "name");
}

void tst_resultrecord::namesTheHeadlessFile_data()
{
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QString>("path");

    QTest::newRow("folder without a trailing slash")
        << "D:/out"
        << "D:/out/VexaBenchmark_Result_20240131-235959-123.txt";
    // The slash is not doubled, so both spellings of the folder lead to the same path.
    QTest::newRow("folder with a trailing slash")
        << "D:/out/"
        << "D:/out/VexaBenchmark_Result_20240131-235959-123.txt";
    // A lone dot is replaced by the renderer's folder passed as the second argument. In the next
    // row "./" is kept as given and so means the current folder.
    QTest::newRow("the renderer's folder")
        << "."
        << "C:/Program Files/Vexa Render/VexaBenchmark_Result_20240131-235959-123.txt";
    QTest::newRow("only a lone dot stands for it")
        << "./"
        << "./VexaBenchmark_Result_20240131-235959-123.txt";
}

void tst_resultrecord::namesTheHeadlessFile()
{
    QFETCH(QString, outputPath);
    // A fixed time down to the millisecond, so the expected name can be written out: 23:59:59.123
    // becomes "235959-123".
    const QDateTime end(QDate(2024, 1, 31), QTime(23, 59, 59, 123));
    // The two parts are joined with nothing between them, so the folder has to come back with its
    // trailing slash.
    QTEST(headlessResultFolder(outputPath, QStringLiteral("C:/Program Files/Vexa Render"))
            + headlessResultFileName(end),
        "path");
}

void tst_resultrecord::printsTheConsoleReport_data()
{
    QTest::addColumn<QString>("savedTo");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("ending");

    const QString path = QStringLiteral("/out/VexaBenchmark_Result_20240131-235959-123.txt");
    // The expected endings start at the installerVersion line, as the text before it is the same
    // in all rows and stands in the test.
    QTest::newRow("saved") << path << true
                           << QByteArray("installerVersion: 2.9.1.0204\n\n"
                                         "\nThe results above have been saved to /out/"
                                         "VexaBenchmark_Result_20240131-235959-123.txt\n");
    QTest::newRow("could not be saved")
        << path << false
        << QByteArray("installerVersion: 2.9.1.0204\n\n"
                      "\nThe results above could not be saved to /out/"
                      "VexaBenchmark_Result_20240131-235959-123.txt: No space left on device\n");
    // An empty path means that no file was asked for. The report then says nothing about saving,
    // although saved is false here as well.
    QTest::newRow("no file") << QString() << false
                             << QByteArray("installerVersion: 2.9.1.0204\n\n");
}

void tst_resultrecord::printsTheConsoleReport()
{
    QFETCH(QString, savedTo);
    QFETCH(bool, saved);
    QFETCH(QByteArray, ending);
    // The reason, as the system gave it, goes with a file that could not be saved only.
    const QByteArray text = consoleReport(machine(60.0, 61234, 100000), savedTo, saved,
        saved || savedTo.isEmpty() ? QString() : QStringLiteral("No space left on device"));
    // The whole text is compared, so the order of the lines counts. Unlike the JSON record, it
    // shows the frame rate with six decimals and the memory without its unit.
    QCOMPARE(text,
        "Vexa Benchmark Test Results:\n"
        "averageFPS: 60.000000\n"
        "picTime: 01:01\n"
        "videoTime: 01:40\n"
        "totalTime: 02:41\n"
        "gpu: NVIDIA GeForce RTX 4090 24 GB\n"
        "gpuDriverVersion: 551.86\n"
        "gpuDriverBrand: NVIDIA\n"
        "cpu: AMD Ryzen 9 7950X 16-Core Processor\n"
        "memory: 64\n"
        "osVersion: Windows 11 Pro 23H2\n"
        "screen: 2560*1440\n"
            + ending);
}

void tst_resultrecord::writesTheFileOrSaysItCouldNot_data()
{
    QTest::addColumn<QString>("relativePath"); // below a fresh folder
    QTest::addColumn<bool>("written");

    QTest::newRow("new file") << "VexaBenchmark_Result.txt" << true;
    // The old file has 4096 bytes, more than the record. If it were overwritten without being cut
    // first, its tail would remain behind the new text.
    QTest::newRow("longer old file replaced") << "old.txt" << true;
    // The folder is not created on the way: a path into a missing folder is a failure.
    QTest::newRow("missing folder") << "missing/VexaBenchmark_Result.txt" << false;
    QTest::newRow("a file where the folder should be")
        << "old.txt/VexaBenchmark_Result.txt" << false;
    QTest::newRow("a folder where the file should be") << "taken" << false;
}

void tst_resultrecord::writesTheFileOrSaysItCouldNot()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, written);
    QTemporaryDir dir;
    // The old file and the folder are made for every row, so the rows can refer to them by name
    // alone.
    QVERIFY(testsupport::writeFile(dir.filePath(QStringLiteral("old.txt")), QByteArray(4096, 'o')));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    // Taken after the setup and before the write, so a temporary file left over from a failed
    // write would show up as an extra name.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QByteArray record
        = recordText(buildRecord(machine(60.0, 1, 2), RecordForm::HeadlessFile));
    const QString path = dir.filePath(relativePath);
    QCOMPARE(writeResultFile(path, record), written);
    if (written)
        QCOMPARE(testsupport::readFile(path), record);
    else // nothing half-written left behind
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void tst_resultrecord::newResultFileNeverReplacesOne_data()
{
    QTest::addColumn<QStringList>("present"); // names already in the folder; "dir:" a folder
    QTest::addColumn<QString>("written"); // the name written, empty when none could be

    const QString name = QStringLiteral("VexaBenchmark_Result_20240131-235959-123.txt");
    QTest::newRow("a free name") << QStringList() << name;
    // The number goes before the ending and starts at 2, since the first file carries none.
    QTest::newRow("the name of an earlier result, as after a clock stepped back")
        << QStringList { name } << "VexaBenchmark_Result_20240131-235959-123-2.txt";
    QTest::newRow("three renders in one millisecond")
        << QStringList { name, "VexaBenchmark_Result_20240131-235959-123-2.txt" }
        << "VexaBenchmark_Result_20240131-235959-123-3.txt";
    // Anything with that name makes it taken, not just a file.
    QTest::newRow("a folder of that name")
        << QStringList { "dir:" + name } << "VexaBenchmark_Result_20240131-235959-123-2.txt";
    // QFile::exists follows links and gives false for this one, so such a check would call the
    // name free, and a plain open for writing would then create the link's target.
    QTest::newRow("a link of that name to nowhere")
        << QStringList { "link:" + name } << "VexaBenchmark_Result_20240131-235959-123-2.txt";
    // No number can help when the folder is missing, so the search for a free name has to give up
    // and report failure.
    QTest::newRow("a missing folder") << QStringList { "gone" } << QString();
}

void tst_resultrecord::newResultFileNeverReplacesOne()
{
    QFETCH(QStringList, present);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QString folder = dir.path();
    // Names and contents of the earlier results, kept so that they can be compared after the
    // write. Folders and links are not entered.
    QMap<QString, QByteArray> earlier;
    for (const QString &entry : present) {
        // Only points the target at a subfolder that is never created.
        if (entry == QLatin1String("gone")) {
            folder = dir.filePath(entry);
        } else if (entry.startsWith(QLatin1String("dir:"))) {
            QVERIFY(QDir(dir.path()).mkdir(entry.mid(4)));
        } else if (entry.startsWith(QLatin1String("link:"))) {
            QVERIFY(
                QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(entry.mid(5))));
        } else {
            // The content includes the file's own name, so two earlier results that changed places
            // would be noticed too.
            earlier.insert(entry, "earlier result " + entry.toUtf8());
            QVERIFY(testsupport::writeFile(dir.filePath(entry), earlier.value(entry)));
        }
    }
    const QByteArray record
        = recordText(buildRecord(machine(60.0, 1, 2), RecordForm::HeadlessFile));
    // Passed by pointer below and changed to the name really used, so the caller can report where
    // the result went.
    QString path = folder + QStringLiteral("/VexaBenchmark_Result_20240131-235959-123.txt");
    // The return value must agree with the row: true exactly when a name is expected.
    QCOMPARE(writeNewResultFile(&path, record), !written.isEmpty());
    if (!written.isEmpty()) {
        QCOMPARE(path, dir.filePath(written));
        QCOMPARE(testsupport::readFile(path), record);
    }
    // Earlier results stay as they were, and no link is followed.
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
        QCOMPARE(testsupport::readFile(dir.filePath(it.key())), it.value());
    // Checked in every row. With the link present, the file would exist if the write had gone
    // through it.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nowhere"))));
}

// Records and files need no widgets, so this runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(tst_resultrecord)
#include "tst_resultrecord.moc"
