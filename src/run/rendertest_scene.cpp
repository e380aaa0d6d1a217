#include "run/rendertest.h"

#include "platform/executables.h"
#include "platform/heldfile.h"
#include "platform/userfolder.h"
#include "probe/displaysystemrelatedinfo.h"
#include "results/durationtext.h"
#include "run/scenepackage.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

const char *const archiveName = "BenchmarkScene.7z";
const char *const englishFolder = "BenchmarkScene";
const char *const chineseFolder = "BenchmarkScene_CN";
constexpr int unpackTimeLimitMs = 15000;

// Anything left under a scene folder's name is stale, whatever it is: a file or a link (even one
// that leads nowhere) there would stop 7-Zip from laying down the folder on every later run.
bool isStaleScene(const QString &path)
{
    const QFileInfo scene(path);
    return scene.isSymLink() || scene.exists();
}

// A link in the folder's place is removed as a link: following it would empty whatever folder
// it leads to.
void removeScene(const QString &path)
{
    const QFileInfo scene(path);
    if (scene.isSymLink() || !scene.isDir())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

QList<scenepackage::Volume> mountedVolumes()
{
    QList<scenepackage::Volume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        // A read-only volume cannot take the scene, whatever it reports as free.
        volumes.append(
            { storage.rootPath(), storage.isReadOnly() ? -1 : storage.bytesAvailable() });
    }
    return volumes;
}

// Asked of the folder itself first: a plain chroot's table of volumes knows none for it.
bool roomIn(const QString &folder, const QStringList &rootsWithRoom)
{
    const qint64 available = platform::bytesAvailableIn(folder);
    if (available >= 0)
        return scenepackage::hasRoom(available);
    return rootsWithRoom.contains(QStorageInfo(folder).rootPath());
}

void logRefusal(const QString &refusal)
{
    LOG(INFO) << "Unzip folder refused: " << refusal.toStdString();
}

void logNoRoom(const QString &folder)
{
    logRefusal(folder + QStringLiteral(": its volume has less than 550 MB available"));
}

} // namespace

// The archive must be one of the two shipped before 7-Zip sees it: a damaged one could unpack a
// damaged scene, or far more than a scene.
scenepackage::ArchiveCheck RenderTest::checkArchiveFile(const QString &path)
{
    heldArchive = std::make_shared<platform::HeldFile>();
    if (!heldArchive->open(path)) {
        LOG(INFO) << "validateZipFile could not read " << path.toStdString() << ": "
                  << heldArchive->errorString().toStdString();
        heldArchive.reset();
        return { scenepackage::ArchiveCheck::size, QString() };
    }
    std::unique_ptr<QTimer> ticks = tickElapsed([](qint64 ms) {
        return tr("Checking the scene… %1").arg(durationText(int(qMin<qint64>(ms, 0x7fffffff))));
    });
    const scenepackage::ArchiveCheck check = checkHeldArchive();
    ticks.reset();
    hideElapsed();
    endTerminalLine();
    const std::string value = check.value.toStdString();
    switch (check.fault) {
    case scenepackage::ArchiveCheck::none:
        return check;
    case scenepackage::ArchiveCheck::size:
        LOG(INFO) << "validateZipFile projectSize failed: " << value;
        break;
    case scenepackage::ArchiveCheck::head:
        LOG(INFO) << "validateZipFile MD5 failed: " << value;
        break;
    case scenepackage::ArchiveCheck::whole:
        LOG(INFO) << "validateZipFile SHA-256 failed: " << value;
        break;
    case scenepackage::ArchiveCheck::stopped:
        break;
    }
    heldArchive.reset();
    return check;
}

QThreadPool *RenderTest::archiveCheckThreads()
{
    // A thread that ends with its check, so that none is left idle beside the render; the
    // application's end waits for one still reading, which a close has told to stop.
    static QPointer<QThreadPool> threads;
    if (!threads) {
        threads = new QThreadPool(QCoreApplication::instance());
        threads->setExpiryTimeout(0);
    }
    return threads;
}

scenepackage::ArchiveCheck RenderTest::checkHeldArchive()
{
    // What the checking thread and this one share; the thread may outlive this call when a close
    // ends the wait, and then ends after the block it reads.
    struct Check
    {
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
        scenepackage::ArchiveCheck result;
        QMutex lock;
        QEventLoop *waiting = nullptr; // under lock
        bool done = false; // under lock
    };
    const auto check = std::make_shared<Check>();
    archiveCheckStop = check->stop;
    QEventLoop loop;
    check->waiting = &loop;

    const std::shared_ptr<platform::HeldFile> file = heldArchive;
    archiveCheckThreads()->start([check, file] {
        scenepackage::ArchiveBytes bytes;
        bytes.size = file->size();
        bytes.readAt = [&file](qint64 offset, char *data, qint64 length) {
            return file->readAt(offset, data, length);
        };
        scenepackage::ArchiveCheck result = scenepackage::checkArchive(bytes, check->stop.get());
        const QMutexLocker locked(&check->lock);
        check->result = std::move(result);
        check->done = true;
        if (check->waiting)
            QMetaObject::invokeMethod(check->waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // A close, or the system's request to end, ends this loop with every other one.
    loop.exec();

    const QMutexLocker locked(&check->lock);
    check->waiting = nullptr;
    archiveCheckStop.reset();
    if (!check->done) {
        check->stop->store(true);
        LOG(INFO) << "validateZipFile stopped: the window was closed";
        return { scenepackage::ArchiveCheck::stopped, QString() };
    }
    return check->result;
}

void RenderTest::prepareScene()
{
    showStatus(tr("Unzipping..."), QStringLiteral(" "));
    LOG(INFO) << "unziping project....";

    if (!findSceneFiles())
        return;
    const bool unpacked = unpackScene() && readSceneQueue();
    heldArchive.reset();
    if (!unpacked) {
        // A scene that failed its checks is never left for a later run to find.
        LOG(INFO) << "deleting what the failed unzip left...";
        for (const char *folder : { englishFolder, chineseFolder }) {
            if (isStaleScene(unzipDir + QLatin1String(folder)))
                removeScene(unzipDir + QLatin1String(folder));
        }
        LOG(INFO) << "deleted";
        return;
    }

    LOG(INFO) << "unzip done";
    renderEachRun();
}

bool RenderTest::findSceneFiles()
{
    if (!clearLastFile()) {
        LOG(INFO) << "clearLastFile failed: BenchmarkScene.7z does not exist";
        return false;
    }

    const QString extractor = appDir + platform::executableName(QStringLiteral("7z.exe"));
    const QString library = appDir + platform::executableName(QStringLiteral("7z.dll"));
    if (!QFileInfo::exists(extractor) || !QFileInfo::exists(library)) {
        LOG(INFO) << "7z.exe or 7z.dll does not exist";
        return failStage(tr("Unzip Failed"),
            tr("The unzip 7z.exe file is missing. Please download it again.\t⚠"));
    }

    const scenepackage::ArchiveCheck check = checkArchiveFile(appDir + QLatin1String(archiveName));
    // A close during the check ends the run there; the window is going.
    if (check.fault == scenepackage::ArchiveCheck::stopped)
        return false;
    if (check.fault != scenepackage::ArchiveCheck::none) {
        LOG(INFO) << "Zip file has been changed";
        return failStage(tr("Unzip Failed"),
            tr("The file of test project is modified. Please download it again.\t⚠"));
    }

    if (!prepareUnzipDir()) {
        LOG(INFO) << "failure to unzip";
        if (!unzipRoomFound)
            return failStage(tr("Unzip Failed"),
                tr("The remaining disk meory is less than 550MB. Please release some "
                   "space first.\t⚠"));
        return failStage(tr("Unzip Failed"),
            tr("The temporary folder cannot be used safely. Please check its owner and "
               "permissions.\t⚠"));
    }

    for (const char *folder : { englishFolder, chineseFolder }) {
        const QString scene = unzipDir + QLatin1String(folder);
        if (isStaleScene(scene)) {
            LOG(INFO) << "the zip has been upzipped before, deleting...";
            removeScene(scene);
            LOG(INFO) << "deleted";
        }
    }
    return true;
}

bool RenderTest::unpackScene()
{
    const QString extractor = appDir + platform::executableName(QStringLiteral("7z.exe"));
    // 7-Zip reads the archive that was checked, through the descriptor it inherits: a name
    // swapped for another file since would lead elsewhere.
    const QStringList arguments = { QStringLiteral("x"), QStringLiteral("-y"),
        heldArchive->nameInChild(), QStringLiteral("-o") + unzipDir };
    LOG(INFO) << "Unzipped Scene Folder: " << unzipDir.toStdString();
    // Its exit code and output say nothing the folder on disk does not.
    std::unique_ptr<QTimer> ticks = tickElapsed([](qint64 ms) {
        return tr("Unpacking the scene… %1").arg(durationText(int(qMin<qint64>(ms, 0x7fffffff))));
    });
    displaysystemrelatedinfo::instance()->executeProgram(
        arguments, extractor, unpackTimeLimitMs, heldArchive->handle());
    ticks.reset();
    hideElapsed();
    endTerminalLine();

    if (!QFileInfo(unzipDir).isDir()) {
        LOG(INFO) << "failure to unzip";
        return failStage(tr("Unzip Failed"),
            tr("The test project file is corrupted. Please download it again.\t⚠"));
    }

    if (QFileInfo::exists(unzipDir + QLatin1String(chineseFolder))) {
        LOG(INFO) << "Chinese Scene";
        sceneFolder = QLatin1String(chineseFolder);
        sceneDigest = QLatin1String(scenepackage::chineseSceneDigest);
        sceneSize = scenepackage::chineseSceneSize;
    } else if (QFileInfo::exists(unzipDir + QLatin1String(englishFolder))) {
        LOG(INFO) << "English Scene";
        sceneFolder = QLatin1String(englishFolder);
        sceneDigest = QLatin1String(scenepackage::englishSceneDigest);
        sceneSize = scenepackage::englishSceneSize;
    } else {
        LOG(INFO) << "Not Found Zipped Folder";
        return failStage(tr("Unzip Failed"),
            tr("The file of test project is modified. Please download it again.\t⚠"));
    }

    if (!validateZipFile()) {
        LOG(INFO) << "Zip file has been changed";
        return failStage(tr("Unzip Failed"),
            tr("The file of test project is modified. Please download it again.\t⚠"));
    }
    return true;
}

bool RenderTest::readSceneQueue()
{
    const QString queuePath = unzipDir + sceneFolder + QStringLiteral("/renderQueueInfo.json");
    LOG(INFO) << "renderQueueInfo.json path: " << queuePath.toStdString();
    if (!QFileInfo::exists(queuePath)) {
        LOG(INFO) << "No renderQueueInfo.json";
        return failStage(tr("Unzip Failed"),
            tr("The test project file is corrupted. Please download it again.\t⚠"));
    }
    QByteArray queueText;
    QFile queueFile(queuePath);
    if (queueFile.open(QIODevice::ReadOnly)
        && queueFile.size() <= scenepackage::renderQueueFileLimit)
        queueText = queueFile.read(scenepackage::renderQueueFileLimit);
    queueFile.close();
    const scenepackage::RenderQueue queue = scenepackage::readRenderQueue(queueText);
    if (queue.listed) {
        LOG(INFO) << "Found unRendered Array, size: " << queue.size;
        if (queue.size == 0) {
            LOG(INFO) << "Empty Render Queue";
            return failStage(tr("Unzip Failed"),
                tr("The test project file is corrupted. Please download it again.\t⚠"));
        }
    }
    return true;
}

bool RenderTest::clearLastFile()
{
    const QString archive = appDir + QLatin1String(archiveName);
    LOG(INFO) << "absolute .7z Path : " << archive.toStdString();
    if (!QFileInfo::exists(archive)) {
        LOG(INFO) << "Missing BenchmarkScene.7z file";
        return failStage(tr("Unzip Failed"),
            tr("The file of test project.7z is missing. Please download it again.\t⚠"));
    }
    if (!unzipDir.isEmpty() && isStaleScene(unzipDir + QLatin1String(englishFolder))) {
        LOG(INFO) << "the zip has been upzipped before, deleting...";
        removeScene(unzipDir + QLatin1String(englishFolder));
    }
    if (!unzipDir.isEmpty() && isStaleScene(unzipDir + QLatin1String(chineseFolder))) {
        LOG(INFO) << "the zip has been upzipped before, deleting...";
        removeScene(unzipDir + QLatin1String(chineseFolder));
        LOG(INFO) << "deleted";
    }
    return true;
}

// The temporary folder first, then the user's cache folder, then the other volumes; each only
// where it is the user's own and its volume has room, and every folder passed over is logged
// with the reason.
bool RenderTest::prepareUnzipDir()
{
    unzipDir.clear();
    QString temp = QDir::fromNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    while (temp.size() > 1 && temp.endsWith(QLatin1Char('/')))
        temp.chop(1);
    const scenepackage::UnzipChoice choice = scenepackage::chooseUnzipDir(
        mountedVolumes(), temp, QStorageInfo(temp).rootPath(), platform::bytesAvailableIn(temp));
    unzipRoomFound = !choice.roots.isEmpty() || !choice.temporaryFolder.isEmpty();
    const auto take = [this](const platform::UserFolder &folder) {
        if (folder.path.isEmpty()) {
            logRefusal(folder.refusal);
            return false;
        }
        unzipDir = folder.path + QLatin1Char('/');
        return true;
    };

    if (choice.temporaryFolder.isEmpty())
        logNoRoom(temp);
    else if (take(platform::userOnlyFolder(choice.temporaryFolder)))
        return true;
    if (!unzipRoomFound)
        return false;

    const platform::UserFolder cache = platform::userCacheFolder();
    if (cache.path.isEmpty())
        logRefusal(cache.refusal);
    else if (!roomIn(cache.path, choice.roots))
        logNoRoom(cache.path);
    else if (take(cache))
        return true;

    // A folder is never made at the root of the system's own volume.
    const QString systemRoot = QStorageInfo::root().rootPath();
    for (const QString &root : choice.roots) {
        const QStringList folders = scenepackage::fallbackFolders(root);
        for (int i = 0; i < folders.size(); ++i) {
            // Only "Temp" is made; "tmp" is used where the system already has one.
            if (!QFileInfo::exists(folders.at(i))) {
                if (i != 0 || root == systemRoot || !QDir().mkdir(folders.at(i)))
                    continue;
            }
            // A folder of that name may be another volume mounted there.
            if (QStorageInfo(folders.at(i)).rootPath() != root)
                continue;
            if (take(platform::userOnlyFolder(folders.at(i))))
                return true;
        }
    }
    return false;
}

bool RenderTest::validateZipFile()
{
    // The archive held since its check, when there is one: the one that was unpacked.
    qint64 size = -1;
    QByteArray head;
    if (heldArchive && heldArchive->isOpen()) {
        size = heldArchive->size();
        head.resize(scenepackage::headLength);
        head.resize(int(qMax<qint64>(0, heldArchive->readAt(0, head.data(), head.size()))));
    } else {
        QFile archive(appDir + QLatin1String(archiveName));
        archive.open(QIODevice::ReadOnly);
        size = archive.size();
        head = archive.read(scenepackage::headLength);
    }
    if (size != sceneSize) {
        LOG(INFO) << "validateZipFile projectSize failed: " << size;
        return false;
    }
    const QString digest = scenepackage::headDigest(head);
    if (digest != sceneDigest) {
        LOG(INFO) << "validateZipFile MD5 failed: " << digest.toStdString();
        return false;
    }
    return true;
}
