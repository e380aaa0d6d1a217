/*
 * Writes a small imitation of Linux's /sys below a root folder: real files under devices/, and
 * relative links that tie the class, device and driver folders together. addCard() makes the
 * folders first, then the attribute files, then the links, and stops at the first failure, leaving
 * what it has already written.
 */
#include "sysfstree.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// The kernel's links are relative, so that the tree reads the same wherever it lies.
bool link(const QString &target, const QString &path)
{
    // symlink() fails when the path is taken, so an old link goes first; the same card can then be
    // added again.
    QFile::remove(path);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData())
        == 0;
}

} // namespace

bool SysfsTree::addCard(int number, const Card &card) const
{
    const QString name = QStringLiteral("card%1").arg(number);
    const QString device = rootDir + QStringLiteral("/devices/pci0000:00/") + card.address;
    const QString drmCard = device + QStringLiteral("/drm/") + name;
    if (!QDir().mkpath(drmCard) || !QDir().mkpath(rootDir + QStringLiteral("/class/drm")))
        return false;

    QByteArray uevent;
    if (!card.driver.isEmpty())
        uevent += "DRIVER=" + card.driver.toUtf8() + '\n';
    // mid(2) drops the "0x": class "0x030000" is written as 030000, and an ID such as "0x73bf"
    // becomes 73BF in the next line.
    uevent += "PCI_CLASS=" + card.deviceClass.mid(2) + '\n';
    uevent += "PCI_ID=" + card.vendor.mid(2).toUpper() + ':' + card.device.mid(2).toUpper() + '\n';
    uevent += "PCI_SLOT_NAME=" + card.address.toUtf8() + '\n';
    QMap<QString, QByteArray> files = card.files;
    // Inserted after the copy, so these four replace entries of the same name in card.files.
    files.insert(QStringLiteral("vendor"), card.vendor + '\n');
    files.insert(QStringLiteral("device"), card.device + '\n');
    files.insert(QStringLiteral("class"), card.deviceClass + '\n');
    files.insert(QStringLiteral("uevent"), uevent);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!testsupport::writeFile(device + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    if (!testsupport::writeFile(drmCard + QStringLiteral("/uevent"),
            QStringLiteral("MAJOR=226\nMINOR=%1\nDEVNAME=dri/%2\n").arg(number).arg(name).toUtf8()))
        return false;

    // A link's target is resolved from the folder that holds the link: three steps up from
    // devices/pci0000:00/<address> is the root.
    if (!card.driver.isEmpty()) {
        const QString drivers = rootDir + QStringLiteral("/bus/pci/drivers/") + card.driver;
        if (!QDir().mkpath(drivers)
            || !link(QStringLiteral("../../../bus/pci/drivers/") + card.driver,
                device + QStringLiteral("/driver")))
            return false;
    }
    // From <address>/drm/cardN three steps up is pci0000:00, hence the address again in the
    // target. From class/drm two steps reach the root.
    return link(QStringLiteral("../../../") + card.address, drmCard + QStringLiteral("/device"))
        && link(QStringLiteral("../../devices/pci0000:00/") + card.address + QStringLiteral("/drm/")
                + name,
            rootDir + QStringLiteral("/class/drm/") + name);
}

bool SysfsTree::setModuleVersion(const QString &driver, const QByteArray &version) const
{
    return testsupport::writeFile(
        rootDir + QStringLiteral("/module/") + driver + QStringLiteral("/version"), version);
}
