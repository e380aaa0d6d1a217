#include "logcapture.h"
#include "rendertestaccess.h"
#include "run/rendertest.h"
#include "run/scenepackage.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// These four texts are compared whole with the window's content label, so the tab and the warning
// sign at the end count as well.
const QString missingArchive
    = QStringLiteral("The file of test project.7z is missing. Please download it again.\t⚠");
const QString missingExtractor
    = QStringLiteral("The unzip 7z.exe file is missing. Please download it again.\t⚠");
const QString corrupted
    = QStringLiteral("The test project file is corrupted. Please download it again.\t⚠");
const QString modified
    = QStringLiteral("The file of test project is modified. Please download it again.\t⚠");

// Prefers the copy in the build's program folder and falls back to the system's p7zip folder. The
// fallback is not checked here, so a machine with neither fails later, when the file is copied or
// started.
QString sevenZipSource(const QString &name)
{
    const QString built = QStringLiteral(VEXA_PROGRAM_DIR "/") + name;
    return QFileInfo::exists(built) ? built : QStringLiteral("/usr/lib/p7zip/") + name;
}

// The language is the folder name below "scene": "en" gives scene/en/BenchmarkScene.7z.
QString committedArchive(const QString &language)
{
    return QStringLiteral(VEXA_SOURCE_DIR "/scene/%1/BenchmarkScene.7z").arg(language);
}

// QFile::copy never overwrites, so this returns false when the target already exists. The
// permissions are set afterwards so that the owner can run the copy whatever mode the source had.
bool copyExecutable(const QString &source, const QString &target)
{
    return QFile::copy(source, target)
        && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Builds the queue file's JSON with the given number of unrendered scenes. queueOf(2) gives
// {"rendered":[],"unRendered":[{"name":"shot0"},{"name":"shot1"}]}, and queueOf(0) leaves both
// arrays empty.
QByteArray queueOf(int scenes)
{
    QByteArray entries;
    for (int i = 0; i < scenes; ++i)
        entries += (i ? "," : "") + QByteArray(R"({"name":"shot)") + QByteArray::number(i) + "\"}";
    return R"({"rendered":[],"unRendered":[)" + entries + "]}";
}

// A scene tree as an archive or an unpacking leaves it: "english", "chinese", "both", "other"
// (a folder of another name), or an English scene whose queue file is "noqueue" (missing),
// "emptyqueue", "objectqueue" or "notjson".
bool writeTree(const QString &dir, const QString &kind)
{
    // A kind that names no folder of its own falls through to the English one, which is how the
    // queue variants become English scenes.
    QStringList folders;
    if (kind == QLatin1String("chinese"))
        folders << "BenchmarkScene_CN";
    else if (kind == QLatin1String("both"))
        folders << "BenchmarkScene"
                << "BenchmarkScene_CN";
    else if (kind == QLatin1String("other"))
        folders << "Scene";
    else
        folders << "BenchmarkScene";
    // Two scenes unless a kind below replaces the queue; the time limit test relies on this count
    // when it expects "size: 2" in the log.
    QByteArray queue = queueOf(2);
    if (kind == QLatin1String("emptyqueue"))
        queue = queueOf(0);
    else if (kind == QLatin1String("objectqueue"))
        queue = R"({"unRendered":{"name":"shot0"}})";
    else if (kind == QLatin1String("notjson"))
        queue = "unRendered = shot0, shot1";
    // With "both", the two folders get identical files, so only the folder's name tells the scenes
    // apart.
    for (const QString &folder : folders) {
        if (!testsupport::writeFile(dir + "/" + folder + "/BenchmarkScene.vxs", "scene"))
            return false;
        // "noqueue" still gets its scene file, so the folder exists and only the queue is absent.
        if (kind != QLatin1String("noqueue")
            && !testsupport::writeFile(dir + "/" + folder + "/renderQueueInfo.json", queue))
            return false;
    }
    return true;
}

// Runs 7-Zip and waits for it. The working directory matters because relative names in the
// arguments are looked up from it and stored in the archive as given.
bool runSevenZip(const QStringList &arguments, const QString &workingDir)
{
    QProcess sevenZip;
    sevenZip.setWorkingDirectory(workingDir);
    sevenZip.start(sevenZipSource("7z"), arguments);
    // waitForFinished also returns false when the program could not be started, so a missing 7-Zip
    // and one still running after 30 seconds both count as failure, as do a crash and a nonzero
    // exit code.
    return sevenZip.waitForFinished(30000) && sevenZip.exitStatus() == QProcess::NormalExit
        && sevenZip.exitCode() == 0;
}

// Every file and link below root, leaving out the folders given.
QStringList snapshot(const QString &root, const QStringList &leaveOut)
{
    // An entry is the path, followed by the target if it is a link. Two snapshots therefore differ
    // when something was added, removed or pointed elsewhere; file contents are not part of them.
    QStringList entries;
    // QDir::System is needed to list links that lead nowhere. Linked folders are listed but not
    // entered, since FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool skipped = false;
        // A plain prefix test: a folder given with its trailing slash has its contents left out,
        // while the folder itself, listed without the slash, stays in the snapshot.
        for (const QString &folder : leaveOut)
            skipped = skipped || path.startsWith(folder);
        if (!skipped)
            entries << path
                    + (it.fileInfo().isSymLink() ? " -> " + it.fileInfo().symLinkTarget()
                                                 : QString());
    }
    // The iterator promises no order, so the entries are sorted to make two snapshots comparable.
    entries.sort();
    return entries;
}

// A quit request also makes every later nested loop return at once, until the application's
// own loop has run again; give the next test a working event loop.
void recoverFromQuit()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// Where the sandboxes go: the temporary folder as the test found it, whatever a test sets since.
QString sandboxBase;
// XDG_CACHE_HOME as the test program found it, put back by cleanup().
QByteArray cacheBase;

// One run's surroundings: a program folder, a private temporary folder and a renderer folder,
// all inside a sandbox of the test's own.
struct Stage
{
    // Built from sandboxBase, so a Stage may only be created once initTestCase() has run. As the
    // first member it is destroyed last, after the window, and takes the whole tree with it.
    QTemporaryDir sandbox { sandboxBase + QStringLiteral("/tst_scenestage-XXXXXX") };
    QString programDir;
    QString tempDir;
    QString installPath;
    QScopedPointer<RenderTest> window;

    bool setUp()
    {
        if (!sandbox.isValid())
            return false;
        programDir = sandbox.filePath("program") + "/";
        tempDir = sandbox.filePath("temp");
        installPath = sandbox.filePath("install");
        if (!QDir().mkpath(programDir) || !QDir().mkpath(tempDir) || !QDir().mkpath(installPath))
            return false;
        QFile::setPermissions(tempDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TMPDIR", QFile::encodeName(tempDir));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDir()));
        window.reset(new RenderTest);
        RenderTestAccess::appDir(window.get()) = programDir;
        RenderTestAccess::installPath(window.get()) = installPath;
        return true;
    }

    // "7z" the real one, "fake" the stand-in, "none" neither; the library beside it if wanted.
    bool placeExtractor(const QString &kind, bool withLibrary)
    {
        // "none" matches neither copy and is no error; the library may then still be placed, which
        // gives a program folder with 7z.so but no 7z.
        if (kind == QLatin1String("7z") && !copyExecutable(sevenZipSource("7z"), programDir + "7z"))
            return false;
        if (kind == QLatin1String("fake")
            && !copyExecutable(
                QStringLiteral(VEXA_TEST_HELPERS_DIR "/fakeextractor"), programDir + "7z"))
            return false;
        // Leaving the library out counts as success. A second call with the library on the same
        // stage would fail, as the copy does not overwrite.
        return !withLibrary || QFile::copy(sevenZipSource("7z.so"), programDir + "7z.so");
    }

    // "none", "garbage", "fifo" (a FIFO nobody writes to), "made:<tree>" archived by 7-Zip, or
    // "en"/"cn" the committed archive, followed by "+1" (one byte more), "-cut" (truncated),
    // "-head" or "-body" (a byte changed in the first KiB or after it).
    bool placeArchive(const QString &kind)
    {
        const QString archive = programDir + "BenchmarkScene.7z";
        if (kind == QLatin1String("none"))
            return true;
        if (kind == QLatin1String("fifo"))
            return ::mkfifo(QFile::encodeName(archive).constData(), 0600) == 0;
        if (kind == QLatin1String("garbage"))
            return testsupport::writeFile(archive, QByteArray("not an archive\n").repeated(300));
        if (kind.startsWith(QLatin1String("made:"))) {
            const QString tree = sandbox.filePath("tree");
            QDir(tree).removeRecursively();
            if (!writeTree(tree, kind.mid(5)))
                return false;
            const QStringList top = QDir(tree).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            return runSevenZip(QStringList { "a", archive } + top, tree);
        }
        QByteArray bytes = testsupport::readFile(committedArchive(kind.left(2)));
        if (bytes.isEmpty())
            return false;
        const QString change = kind.mid(2);
        if (change == QLatin1String("+1"))
            bytes.append('\0');
        else if (change == QLatin1String("-cut"))
            bytes.chop(bytes.size() / 2);
        else if (change == QLatin1String("-head"))
            bytes[600] = char(bytes.at(600) ^ 0x5a);
        else if (change == QLatin1String("-body"))
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x5a);
        return testsupport::writeFile(archive, bytes);
    }

    // The folder expected while the temporary folder is private, not the one the window chose;
    // tests that change the mode or TMPDIR ask the window itself through RenderTestAccess.
    QString unzipDir() const { return tempDir + "/"; }
    // Only a name: setUp() does not create this folder.
    QString cacheDir() const { return sandbox.filePath("cache"); }
    // The texts are read from the child widgets by object name, so the names here have to match
    // those in the window.
    QString title() const { return window->findChild<QLabel *>("Title")->text(); }
    QString content() const { return window->findChild<QLabel *>("Content")->text(); }
    QString startButton() const { return window->findChild<QPushButton *>("startBtn")->text(); }
};

} // namespace

class tst_scenestage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void prepareScene_data();
    void prepareScene();
    void secondRunDeletesTheFirstScene();
    void unzipDirIsTheUsersOwn_data();
    void unzipDirIsTheUsersOwn();
    void nothingLandsOutsideTheUnzipDir_data();
    void nothingLandsOutsideTheUnzipDir();
    void extractorPastTheTimeLimit();
    void archiveSwappedAfterItsCheck();
    void closeDuringTheArchiveCheck();
};

void tst_scenestage::initTestCase()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    sandboxBase = QDir::tempPath();
    cacheBase = qgetenv("XDG_CACHE_HOME");
}

// Also runs after a failed or skipped test, so the next Stage never starts from folders that are
// already gone.
void tst_scenestage::cleanup()
{
    qputenv("TMPDIR", QFile::encodeName(sandboxBase));
    qputenv("XDG_CACHE_HOME", cacheBase);
}

void tst_scenestage::prepareScene_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("extractor"); // "7z", "7z alone", "fake", "fake:remove", "none"
    QTest::addColumn<QString>("unpacked"); // the tree the fake extractor lays down
    QTest::addColumn<QString>("content"); // "" when the scene passed on to rendering
    // %u the unzip folder, %a the archive, %s its size, %d the digest of its first KiB, %h the
    // digest of all of it
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");
    QTest::addColumn<QString>("scene");

    QTest::newRow("archive missing")
        << "none"
        << "7z"
        << "" << missingArchive
        << QStringList { "absolute .7z Path : %a", "Missing BenchmarkScene.7z file",
               "clearLastFile failed: BenchmarkScene.7z does not exist" }
        << QStringList { "7z.exe or 7z.dll does not exist", "Unzipped Scene Folder" } << "";
    QTest::newRow("7z missing") << "made:english"
                                << "none"
                                << "" << missingExtractor
                                << QStringList { "7z.exe or 7z.dll does not exist" }
                                << QStringList { "Unzipped Scene Folder" } << "";
    QTest::newRow("7z.so missing")
        << "made:english"
        << "7z alone"
        << "" << missingExtractor << QStringList { "7z.exe or 7z.dll does not exist" }
        << QStringList { "Unzipped Scene Folder" } << "";
    QTest::newRow("unzip folder gone after 7-Zip")
        << "en"
        << "fake:remove"
        << "english" << corrupted << QStringList { "Unzipped Scene Folder: %u", "failure to unzip" }
        << QStringList { "Not Found Zipped Folder" } << "";
    // The archive is judged before 7-Zip starts: nothing of a damaged one is unpacked.
    QTest::newRow("neither scene folder")
        << "made:other"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile projectSize failed: %s", "Zip file has been changed" }
        << QStringList { "Unzipped Scene Folder", "Not Found Zipped Folder" } << "";
    QTest::newRow("a FIFO in the archive's place")
        << "fifo"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile could not read %a: not a regular file",
               "Zip file has been changed" }
        << QStringList { "Unzipped Scene Folder" } << "";
    QTest::newRow("not an archive")
        << "garbage"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile projectSize failed: %s", "Zip file has been changed" }
        << QStringList { "Unzipped Scene Folder" } << "";
    QTest::newRow("archive cut short")
        << "en-cut"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile projectSize failed: %s", "Zip file has been changed" }
        << QStringList { "Unzipped Scene Folder", "validateZipFile MD5 failed" } << "";
    QTest::newRow("archive one byte longer")
        << "en+1"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile projectSize failed: %s", "Zip file has been changed" }
        << QStringList { "validateZipFile MD5 failed", "Unzipped Scene Folder" } << "";
    QTest::newRow("first KiB changed")
        << "en-head"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile MD5 failed: %d", "Zip file has been changed" }
        << QStringList { "validateZipFile projectSize failed", "Unzipped Scene Folder" } << "";
    QTest::newRow("damaged after the first KiB")
        << "en-body"
        << "7z"
        << "" << modified
        << QStringList { "validateZipFile SHA-256 failed: %h", "Zip file has been changed" }
        << QStringList { "validateZipFile MD5 failed", "Unzipped Scene Folder" } << "";
    // Unpacked, the scene found is checked again: what the failed unzip left is removed.
    QTest::newRow("English archive unpacking the other scene's folder")
        << "en"
        << "fake"
        << "chinese" << modified
        << QStringList { "Unzipped Scene Folder: %u", "Chinese Scene",
               "validateZipFile projectSize failed: %s", "Zip file has been changed",
               "deleting what the failed unzip left...", "deleted" }
        << QStringList { "renderQueueInfo.json path" } << "BenchmarkScene_CN";
    QTest::newRow("render queue file missing")
        << "en"
        << "fake"
        << "noqueue" << corrupted
        << QStringList { "English Scene",
               "renderQueueInfo.json path: %uBenchmarkScene/renderQueueInfo.json",
               "No renderQueueInfo.json" }
        << QStringList { "unzip done" } << "BenchmarkScene";
    QTest::newRow("empty render queue")
        << "en"
        << "fake"
        << "emptyqueue" << corrupted
        << QStringList { "Found unRendered Array, size: 0", "Empty Render Queue" }
        << QStringList { "unzip done" } << "BenchmarkScene";
    QTest::newRow("render queue is an object")
        << "en"
        << "fake"
        << "objectqueue"
        << "" << QStringList { "unzip done" } << QStringList { "Found unRendered Array" }
        << "BenchmarkScene";
    QTest::newRow("render queue file is not JSON")
        << "en"
        << "fake"
        << "notjson"
        << "" << QStringList { "unzip done" } << QStringList { "Found unRendered Array" }
        << "BenchmarkScene";
    QTest::newRow("both scene folders: the Chinese one is tested")
        << "en"
        << "fake"
        << "both" << modified
        << QStringList { "Chinese Scene", "validateZipFile projectSize failed: %s" }
        << QStringList { "English Scene" } << "BenchmarkScene_CN";
    QTest::newRow("both scene folders with the Chinese archive")
        << "cn"
        << "fake"
        << "both"
        << "" << QStringList { "Chinese Scene", "unzip done" } << QStringList { "English Scene" }
        << "BenchmarkScene_CN";
    QTest::newRow("English archive")
        << "en"
        << "7z"
        << ""
        << ""
        << QStringList { "unziping project....", "Unzipped Scene Folder: %u", "English Scene",
               "renderQueueInfo.json path: %uBenchmarkScene/renderQueueInfo.json",
               "Found unRendered Array, size: ", "unzip done" }
        << QStringList { "Chinese Scene" } << "BenchmarkScene";
    QTest::newRow("Chinese archive")
        << "cn"
        << "7z"
        << ""
        << ""
        << QStringList { "Chinese Scene",
               "renderQueueInfo.json path: %uBenchmarkScene_CN/renderQueueInfo.json", "unzip done" }
        << QStringList { "English Scene" } << "BenchmarkScene_CN";
}

void tst_scenestage::prepareScene()
{
    QFETCH(QString, archive);
    QFETCH(QString, extractor);
    QFETCH(QString, unpacked);
    QFETCH(QString, content);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);
    QFETCH(QString, scene);

    Stage stage;
    QVERIFY(stage.setUp());
    QVERIFY(stage.placeArchive(archive));
    QVERIFY(stage.placeExtractor(
        extractor.section(' ', 0, 0).section(':', 0, 0), extractor != QLatin1String("7z alone")));
    if (extractor.startsWith(QLatin1String("fake")))
        QVERIFY(writeTree(stage.programDir + "unpacked", unpacked));
    if (extractor == QLatin1String("fake:remove"))
        QVERIFY(testsupport::writeFile(stage.programDir + "remove-output", ""));

    const QString archivePath = stage.programDir + "BenchmarkScene.7z";
    for (QString &line : logged) {
        line.replace("%u", stage.unzipDir()).replace("%a", archivePath);
        line.replace("%s", QString::number(QFileInfo(archivePath).size()));
        // Read only where asked for: a FIFO in the archive's place would never answer.
        if (line.contains("%d"))
            line.replace("%d", scenepackage::headDigest(testsupport::readFile(archivePath)));
        if (line.contains("%h"))
            line.replace("%h",
                QCryptographicHash::hash(
                    testsupport::readFile(archivePath), QCryptographicHash::Sha256)
                    .toHex());
    }

    LogCapture log;
    stage.window->prepareScene();
    const QString lines = log.lines().join('\n');

    QVERIFY2(log.containsInOrder(logged), qPrintable(lines));
    for (const QString &text : notLogged)
        QVERIFY2(!log.contains(text), qPrintable(text + " in\n" + lines));
    const QStringList left
        = QDir(stage.unzipDir())
              .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (content.isEmpty()) {
        QVERIFY2(log.contains("unzip done"), qPrintable(lines));
        QVERIFY2(left.contains(scene), qPrintable(left.join(' ')));
    } else {
        QCOMPARE(stage.title(), QString("Unzip Failed"));
        QCOMPARE(stage.content(), content);
        QCOMPARE(stage.startButton(), QString("Test Again"));
        QVERIFY(!log.contains("unzip done"));
        // Neither a damaged archive nor a failed unzip leaves a scene to be found.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
    if (!scene.isEmpty()) {
        const bool chinese = scene == QLatin1String("BenchmarkScene_CN");
        QCOMPARE(RenderTestAccess::sceneFolder(stage.window.get()), scene);
        QCOMPARE(RenderTestAccess::sceneSize(stage.window.get()),
            chinese ? scenepackage::chineseSceneSize : scenepackage::englishSceneSize);
        QCOMPARE(RenderTestAccess::sceneDigest(stage.window.get()),
            QString::fromLatin1(
                chinese ? scenepackage::chineseSceneDigest : scenepackage::englishSceneDigest));
    }
}

// A run has to clear away what the previous one unpacked, even if the temporary folder has changed
// since and the new run itself fails.
void tst_scenestage::secondRunDeletesTheFirstScene()
{
    Stage stage;
    QVERIFY(stage.setUp());
    QVERIFY(stage.placeArchive("cn"));
    // The Chinese archive with both folders passes, as the Chinese scene is the one tested, so the
    // first run leaves two folders to delete.
    QVERIFY(stage.placeExtractor("fake", true));
    QVERIFY(writeTree(stage.programDir + "unpacked", "both"));
    stage.window->prepareScene();
    const QString firstUnzipDir = RenderTestAccess::unzipDir(stage.window.get());
    QCOMPARE(firstUnzipDir, stage.unzipDir());
    QVERIFY(QFileInfo(firstUnzipDir + "BenchmarkScene").isDir());
    QVERIFY(QFileInfo(firstUnzipDir + "BenchmarkScene_CN").isDir());

    // The next run would unpack elsewhere, and finds no extractor: the old scene goes all the same.
    QVERIFY(QFile::remove(stage.programDir + "7z"));
    // With TMPDIR moved, the old scene can only be found through the folder the window remembers
    // from its first run.
    const QString otherTemp = stage.sandbox.filePath("other-temp");
    QVERIFY(QDir().mkpath(otherTemp));
    qputenv("TMPDIR", QFile::encodeName(otherTemp));
    LogCapture log;
    stage.window->prepareScene();

    QVERIFY(!QFileInfo::exists(firstUnzipDir + "BenchmarkScene"));
    QVERIFY(!QFileInfo::exists(firstUnzipDir + "BenchmarkScene_CN"));
    // The "deleting" line is expected twice, once for each scene folder, and before the missing
    // extractor is reported: the cleaning must not depend on the extractor being there.
    QVERIFY2(log.containsInOrder(
                 { "absolute .7z Path : ", "the zip has been upzipped before, deleting...",
                     "the zip has been upzipped before, deleting...", "deleted",
                     "7z.exe or 7z.dll does not exist" }),
        qPrintable(log.lines().join('\n')));
    QCOMPARE(stage.content(), missingExtractor);
}

void tst_scenestage::unzipDirIsTheUsersOwn_data()
{
    QTest::addColumn<int>("mode"); // of the temporary folder
    QTest::addColumn<bool>("foreignOwnFolder"); // its "VexaBenchmark-<uid>" made by another user
    QTest::addColumn<QString>("chosen"); // "temp", "own" (in it) or "cache"
    QTest::addColumn<QString>("refusal"); // logged for the temporary folder, "%t" standing for it

    // Nobody else can get into a folder of mode 0700, so it is used directly.
    QTest::newRow("private temporary folder") << 0700 << false << "temp"
                                              << "";
    // The mode usual for /tmp: everyone may write, but the sticky bit keeps others from renaming
    // or deleting what is not theirs, so a folder of the user's own inside it will do.
    QTest::newRow("temporary folder shared with other users") << 01777 << false << "own"
                                                              << "";
    // Without the sticky bit another user could replace even a folder they do not own, so the
    // choice falls back to the cache folder.
    QTest::newRow("shared without the sticky bit")
        << 0777 << false << "cache"
        << "Unzip folder refused: %t: other users may write into it and it lacks the sticky bit";
    // "%u" is the user id here, not the unzip folder as in prepareScene_data().
    QTest::newRow("private folder made by another user")
        << 01777 << true << "cache"
        << "Unzip folder refused: %t/VexaBenchmark-%u: it was made by another user (uid 65534)";
}

// Calls prepareUnzipDir() alone, so neither an archive nor an extractor is placed.
void tst_scenestage::unzipDirIsTheUsersOwn()
{
    QFETCH(int, mode);
    QFETCH(bool, foreignOwnFolder);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);

    Stage stage;
    QVERIFY(stage.setUp());
    const QString uid = QString::number(geteuid());
    if (foreignOwnFolder) {
        if (geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        const QString own = stage.tempDir + "/VexaBenchmark-" + uid;
        QVERIFY(QDir().mkdir(own));
        QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
    }
    // Done after setUp(), which makes the folder private. chmod is called directly because Qt's
    // permission flags have no sticky bit.
    QVERIFY(::chmod(QFile::encodeName(stage.tempDir).constData(), mode_t(mode)) == 0);
    LogCapture log;
    QVERIFY(stage.window->prepareUnzipDir());
    const QString unzipDir = RenderTestAccess::unzipDir(stage.window.get());
    // Made private again as soon as the choice is known, since a failed comparison below would
    // return at once.
    QVERIFY(::chmod(QFile::encodeName(stage.tempDir).constData(), 0700) == 0);

    // For user id 1000, "own" expects temp/VexaBenchmark-1000/ in the sandbox, and "cache" expects
    // cache/VexaBenchmark/.
    const QString expected = chosen == "temp" ? stage.unzipDir()
        : chosen == "own"                     ? stage.unzipDir() + "VexaBenchmark-" + uid + "/"
                                              : stage.cacheDir() + "/VexaBenchmark/";
    QCOMPARE(unzipDir, expected);
    const QFileInfo folder(unzipDir);
    QVERIFY(folder.isDir() && !folder.isSymLink());
    // Wherever the folder ends up, neither the group nor others may write into it.
    QCOMPARE(folder.permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    const QStringList refusals = log.lines().filter("Unzip folder refused");
    if (refusal.isEmpty()) {
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join('\n')));
    } else {
        refusal.replace("%t", stage.tempDir).replace("%u", uid);
        // Compares the whole list, so exactly one refusal with exactly this text is allowed.
        QCOMPARE(refusals, QStringList { refusal });
    }
}

void tst_scenestage::nothingLandsOutsideTheUnzipDir_data()
{
    // The two columns are separate cases: the rows with something stale use a good archive, and
    // the row with the bad archive has nothing stale.
    QTest::addColumn<QString>("archive"); // "leading out", else the committed English one
    QTest::addColumn<QString>("stale"); // what lies in the scene folder's place beforehand

    QTest::newRow("entries leading out of the folder") << "leading out"
                                                       << "";
    QTest::newRow("a link to a folder in the scene folder's place") << "en"
                                                                    << "folder link";
    QTest::newRow("a link to a file in the scene folder's place") << "en"
                                                                  << "file link";
    QTest::newRow("a link to nothing in the scene folder's place") << "en"
                                                                   << "dangling link";
    QTest::newRow("a file in the scene folder's place") << "en"
                                                        << "file";
}

void tst_scenestage::nothingLandsOutsideTheUnzipDir()
{
    QFETCH(QString, archive);
    QFETCH(QString, stale);

    Stage stage;
    QVERIFY(stage.setUp());
    // The unzip folder lies two levels down, so that names leading up stay inside the sandbox.
    const QString root = stage.sandbox.path();
    const QString unzipDir = stage.tempDir + "/a/b/";
    QVERIFY(QDir().mkpath(unzipDir));
    // Overrides what setUp() chose, so Stage::unzipDir() no longer applies and the local path is
    // used from here on.
    qputenv("TMPDIR", QFile::encodeName(stage.tempDir + "/a/b"));
    // Files outside the unzip folder that links will lead to; if a run deleted through a link,
    // they would be missing from the second snapshot.
    QVERIFY(testsupport::writeFile(root + "/victim/keep.txt", "keep"));
    QVERIFY(testsupport::writeFile(root + "/linked/keep.txt", "keep"));

    if (archive == "leading out") {
        // Entries named "../", by an absolute path, and links leading out with files through
        // them: such an archive is no shipped one and never reaches 7-Zip.
        const QString work = root + "/work/in";
        QVERIFY(writeTree(work, "english"));
        QVERIFY(testsupport::writeFile(root + "/work/up.txt", "up"));
        QVERIFY(testsupport::writeFile(root + "/abs/absolute.txt", "absolute"));
        QVERIFY(QFile::link("../../../../../victim", work + "/BenchmarkScene/up"));
        QVERIFY(QFile::link(root + "/victim", work + "/BenchmarkScene/absolute"));
        const QString made = stage.programDir + "BenchmarkScene.7z";
        // -spf keeps the paths as given, so "../up.txt" and the absolute name go into the archive
        // with their leading parts.
        QVERIFY(runSevenZip(
            { "a", "-spf", made, "BenchmarkScene", "../up.txt", root + "/abs/absolute.txt" },
            work));
        // A second tree has ordinary folders where the first has links, which allows files to be
        // added to the archive below the links' names.
        const QString through = root + "/work/through";
        QVERIFY(testsupport::writeFile(through + "/BenchmarkScene/up/planted.txt", "planted"));
        QVERIFY(
            testsupport::writeFile(through + "/BenchmarkScene/absolute/planted.txt", "planted"));
        QVERIFY(runSevenZip(
            { "a", made, "BenchmarkScene/up/planted.txt", "BenchmarkScene/absolute/planted.txt" },
            through));
        // The originals go, so that unpacking either entry to its place outside would show up as a
        // new path in the second snapshot.
        QVERIFY(QFile::remove(root + "/work/up.txt"));
        QVERIFY(QFile::remove(root + "/abs/absolute.txt"));
    } else {
        QVERIFY(stage.placeArchive(archive));
    }
    QVERIFY(stage.placeExtractor("7z", true));
    // Whatever is left in the scene folder's place goes, but never what a link there leads to.
    const QString scene = unzipDir + "BenchmarkScene";
    if (stale == "folder link")
        QVERIFY(QFile::link(root + "/linked", scene));
    else if (stale == "file link")
        QVERIFY(QFile::link(root + "/linked/keep.txt", scene));
    else if (stale == "dangling link")
        QVERIFY(QFile::link(root + "/nowhere", scene));
    else if (stale == "file")
        QVERIFY(testsupport::writeFile(scene, "stale"));

    // Taken once everything is in place, so any difference afterwards comes from the run. The
    // unzip folder is left out because it is expected to change.
    const QStringList before = snapshot(root, { unzipDir });
    LogCapture log;
    stage.window->prepareScene();
    const QString lines = log.lines().join('\n');

    // The archive leading out is refused before an unzip folder is recorded, so the window's path
    // stays empty.
    QCOMPARE(RenderTestAccess::unzipDir(stage.window.get()),
        archive == "leading out" ? QString() : unzipDir);
    QCOMPARE(snapshot(root, { unzipDir }), before);
    if (archive == "leading out") {
        QVERIFY2(log.contains("Zip file has been changed"), qPrintable(lines));
        QVERIFY2(!log.contains("Unzipped Scene Folder: "), qPrintable(lines));
        return;
    }
    // The order matters: what lay in the scene's place must be gone before 7-Zip starts, or it
    // would write through a link left there.
    QVERIFY2(log.containsInOrder({ "the zip has been upzipped before, deleting...", "deleted",
                 "Unzipped Scene Folder: ", "unzip done" }),
        qPrintable(lines));
    // isDir() follows links, so the second test is needed to tell a real folder from a link to
    // one.
    const QFileInfo unpacked(scene);
    QVERIFY(unpacked.isDir() && !unpacked.isSymLink());
    QVERIFY(QFileInfo(scene + "/renderQueueInfo.json").isFile());
}

void tst_scenestage::extractorPastTheTimeLimit()
{
    // The extractor lays down a scene with its queue, then never ends by itself.
    Stage stage;
    QVERIFY(stage.setUp());
    QVERIFY(stage.placeArchive("en"));
    QVERIFY(stage.placeExtractor("fake", true));
    QVERIFY(writeTree(stage.programDir + "unpacked", "english"));
    // A marker file like "remove-output" in prepareScene(): its presence beside the fake extractor
    // matters, not its contents.
    QVERIFY(testsupport::writeFile(stage.programDir + "hang", ""));

    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    stage.window->prepareScene();
    const qint64 elapsed = clock.elapsed();

    // The limit's timer may fire up to 5 % early.
    QVERIFY2(elapsed >= 14250 && elapsed < 30000, qPrintable(QString::number(elapsed)));
    const QByteArray pid = testsupport::readFile(stage.programDir + "extractor.pid");
    // An empty pid would turn the next path into "/proc/", which exists, and the failure would
    // then be blamed on the time limit.
    QVERIFY(!pid.isEmpty());
    // A process that has ended but was not waited for is still listed in /proc, so this also
    // requires that it was reaped.
    QVERIFY2(!QFileInfo::exists("/proc/" + pid), "the extractor outlived its time limit");
    // Being stopped at the limit is no failure in itself: the scene laid down before it is
    // complete, so it is checked and accepted like any other.
    QVERIFY2(
        log.containsInOrder({ "English Scene", "Found unRendered Array, size: 2", "unzip done" }),
        qPrintable(log.lines().join('\n')));
}

void tst_scenestage::archiveSwappedAfterItsCheck()
{
    // The program folder's archive is a link to the shipped English archive; once the check has
    // opened it, the link is turned to another 7-Zip archive, of a folder that is no scene.
    Stage stage;
    QVERIFY(stage.setUp());
    QVERIFY(stage.placeExtractor("7z", true));
    const QString shipped = stage.sandbox.filePath("shipped.7z");
    const QString other = stage.sandbox.filePath("other.7z");
    QVERIFY(QFile::copy(committedArchive("en"), shipped));
    const QString tree = stage.sandbox.filePath("tree");
    QVERIFY(writeTree(tree, "other"));
    QVERIFY(runSevenZip({ "a", other, "Scene" }, tree));
    const QString archive = stage.programDir + "BenchmarkScene.7z";
    QVERIFY(QFile::link(shipped, archive));

    // The check waits behind a busy thread: the name is swapped while the window waits for it,
    // after the archive was opened, and only then may the check go on.
    RenderTestAccess::ArchiveChecksHeld held;
    bool swapped = false;
    QTimer::singleShot(0, [&] {
        swapped = true;
        QFile::link(other, archive + ".new");
        ::rename(QFile::encodeName(archive + ".new").constData(),
            QFile::encodeName(archive).constData());
        held.release();
    });
    LogCapture log;
    stage.window->prepareScene();
    const QString lines = log.lines().join('\n');

    QVERIFY(swapped);
    QCOMPARE(QFileInfo(archive).symLinkTarget(), other);
    QVERIFY2(log.containsInOrder({ "English Scene", "unzip done" }), qPrintable(lines));
    QVERIFY(QFileInfo(stage.unzipDir() + "BenchmarkScene/renderQueueInfo.json").isFile());
    QVERIFY2(!QFileInfo::exists(stage.unzipDir() + "Scene"), "the swapped-in archive was unpacked");
}

void tst_scenestage::closeDuringTheArchiveCheck()
{
    // The check is held at its first block until the test lets it go: the window must go on
    // drawing its busy bar, and a close must end the run without waiting for the check.
    Stage stage;
    QVERIFY(stage.setUp());
    QVERIFY(stage.placeArchive("en"));
    QVERIFY(stage.placeExtractor("fake", true));
    QVERIFY(writeTree(stage.programDir + "unpacked", "english"));
    QPointer<RenderTest> window = stage.window.take();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QProgressBar *bar = RenderTestAccess::progressBar(window);
    bar->show();

    // The check waits behind a busy thread, as behind a slow disk, until the test lets it go; a
    // check made on the window's own thread would not wait, and end before the close.
    RenderTestAccess::ArchiveChecksHeld held;
    QList<QImage> frames;
    bool closed = false;
    QTimer watch;
    watch.setInterval(30);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (closed)
            return;
        const QImage frame = bar->grab().toImage();
        if (frames.isEmpty() || frames.last() != frame)
            frames.append(frame);
        // Three different frames of the bar while the check runs; a bar that stands still is
        // closed by the give-up timer below, so that the run cannot hang the test.
        if (frames.size() >= 3) {
            closed = true;
            QTest::mouseClick(RenderTestAccess::closeBtn(window), Qt::LeftButton);
        }
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, this, [&] {
        if (!closed && window) {
            closed = true;
            QTest::mouseClick(RenderTestAccess::closeBtn(window), Qt::LeftButton);
        }
    });
    watch.start();
    giveUp.start(20000);

    LogCapture log;
    window->prepareScene();
    // Back here while the check still waits: the close did not wait for it.
    const bool checkStillHeld = held.holding();
    watch.stop();
    giveUp.stop();
    held.release();
    RenderTestAccess::waitForArchiveChecks();
    recoverFromQuit();
    const QString lines = log.lines().join('\n');

    QVERIFY2(frames.size() >= 3, "the busy bar stood still during the check");
    QVERIFY(checkStillHeld);
    QVERIFY2(log.contains("validateZipFile stopped"), qPrintable(lines));
    QVERIFY2(!log.contains("Zip file has been changed"), qPrintable(lines));
    QVERIFY2(!log.contains("Unzipped Scene Folder: "), qPrintable(lines));
    QTRY_VERIFY(!window);
}

// The class with Q_OBJECT is declared in this .cpp file, so the code moc generates for it has to
// be included at the end.
QTEST_MAIN(tst_scenestage)
#include "tst_scenestage.moc"
