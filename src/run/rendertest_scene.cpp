#include "run/rendertest.h"

#include "platform/executables.h"
#include "platform/userfolder.h"
#include "probe/displaysystemrelatedinfo.h"
#include "run/scenepackage.h"

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

const char *const archiveName = "BenchmarkScene.7z";
const char *const englishFolder = "BenchmarkScene";
const char *const chineseFolder = "BenchmarkScene_CN";
constexpr int unpackTimeLimitMs = 15000;

// A link in the folder's place is removed as a link: following it would empty whatever folder
// it leads to.
void removeScene(const QString &path)
{
    const QFileInfo scene(path);
    if (scene.isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

bool isSceneDir(const QString &path)
{
    return QFileInfo(path).isDir();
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

} // namespace

void RenderTest::prepareScene()
{
    const auto fail = [this](const QString &reason) {
        showStatus(tr("Unzip Failed"), reason);
        showTestAgain();
    };

    showStatus(tr("Unzipping..."), QStringLiteral(" "));
    LOG(INFO) << "unziping project....";

    if (!clearLastFile()) {
        LOG(INFO) << "clearLastFile failed: BenchmarkScene.7z does not exist";
        showTestAgain();
        return;
    }

    const QString extractor = appDir + platform::executableName(QStringLiteral("7z.exe"));
    const QString library = appDir + platform::executableName(QStringLiteral("7z.dll"));
    if (!QFileInfo::exists(extractor) || !QFileInfo::exists(library)) {
        LOG(INFO) << "7z.exe or 7z.dll does not exist";
        fail(tr("The unzip 7z.exe file is missing. Please download it again.\t⚠"));
        return;
    }

    if (!prepareUnzipDir()) {
        LOG(INFO) << "failure to unzip";
        fail(tr("The remaining disk meory is less than 550MB. Please release some space "
                "first.\t⚠"));
        return;
    }

    for (const char *folder : { englishFolder, chineseFolder }) {
        const QString scene = unzipDir + QLatin1String(folder);
        if (isSceneDir(scene)) {
            LOG(INFO) << "the zip has been upzipped before, deleting...";
            removeScene(scene);
            LOG(INFO) << "deleted";
        }
    }

    const QStringList arguments = { QStringLiteral("x"), QStringLiteral("-y"),
        appDir + QLatin1String(archiveName), QStringLiteral("-o") + unzipDir };
    LOG(INFO) << "Unzipped Scene Folder: " << unzipDir.toStdString();
    // Its exit code and output say nothing the folder on disk does not.
    displaysystemrelatedinfo::instance()->executeProgram(arguments, extractor, unpackTimeLimitMs);

    if (!QFileInfo(unzipDir).isDir()) {
        LOG(INFO) << "failure to unzip";
        fail(tr("The test project file is corrupted. Please download it again.\t⚠"));
        return;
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
        fail(tr("The file of test project is modified. Please download it again.\t⚠"));
        return;
    }

    if (!validateZipFile()) {
        LOG(INFO) << "Zip file has been changed";
        fail(tr("The file of test project is modified. Please download it again.\t⚠"));
        return;
    }

    const QString queuePath = unzipDir + sceneFolder + QStringLiteral("/renderQueueInfo.json");
    LOG(INFO) << "renderQueueInfo.json path: " << queuePath.toStdString();
    if (!QFileInfo::exists(queuePath)) {
        LOG(INFO) << "No renderQueueInfo.json";
        fail(tr("The test project file is corrupted. Please download it again.\t⚠"));
        return;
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
            fail(tr("The test project file is corrupted. Please download it again.\t⚠"));
            return;
        }
    }

    LOG(INFO) << "unzip done";
    renderEachRun();
}

bool RenderTest::clearLastFile()
{
    const QString archive = appDir + QLatin1String(archiveName);
    LOG(INFO) << "absolute .7z Path : " << archive.toStdString();
    if (!QFileInfo::exists(archive)) {
        LOG(INFO) << "Missing BenchmarkScene.7z file";
        showStatus(tr("Unzip Failed"),
            tr("The file of test project.7z is missing. Please download it again.\t⚠"));
        return false;
    }
    if (!unzipDir.isEmpty() && isSceneDir(unzipDir + QLatin1String(englishFolder))) {
        LOG(INFO) << "the zip has been upzipped before, deleting...";
        removeScene(unzipDir + QLatin1String(englishFolder));
    }
    if (!unzipDir.isEmpty() && isSceneDir(unzipDir + QLatin1String(chineseFolder))) {
        LOG(INFO) << "the zip has been upzipped before, deleting...";
        removeScene(unzipDir + QLatin1String(chineseFolder));
        LOG(INFO) << "deleted";
    }
    return true;
}

bool RenderTest::prepareUnzipDir()
{
    unzipDir.clear();
    QString temp = QDir::fromNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    while (temp.size() > 1 && temp.endsWith(QLatin1Char('/')))
        temp.chop(1);
    const scenepackage::UnzipChoice choice
        = scenepackage::chooseUnzipDir(mountedVolumes(), temp, QStorageInfo(temp).rootPath());

    // Where others may write too, the scene goes into a folder of the user's own.
    if (!choice.temporaryFolder.isEmpty()) {
        const QString folder = platform::userOnlyFolder(choice.temporaryFolder);
        if (!folder.isEmpty()) {
            unzipDir = folder + QLatin1Char('/');
            return true;
        }
    }
    for (const QString &root : choice.roots) {
        const QStringList folders = scenepackage::fallbackFolders(root);
        for (int i = 0; i < folders.size(); ++i) {
            // Only "Temp" is made; "tmp" is used where the system already has one.
            if (i == 0 && !QFileInfo::exists(folders.at(i)))
                QDir().mkdir(folders.at(i));
            // A folder of that name may be another volume mounted there.
            if (QStorageInfo(folders.at(i)).rootPath() != root)
                continue;
            const QString folder = platform::userOnlyFolder(folders.at(i));
            if (!folder.isEmpty()) {
                unzipDir = folder + QLatin1Char('/');
                return true;
            }
        }
    }
    return false;
}

bool RenderTest::validateZipFile()
{
    QFile archive(appDir + QLatin1String(archiveName));
    archive.open(QIODevice::ReadOnly);
    if (archive.size() != sceneSize) {
        LOG(INFO) << "validateZipFile projectSize failed: " << archive.size();
        return false;
    }
    const QString digest = scenepackage::headDigest(archive.read(scenepackage::headLength));
    archive.close();
    if (digest != sceneDigest) {
        LOG(INFO) << "validateZipFile MD5 failed: " << digest.toStdString();
        return false;
    }
    return true;
}
