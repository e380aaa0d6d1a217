/*
 * Mounts a tmpfs, uses up its space and unmounts it again on destruction, keeping the mount point
 * only once mounting succeeded.
 */
#include "smallvolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>

namespace testsupport {

SmallVolume::~SmallVolume()
{
    // A plain umount fails while something still uses the volume; -l then detaches it at once.
    if (!point.isEmpty() && QProcess::execute("umount", { point }) != 0)
        QProcess::execute("umount", { "-l", point });
}

bool SmallVolume::mount(const QString &folder, const QString &options)
{
    QDir().mkpath(folder);
    if (QProcess::execute("mount", { "-t", "tmpfs", "-o", options, "tmpfs", folder }) != 0)
        return false;
    point = folder;
    return true;
}

bool SmallVolume::fill()
{
    QFile filler(point + "/filler");
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    // Unbuffered writes show a full disk immediately. Blocks go first, then single bytes take what
    // a short write left.
    while (filler.write(block) == block.size()) { }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1) { }
    filler.close();
    QFile probe(point + "/probe");
    const bool full
        = !probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || probe.write("x") != 1;
    probe.close();
    probe.remove();
    return full;
}

bool SmallVolume::fillLeaving(int pages)
{
    if (!fill())
        return false;
    QFile filler(point + "/filler");
    // For 2 pages the filler shrinks by 8192 bytes, and exactly that much must then be available.
    if (!filler.resize(filler.size() - qint64(pages) * 4096))
        return false;
    return QStorageInfo(point).bytesAvailable() == qint64(pages) * 4096;
}

} // namespace testsupport
