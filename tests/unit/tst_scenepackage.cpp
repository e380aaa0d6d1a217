/*
 * Checks the scene package rules: where an archive may be unpacked, which fallback folders a
 * volume offers, what a render queue document holds, and whether an archive is intact. The folder
 * rules run on made-up volume lists, so their results don't depend on the machine's disks. The
 * archive tests read the real files under the source folder instead: one ties them to the
 * constants compiled into the program, the other damages a copy in memory and expects the check to
 * name the first thing wrong. Tests share no state and may run in any order.
 */
#include "run/scenepackage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

namespace {

// "C:/=10240" is a volume with 10240 MiB available; "C:/=b576716799" gives bytes.
QList<scenepackage::Volume> volumesOf(const QStringList &descriptions)
{
    QList<scenepackage::Volume> volumes;
    for (const QString &volume : descriptions) {
        // Split at the last equals sign, so a root that itself contains one would stay whole.
        const int equals = volume.lastIndexOf(QLatin1Char('='));
        const QString amount = volume.mid(equals + 1);
        // Plain amounts are MiB: "10240" becomes 10240 * 1048576 = 10737418240 bytes. The "b" form
        // is needed for cases one byte off the limit and for -1, which whole MiB can't express.
        const qint64 bytes = amount.startsWith(QLatin1Char('b')) ? amount.mid(1).toLongLong()
                                                                 : amount.toLongLong() * 1048576;
        volumes.append({ volume.left(equals), bytes });
    }
    return volumes;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", so the two must
// be renamed together. QFETCH looks columns up by name and type at run time; a mismatch shows only
// when the test runs.
class tst_scenepackage : public QObject
{
    Q_OBJECT

private slots:
    void unzipDirChoice_data();
    void unzipDirChoice();
    void unzipDirAskedOfTheFolder_data();
    void unzipDirAskedOfTheFolder();
    void fallbackFolders_data();
    void fallbackFolders();
    void headDigest_data();
    void headDigest();
    void renderQueue_data();
    void renderQueue();
    void committedArchives_data();
    void committedArchives();
    void archiveCheck_data();
    void archiveCheck();
};

// Rows cover three questions: which volumes have enough room, in what order they are offered, and
// which volume the temporary folder belongs to. An empty temporaryFolder means that folder must
// not be used.
void tst_scenepackage::unzipDirChoice_data()
{
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<QString>("tempPath");
    // Where this is empty, the volume has to be found from tempPath alone.
    QTest::addColumn<QString>("tempRoot");
    QTest::addColumn<QString>("temporaryFolder");
    QTest::addColumn<QStringList>("roots");

    const QString temp = QStringLiteral("C:/Users/u/AppData/Local/Temp");
    // The temporary folder comes back with a slash added, and the roots in the reverse of the
    // order given. C:/ stays among the roots even though the temporary folder on it was chosen
    // too.
    QTest::newRow("all qualify, temporary folder on C:") << QStringList { "C:/=10240", "D:/=10240",
        "E:/=10240" } << temp << "C:/" << temp + "/" << QStringList { "E:/", "D:/", "C:/" };
    QTest::newRow("C: short, the highest letter comes first")
        << QStringList { "C:/=100", "D:/=10240", "E:/=10240" } << temp << "C:/"
        << "" << QStringList { "E:/", "D:/" };
    // One MiB short rules out both the temporary folder and the root of C:, leaving only D:.
    QTest::newRow("549 MiB on the temporary volume, 10 GB on D:")
        << QStringList { "C:/=549", "D:/=10240" } << temp << "C:/"
        << "" << QStringList { "D:/" };
    // 550 MiB is 550 * 1048576 = 576716800 bytes, so this row is one byte below the limit and the
    // next one exactly on it. The comparison must be made in bytes: rounding to whole MiB would
    // blur the two.
    QTest::newRow("549.99 MiB is short") << QStringList { "C:/=b576716799" } << temp << "C:/"
                                         << "" << QStringList {};
    QTest::newRow("exactly 550 MiB is enough")
        << QStringList { "C:/=b576716800" } << temp << "C:/" << temp + "/" << QStringList { "C:/" };
    // A negative amount stands for unknown and must count as too little, not wrap into a huge
    // unsigned number.
    QTest::newRow("free space unknown") << QStringList { "C:/=b-1" } << temp << "C:/"
                                        << "" << QStringList {};
    QTest::newRow("no volume qualifies") << QStringList { "C:/=1", "D:/=549" } << temp << "C:/"
                                         << "" << QStringList {};
    // Drive letters match whatever their case, but each path is returned in the spelling it came
    // in: "c:/" for the folder, "C:/" for the root.
    QTest::newRow("lower-case drive letter in the temporary folder")
        << QStringList { "C:/=10240" } << "c:/Users/u/AppData/Local/Temp"
        << ""
        << "c:/Users/u/AppData/Local/Temp/" << QStringList { "C:/" };
    // The order must ignore case as well. By character code "c" comes after "D", so a plain
    // descending sort would wrongly put "c:/" first.
    QTest::newRow("lower-case drive letter in the reported root") << QStringList { "c:/=10240",
        "D:/=10240" } << temp << "C:/" << temp + "/" << QStringList { "D:/", "c:/" };
    // Both "/" and "/tmp" contain the folder, but its files would land on "/tmp", which has only
    // 100 MiB. The room on "/" therefore doesn't help the folder, though "/" itself is still
    // offered.
    QTest::newRow("the root volume holds every path, but not the temporary folder's own")
        << QStringList { "/=81920", "/tmp=100" } << "/tmp"
        << "/tmp"
        << "" << QStringList { "/" };
    QTest::newRow("temporary folder on its own volume with room")
        << QStringList { "/=100", "/tmp=4096" } << "/tmp"
        << "/tmp"
        << "/tmp/" << QStringList { "/tmp" };
    // Three volumes contain this path. Taking the first match would pick "/", and stopping at
    // "/home" would refuse the folder for its 100 MiB; the longest match has 4096 MiB and accepts
    // it.
    QTest::newRow("volume of the temporary folder found as the deepest that holds it")
        << QStringList { "/=81920", "/home=100", "/home/u/scratch=4096" } << "/home/u/scratch/tmp"
        << ""
        << "/home/u/scratch/tmp/" << QStringList { "/home/u/scratch", "/" };
    // "/mnt/data" is a prefix of "/mnt/database/tmp" as text but not as a path. Matching has to
    // end at a slash, so the folder belongs to "/" with its 100 MiB and is refused.
    QTest::newRow("a mount point name is no prefix of a longer one")
        << QStringList { "/=100", "/mnt/data=4096" } << "/mnt/database/tmp"
        << ""
        << "" << QStringList { "/mnt/data" };
    // Only drive letters ignore case. Here "/mnt/Data" and "/mnt/data" are different folders, so
    // the temporary folder falls to "/" and is refused.
    QTest::newRow("mount points keep their letter case")
        << QStringList { "/=100", "/mnt/Data=4096" } << "/mnt/data/tmp"
        << ""
        << "" << QStringList { "/mnt/Data" };
}

void tst_scenepackage::unzipDirChoice()
{
    QFETCH(QStringList, volumes);
    QFETCH(QString, tempPath);
    QFETCH(QString, tempRoot);
    QFETCH(QString, temporaryFolder);
    QFETCH(QStringList, roots);

    const scenepackage::UnzipChoice choice
        = scenepackage::chooseUnzipDir(volumesOf(volumes), tempPath, tempRoot);
    QCOMPARE(choice.temporaryFolder, temporaryFolder);
    // Lists compare element by element, so this checks the order of preference as well as the
    // members.
    QCOMPARE(choice.roots, roots);
}

void tst_scenepackage::unzipDirAskedOfTheFolder_data()
{
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<qint64>("tempAvailable"); // what the folder itself says
    QTest::addColumn<QString>("temporaryFolder");

    // Taken from the program's constant, so the boundary rows move with it.
    const qint64 enough = scenepackage::minimumFreeBytes;
    // 65 GiB. The cast makes the whole product 64-bit; as plain int, 65 * 1024 * 1048576 would
    // overflow.
    QTest::newRow("no volume holds it, as in a plain chroot")
        << QStringList {} << qint64(65) * 1024 * 1048576 << "/tmp/";
    // The volume's 81920 MiB would be plenty, but the folder's own figure is one byte short and
    // takes precedence.
    QTest::newRow("its own answer over its volume's")
        << QStringList { "/=81920" } << enough - 1 << "";
    QTest::newRow("exactly 550 MiB in the folder") << QStringList {} << enough << "/tmp/";
    // -1 means the folder gave no figure, which is not the same as no room: the decision goes back
    // to the volume that holds it.
    QTest::newRow("no answer: its volume's") << QStringList { "/=81920" } << qint64(-1) << "/tmp/";
}

// The space is asked of the temporary folder itself, where the system can tell.
void tst_scenepackage::unzipDirAskedOfTheFolder()
{
    QFETCH(QStringList, volumes);
    QFETCH(qint64, tempAvailable);
    QFETCH(QString, temporaryFolder);

    // With an empty root the volume is looked up from "/tmp" itself, which is how "/" comes to
    // hold it in the rows that list a volume.
    QCOMPARE(scenepackage::chooseUnzipDir(volumesOf(volumes), "/tmp", QString(), tempAvailable)
                 .temporaryFolder,
        temporaryFolder);
}

// Each root gives two folders, "Temp" before "tmp", both ending in a slash. The root may or may
// not end in a slash already: "/mnt/data" needs one added, while "D:/" and "/" must not end up
// with two.
void tst_scenepackage::fallbackFolders_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("drive") << "D:/" << QStringList { "D:/Temp/", "D:/tmp/" };
    QTest::newRow("mount point") << "/mnt/data"
                                 << QStringList { "/mnt/data/Temp/", "/mnt/data/tmp/" };
    QTest::newRow("root of the file system") << "/" << QStringList { "/Temp/", "/tmp/" };
}

void tst_scenepackage::fallbackFolders()
{
    QFETCH(QString, root);
    QFETCH(QStringList, folders);
    QCOMPARE(scenepackage::fallbackFolders(root), folders);
}

// Only the first 1024 bytes count. Inputs shorter than that, even empty ones, are digested as they
// are, without padding.
void tst_scenepackage::headDigest_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("digest");

    QTest::newRow("empty file") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("shorter than a block")
        << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("exactly one block")
        << QByteArray(1024, 'a') << "c9a34cfc85d982698c6ac89f76071abd";
    // 5120 bytes whose first 1024 equal the row above, hence the same digest.
    QTest::newRow("what follows the first block does not count")
        << QByteArray(1024, 'a') + QByteArray(4096, 'b') << "c9a34cfc85d982698c6ac89f76071abd";
}

void tst_scenepackage::headDigest()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, digest);
    QCOMPARE(scenepackage::headDigest(content), digest);
}

void tst_scenepackage::renderQueue_data()
{
    QTest::addColumn<QByteArray>("json");
    // Tells an empty queue (true, 0) from a document without a usable one (false, 0), which the
    // size alone could not.
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("size");

    QTest::newRow("two scenes to render")
        << QByteArray(R"({"unRendered":[{"a":1},{"b":2}]})") << true << 2;
    QTest::newRow("empty queue") << QByteArray(R"({"unRendered":[],"rendered":[1]})") << true << 0;
    // The key being present is not enough; its value must be an array. The next row has text that
    // merely looks like one.
    QTest::newRow("queue is an object") << QByteArray(R"({"unRendered":{}})") << false << 0;
    QTest::newRow("queue is text") << QByteArray(R"({"unRendered":"[]"})") << false << 0;
    QTest::newRow("no queue") << QByteArray(R"({"rendered":[]})") << false << 0;
    // The key is looked for at the top level only, not inside the elements of an array.
    QTest::newRow("top level is an array") << QByteArray(R"([{"unRendered":[]}])") << false << 0;
    QTest::newRow("not JSON") << QByteArray("unRendered: []") << false << 0;
    // A truncated document counts for nothing, even though one element could be read before the
    // break.
    QTest::newRow("cut short") << QByteArray(R"({"unRendered":[1,)") << false << 0;
    QTest::newRow("empty file") << QByteArray() << false << 0;
}

void tst_scenepackage::renderQueue()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, listed);
    QFETCH(int, size);

    const scenepackage::RenderQueue queue = scenepackage::readRenderQueue(json);
    QCOMPARE(queue.listed, listed);
    QCOMPARE(queue.size, size);
}

void tst_scenepackage::committedArchives_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("sha256");

    QTest::newRow("English scene") << "scene/en/BenchmarkScene.7z" << scenepackage::englishSceneSize
                                   << QString::fromLatin1(scenepackage::englishSceneDigest)
                                   << QString::fromLatin1(scenepackage::englishSceneSha256);
    QTest::newRow("Chinese scene") << "scene/cn/BenchmarkScene.7z" << scenepackage::chineseSceneSize
                                   << QString::fromLatin1(scenepackage::chineseSceneDigest)
                                   << QString::fromLatin1(scenepackage::chineseSceneSha256);
}

// Ties the shipped archives to the constants the program checks them against. Replacing an archive
// means updating its size, head digest and SHA-256 together, or this test fails.
void tst_scenepackage::committedArchives()
{
    QFETCH(QString, archive);
    QFETCH(qint64, size);
    QFETCH(QString, digest);
    QFETCH(QString, sha256);

    // VEXA_SOURCE_DIR is a string literal that the build must define; it is joined to the slash at
    // compile time.
    QFile file(QStringLiteral(VEXA_SOURCE_DIR "/") + archive);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QCOMPARE(file.size(), size);
    QCOMPARE(scenepackage::headDigest(file.read(scenepackage::headLength)), digest);
    // Reading the head moved the position. Without going back, readAll would start after the head
    // and the SHA-256 would cover only the rest.
    QVERIFY(file.seek(0));
    QCOMPARE(QString::fromLatin1(
                 QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()),
        sha256);
}

// The rows also fix the order of the checks: size, then head, then the whole content. Damage that
// breaks several of them must be reported as the earliest.
void tst_scenepackage::archiveCheck_data()
{
    QTest::addColumn<QString>("archive"); // committed, of the scene "en" or "cn"
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("value"); // "size", "head", "sha256": of the changed bytes

    QTest::newRow("English archive as shipped")
        << "en"
        << "" << int(scenepackage::ArchiveCheck::none) << "";
    QTest::newRow("Chinese archive as shipped")
        << "cn"
        << "" << int(scenepackage::ArchiveCheck::none) << "";
    QTest::newRow("one byte longer") << "en"
                                     << "+1" << int(scenepackage::ArchiveCheck::size) << "size";
    QTest::newRow("cut short") << "cn"
                               << "cut" << int(scenepackage::ArchiveCheck::size) << "size";
    // The head of an empty file differs as well, but the size is what gets reported.
    QTest::newRow("empty") << "en"
                           << "empty" << int(scenepackage::ArchiveCheck::size) << "size";
    // Offset 600 lies within the first 1024 bytes and the size is unchanged. The SHA-256 is wrong
    // too, yet the head is reported first.
    QTest::newRow("a byte of the first KiB changed")
        << "en"
        << "@600" << int(scenepackage::ArchiveCheck::head) << "head";
    QTest::newRow("a byte in the middle changed")
        << "en"
        << "@middle" << int(scenepackage::ArchiveCheck::whole) << "sha256";
    QTest::newRow("the last byte changed")
        << "cn"
        << "@last" << int(scenepackage::ArchiveCheck::whole) << "sha256";
}

void tst_scenepackage::archiveCheck()
{
    QFETCH(QString, archive);
    QFETCH(QString, change);
    QFETCH(int, fault);
    QFETCH(QString, value);

    QFile file(QStringLiteral(VEXA_SOURCE_DIR "/scene/%1/BenchmarkScene.7z").arg(archive));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // Keeps the changes meaningful: offset 600 exists, and the middle lies at 2048 or later, well
    // past the 1024 bytes of the head.
    QVERIFY(bytes.size() > 4096);
    // XOR with a nonzero mask changes the byte whatever it was, so the damage is certain, and the
    // length stays the same.
    const auto flip = [&bytes](int at) { bytes[at] = char(bytes.at(at) ^ 0x5a); };
    if (change == QLatin1String("+1"))
        bytes.append('\0');
    else if (change == QLatin1String("cut"))
        bytes.chop(bytes.size() / 2);
    else if (change == QLatin1String("empty"))
        bytes.clear();
    else if (change == QLatin1String("@600"))
        flip(600);
    else if (change == QLatin1String("@middle"))
        flip(bytes.size() / 2);
    else if (change == QLatin1String("@last"))
        flip(bytes.size() - 1);

    // The buffer reads the array in place rather than a copy, so all changes are made before it is
    // opened.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const scenepackage::ArchiveCheck check = scenepackage::checkArchive(buffer);
    QCOMPARE(int(check.fault), fault);
    // The check reports what it found, not what it expected, so the value is worked out from the
    // changed bytes. An intact archive leaves it empty.
    if (value == QLatin1String("size"))
        value = QString::number(bytes.size());
    else if (value == QLatin1String("head"))
        value = scenepackage::headDigest(bytes);
    else if (value == QLatin1String("sha256"))
        value = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QCOMPARE(check.value, value);
}

// Supplies main with a QCoreApplication, so no display is needed. The moc file is included because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_scenepackage)
#include "tst_scenepackage.moc"
