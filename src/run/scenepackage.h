#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The rules of the benchmark scene package: which archive is genuine, where it may be unpacked,
// and what the unpacked scene must hold.
namespace scenepackage {

// The archive shipped with each scene: its exact length and the digest of its first 1024 bytes.
extern const char englishSceneDigest[];
extern const char chineseSceneDigest[];
extern const qint64 englishSceneSize;
extern const qint64 chineseSceneSize;
// The SHA-256 of each whole archive, as 64 lowercase hex characters.
extern const char englishSceneSha256[];
extern const char chineseSceneSha256[];

// Space a volume must have available, in whole MiB, to take the unpacked scene.
constexpr qint64 minimumFreeBytes = 550LL * 1048576;

struct Volume
{
    QString root; // "D:/", "/mnt/data"
    qint64 bytesAvailable; // negative when unknown
};

struct UnzipChoice
{
    // The temporary folder followed by "/", when its own volume has room; else empty.
    QString temporaryFolder;
    // Roots of the volumes with room, the one reported last first.
    QStringList roots;
};

// Whether that many bytes available take the scene, in whole MiB.
bool hasRoom(qint64 bytesAvailable);

// tempPath is the user's temporary folder ("/" separators, none at the end) and tempRoot the
// root of the volume that holds it. tempAvailable is what the system says is available in the
// folder itself, which counts over its volume's when known (not negative): a plain chroot's
// table of volumes has none for its own root, nor for the folders on it.
UnzipChoice chooseUnzipDir(const QList<Volume> &volumes, const QString &tempPath,
    const QString &tempRoot, qint64 tempAvailable = -1);

// Folders on a volume, in the order they are tried, that may receive the scene when the
// temporary folder cannot: "<root>/Temp/", which may be created, then "<root>/tmp/", which
// must already be there.
QStringList fallbackFolders(const QString &root);

// MD5 of the first 1024 bytes (or fewer, in a shorter file), as 32 lowercase hex characters.
QString headDigest(const QByteArray &head);
constexpr qint64 headLength = 1024;

// Whether a file is one of the shipped archives, judged before anything of it is unpacked: its
// size must be one of theirs, then the digest of its first KiB that of an archive of that size,
// then the digest of all of it. A file of another size is not read at all.
struct ArchiveCheck
{
    enum Fault { none, size, head, whole, stopped };
    Fault fault = none;
    QString value; // the size, or the digest, that no shipped archive has
};
// The archive's bytes as the check reads them: its size, and a read of up to length bytes at an
// offset that answers the count read (-1 on an error).
struct ArchiveBytes
{
    qint64 size = -1;
    std::function<qint64(qint64 offset, char *data, qint64 length)> readAt;
};
// When stop becomes true the check ends after the block it is reading, as "stopped"; it may run
// on any thread.
ArchiveCheck checkArchive(const ArchiveBytes &archive, const std::atomic<bool> *stop = nullptr);
ArchiveCheck checkArchive(QIODevice &archive);
// The SHA-256 of the archive's first size bytes, read as the check reads them, as 64 lowercase
// hex characters; "" when fewer could be read, or when stop became true (then *stopped is set).
QString wholeDigest(
    const ArchiveBytes &archive, const std::atomic<bool> *stop = nullptr, bool *stopped = nullptr);
// The whole archive's digest reads blocks of this size.
constexpr qint64 digestBlock = 1 << 18;

// What the render queue file says of its queue of scenes still to be rendered.
struct RenderQueue
{
    bool listed = false; // "unRendered" holds an array
    int size = 0; // and this many entries
};
RenderQueue readRenderQueue(const QByteArray &json);
// The queue file is small; anything larger than this is not read and counts as no JSON.
constexpr qint64 renderQueueFileLimit = 16LL * 1024 * 1024;

} // namespace scenepackage
