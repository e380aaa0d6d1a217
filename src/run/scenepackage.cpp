/*
 * Checks a scene archive against the two known ones, chooses where it can be unpacked, and reads
 * the length of a render queue from JSON. checkArchive goes from cheap to costly: the size, then
 * an MD5 of the beginning, then a SHA-256 of everything, and each step ends the check if no known
 * archive is left. Its QIODevice form only wraps the device in an ArchiveBytes and hands it on.
 * chooseUnzipDir works on volume data passed in and touches no disk itself.
 */
#include "run/scenepackage.h"

#include "platform/sha256.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>

namespace scenepackage {

// Values of the archives committed under scene/en and scene/cn.
const char englishSceneDigest[] = "784ebe37bf9472786896b68f0aadfbf0";
const char chineseSceneDigest[] = "b3fa142eac30f0ef53a677c754e68141";
// Size, head digest and SHA-256 describe one archive together. When an archive is replaced all
// three have to change, or checkArchive refuses it.
const qint64 englishSceneSize = 22483;
const qint64 chineseSceneSize = 22486;
const char englishSceneSha256[]
    = "9dc59fce45d401baef988fb8dc3882f30ac0abb7f8774bc788e249e70f9b36cf";
const char chineseSceneSha256[]
    = "17a66519263757811f0b376f767f1fdff538f4e0a89dd506d9d4b29a8284076b";

namespace {

// Drive letters name the same volume in either case; mount points are case-sensitive.
bool isDriveRoot(const QString &root)
{
    // "C:" and "C:/data" pass, "C:data" does not. Only forward slashes are recognised.
    if (root.size() < 2 || root.at(1) != QLatin1Char(':')
        || (root.size() > 2 && root.at(2) != QLatin1Char('/')))
        return false;
    const QChar letter = root.at(0);
    return (letter >= QLatin1Char('a') && letter <= QLatin1Char('z'))
        || (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'));
}

Qt::CaseSensitivity caseRule(const QString &root)
{
    return isDriveRoot(root) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

bool sameRoot(const QString &a, const QString &b)
{
    return a.compare(b, caseRule(a)) == 0;
}

// "/mnt/data" holds "/mnt/data/x" but not "/mnt/database".
bool holds(const QString &root, const QString &path)
{
    const Qt::CaseSensitivity cs = caseRule(root);
    if (path.compare(root, cs) == 0)
        return true;
    // A root such as "/" already ends in a slash; a second one would make a prefix that no
    // ordinary path starts with.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix, cs);
}

QString join(const QString &root, const QString &name)
{
    return (root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')) + name;
}

} // namespace

// Clearing the low 20 bits rounds down to a multiple of 1048576 bytes.
bool hasRoom(qint64 bytesAvailable)
{
    // Whole MiB only: 549.99 MiB is short, 550 MiB is enough.
    return (bytesAvailable & ~qint64(0xFFFFF)) >= minimumFreeBytes;
}

UnzipChoice chooseUnzipDir(const QList<Volume> &volumes, const QString &tempPath,
    const QString &tempRoot, qint64 tempAvailable)
{
    UnzipChoice choice;
    QString tempVolume = tempRoot;
    // For a temporary path "/mnt/tmp", both "/" and "/mnt" hold it, and "/mnt" wins because its
    // root is longer, whatever the order of the volumes.
    for (const Volume &volume : volumes) {
        // Prepending reverses the order: volumes A, B and C, all with room, give the roots C, B,
        // A.
        if (hasRoom(volume.bytesAvailable))
            choice.roots.prepend(volume.root);
        // Without a known root, the temporary folder is on the deepest volume that holds it.
        if (tempRoot.isEmpty() && holds(volume.root, tempPath)
            && volume.root.size() > tempVolume.size())
            tempVolume = volume.root;
    }
    // A figure of 0 or more was measured for the temporary folder itself and decides alone. A
    // negative one means it is unknown, and the folder is then offered only if its volume is among
    // the roots with room.
    if (tempAvailable >= 0) {
        if (hasRoom(tempAvailable))
            choice.temporaryFolder = tempPath + QLatin1Char('/');
        return choice;
    }
    for (const QString &root : qAsConst(choice.roots)) {
        if (!tempVolume.isEmpty() && sameRoot(root, tempVolume))
            choice.temporaryFolder = tempPath + QLatin1Char('/');
    }
    return choice;
}

QStringList fallbackFolders(const QString &root)
{
    return { join(root, QStringLiteral("Temp/")), join(root, QStringLiteral("tmp/")) };
}

// Input shorter than headLength is hashed as a whole.
QString headDigest(const QByteArray &head)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(head.left(headLength), QCryptographicHash::Md5).toHex());
}

// An empty result means stopped, failed or cut short. Only *stopped tells the first case apart,
// and it is never set to false here, so the caller must do that beforehand.
QString wholeDigest(const ArchiveBytes &archive, const std::atomic<bool> *stop, bool *stopped)
{
    // No more than the size found: a file that grows meanwhile is not read on for ever.
    const qint64 size = archive.size;
    platform::Sha256 hash;
    const std::unique_ptr<char[]> block(new char[digestBlock]);
    qint64 hashed = 0;
    while (hashed < size) {
        // The flag is looked at once per block, so a stop waits for one block at most.
        if (stop && stop->load()) {
            if (stopped)
                *stopped = true;
            return QString();
        }
        const qint64 got = archive.readAt(hashed, block.get(), qMin(digestBlock, size - hashed));
        if (got <= 0)
            break;
        hash.addData(block.get(), got);
        hashed += got;
    }
    // A file that ended early gives no digest, rather than one of the part that was read.
    if (hashed != size)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

ArchiveCheck checkArchive(const ArchiveBytes &archive, const std::atomic<bool> *stop)
{
    struct Shipped
    {
        qint64 size;
        const char *head;
        const char *whole;
    };
    const Shipped shipped[] = { { englishSceneSize, englishSceneDigest, englishSceneSha256 },
        { chineseSceneSize, chineseSceneDigest, chineseSceneSha256 } };

    const qint64 size = archive.size;
    QList<const Shipped *> candidates;
    for (const Shipped &one : shipped) {
        if (one.size == size)
            candidates.append(&one);
    }
    if (candidates.isEmpty())
        return { ArchiveCheck::size, QString::number(size) };

    // The buffer is no larger than the file, so a small archive is not asked for bytes it lacks.
    QByteArray head(int(qMin(headLength, size)), Qt::Uninitialized);
    const qint64 headRead = archive.readAt(0, head.data(), head.size());
    // An empty text marks a failed read; a mismatch reports the digest that was found.
    if (headRead < 0)
        return { ArchiveCheck::head, QString() };
    head.truncate(int(headRead));
    const QString headText = headDigest(head);
    // Going backwards, a removal does not shift the entries still to be visited.
    for (int i = candidates.size() - 1; i >= 0; --i) {
        if (headText != QLatin1String(candidates.at(i)->head))
            candidates.removeAt(i);
    }
    if (candidates.isEmpty())
        return { ArchiveCheck::head, headText };

    bool stopped = false;
    const QString whole = wholeDigest(archive, stop, &stopped);
    if (stopped)
        return { ArchiveCheck::stopped, QString() };
    if (whole.isEmpty())
        return { ArchiveCheck::whole, QString() };
    // Only archives whose size and head also matched are compared, so the three values must come
    // from the same one.
    for (const Shipped *one : qAsConst(candidates)) {
        if (whole == QLatin1String(one->whole))
            return {};
    }
    return { ArchiveCheck::whole, whole };
}

ArchiveCheck checkArchive(QIODevice &archive)
{
    ArchiveBytes bytes;
    bytes.size = archive.size();
    bytes.readAt = [&archive](qint64 offset, char *data, qint64 length) -> qint64 {
        if (!archive.seek(offset))
            return -1;
        qint64 done = 0;
        // A device may deliver less than was asked for, so reading goes on until the length is
        // reached or nothing more comes. A short count is therefore the end of the data.
        while (done < length) {
            const qint64 got = archive.read(data + done, length - done);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return done;
    };
    return checkArchive(bytes);
}

RenderQueue readRenderQueue(const QByteArray &json)
{
    // Text that is not JSON counts as an empty object.
    const QJsonValue queue
        = QJsonDocument::fromJson(json).object().value(QLatin1String("unRendered"));
    RenderQueue result;
    // An empty array still counts as listed, with size 0; a missing or different value leaves the
    // result at its defaults.
    if (queue.isArray()) {
        result.listed = true;
        result.size = queue.toArray().size();
    }
    return result;
}

} // namespace scenepackage
