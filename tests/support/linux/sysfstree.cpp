/*
 * Builds folders, attribute files and relative links below rootDir in the shape of the kernel's
 * sysfs, for code that finds graphics cards there. Each of the card methods makes a device folder
 * under devices, gives it its files and its bus and driver links, and links the card from
 * class/drm. PCI cards are built whole by addCard; the platform, virtio and VMBus ones share
 * driverLink and linkCard, and the virtio one starts from addCard. A method stops at the first
 * step that fails, returns false and leaves what it has already made.
 */
#include "linux/sysfstree.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// The kernel's links are relative, so that the tree reads the same wherever it lies.
bool link(const QString &target, const QString &path)
{
    // symlink refuses a path that exists, so an earlier link is taken away first; this lets a card
    // be added again under the same number. The target itself is not checked, so a wrong number of
    // "../" goes unnoticed here.
    QFile::remove(path);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData())
        == 0;
}

} // namespace

bool SysfsTree::addCard(int number, const Card &card) const
{
    const QString name = QStringLiteral("card%1").arg(number);
    // A bridge puts the device one folder deeper, and up adds the "../" that its links then need.
    // Address 0000:01:00.0 behind bridge 0000:00:01.0 lies in
    // devices/pci0000:00/0000:00:01.0/0000:01:00.0, four folders below the root instead of three.
    const QString below = card.bridge.isEmpty() ? QString() : card.bridge + QLatin1Char('/');
    const QString up = card.bridge.isEmpty() ? QString() : QStringLiteral("../");
    const QString device = rootDir + QStringLiteral("/devices/pci0000:00/") + below + card.address;
    const QString drmCard = device + QStringLiteral("/drm/") + name;
    if (!QDir().mkpath(drmCard) || !QDir().mkpath(rootDir + QStringLiteral("/class/drm")))
        return false;

    QByteArray uevent;
    if (!card.driver.isEmpty())
        uevent += "DRIVER=" + card.driver.toUtf8() + '\n';
    uevent += "PCI_CLASS=" + card.deviceClass.mid(2) + '\n';
    // mid(2) drops the "0x": vendor 0x10de with device 0x2704 becomes PCI_ID=10DE:2704.
    uevent += "PCI_ID=" + card.vendor.mid(2).toUpper() + ':' + card.device.mid(2).toUpper() + '\n';
    uevent += "PCI_SLOT_NAME=" + card.address.toUtf8() + '\n';
    // The card's extra files go in first, so the four inserted below replace any of the same name
    // and always agree with the card's own fields.
    QMap<QString, QByteArray> files = card.files;
    files.insert(QStringLiteral("vendor"), card.vendor + '\n');
    files.insert(QStringLiteral("device"), card.device + '\n');
    files.insert(QStringLiteral("class"), card.deviceClass + '\n');
    files.insert(QStringLiteral("uevent"), uevent);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!testsupport::writeFile(device + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    // Made for a card without a driver too, when bus/pci may not exist yet; the bus name can still
    // be read from the link's text.
    if (!link(up + QStringLiteral("../../../bus/pci"), device + QStringLiteral("/subsystem")))
        return false;
    // The render node is just a folder beside the card's; an empty name means that the card has
    // none.
    if (!card.renderNode.isEmpty()
        && !QDir().mkpath(device + QStringLiteral("/drm/") + card.renderNode))
        return false;
    // 226 is the kernel's major number for DRM devices, and the card's number serves as the minor:
    // card1 gets MINOR=1 and DEVNAME=dri/card1.
    if (!testsupport::writeFile(drmCard + QStringLiteral("/uevent"),
            QStringLiteral("MAJOR=226\nMINOR=%1\nDEVNAME=dri/%2\n").arg(number).arg(name).toUtf8()))
        return false;

    // Without a driver there is neither a driver link nor a DRIVER line in uevent, as for a device
    // that no driver has claimed.
    if (!card.driver.isEmpty()) {
        const QString drivers = rootDir + QStringLiteral("/bus/pci/drivers/") + card.driver;
        if (!QDir().mkpath(drivers)
            || !link(up + QStringLiteral("../../../bus/pci/drivers/") + card.driver,
                device + QStringLiteral("/driver")))
            return false;
    }
    // From drm/cardN, three steps up reach the folder that holds the device, whether that is the
    // bridge or the PCI root, so this link needs no extra "../" for a bridge. The class/drm link
    // starts from the root and must name the bridge through below.
    return link(QStringLiteral("../../../") + card.address, drmCard + QStringLiteral("/device"))
        && link(QStringLiteral("../../devices/pci0000:00/") + below + card.address
                + QStringLiteral("/drm/") + name,
            rootDir + QStringLiteral("/class/drm/") + name);
}

namespace {

// The DRM card `name` below `parent` (a path below the root), linked from class/drm.
bool linkCard(
    const QString &root, const QString &parent, const QString &name, const QString &renderNode)
{
    // Unlike addCard, this writes no uevent for the card itself, and the parent's depth does not
    // matter, since both links are counted from fixed places.
    const QString drmCard = root + QLatin1Char('/') + parent + QStringLiteral("/drm/") + name;
    if (!QDir().mkpath(drmCard) || !QDir().mkpath(root + QStringLiteral("/class/drm")))
        return false;
    if (!renderNode.isEmpty()
        && !QDir().mkpath(root + QLatin1Char('/') + parent + QStringLiteral("/drm/") + renderNode))
        return false;
    // cardN/device leads back to the parent: two folders up from the card.
    return link(QStringLiteral("../.."), drmCard + QStringLiteral("/device"))
        && link(QStringLiteral("../../") + parent + QStringLiteral("/drm/") + name,
            root + QStringLiteral("/class/drm/") + name);
}

// Makes the driver's folder on the bus and the device's driver and subsystem links. The depth is
// the number of folders from the root down to the device, so devices/platform/NAME takes 3; it
// must change together with the path the caller builds.
bool driverLink(const QString &root, const QString &device, const QString &bus,
    const QString &driver, int depth)
{
    QString up;
    for (int i = 0; i < depth; ++i)
        up += QStringLiteral("../");
    return QDir().mkpath(
               root + QStringLiteral("/bus/") + bus + QStringLiteral("/drivers/") + driver)
        && link(up + QStringLiteral("bus/") + bus + QStringLiteral("/drivers/") + driver,
            device + QStringLiteral("/driver"))
        && link(up + QStringLiteral("bus/") + bus, device + QStringLiteral("/subsystem"));
}

} // namespace

// A card on the platform bus, as on a system-on-chip, which has no PCI address or vendor files. An
// empty compatible leaves out of_node and the OF_COMPATIBLE_0 line; an empty driver leaves the
// device unbound.
bool SysfsTree::addPlatformCard(int number, const QString &name, const QByteArray &compatible,
    const QString &driver, const QString &renderNode) const
{
    const QString parent = QStringLiteral("devices/platform/") + name;
    const QString device = rootDir + QLatin1Char('/') + parent;
    if (!QDir().mkpath(device))
        return false;
    QByteArray uevent;
    if (!driver.isEmpty())
        uevent += "DRIVER=" + driver.toUtf8() + '\n';
    if (!compatible.isEmpty()) {
        // The kernel's of_node is a link into the device tree under /sys/firmware.
        const QString node = QStringLiteral("firmware/devicetree/base/soc/") + name;
        if (!testsupport::writeFile(
                rootDir + QLatin1Char('/') + node + QStringLiteral("/compatible"), compatible)
            || !link(QStringLiteral("../../../") + node, device + QStringLiteral("/of_node")))
            return false;
        // The property holds strings that each end in a NUL byte, and only the first goes into
        // uevent: "a,b\0c,d\0" gives OF_COMPATIBLE_0=a,b. The compatible file above keeps the
        // whole list.
        uevent += "OF_COMPATIBLE_0=" + compatible.left(compatible.indexOf('\0')) + '\n';
    }
    if (!testsupport::writeFile(device + QStringLiteral("/uevent"), uevent))
        return false;
    // driverLink would make both links, so an unbound device gets its subsystem link here by
    // itself.
    if (driver.isEmpty()) {
        if (!link(QStringLiteral("../../../bus/platform"), device + QStringLiteral("/subsystem")))
            return false;
    } else if (!driverLink(rootDir, device, QStringLiteral("platform"), driver, 3)) {
        return false;
    }
    return linkCard(rootDir, parent, QStringLiteral("card%1").arg(number), renderNode);
}

// The card hangs from a virtio device below the PCI function, not from the function itself. With
// address 0000:00:02.0 and index 0 its parent is devices/pci0000:00/0000:00:02.0/virtio0, so a
// reader has to go one folder up to reach the PCI address.
bool SysfsTree::addVirtioCard(
    int number, const QString &address, int index, const QString &renderNode) const
{
    Card function = card(address, "0x1af4", "0x1050", QStringLiteral("virtio-pci"));
    function.deviceClass = "0x038000";
    // The function itself has no card: it is made as one and its card taken away again.
    if (!addCard(number, function))
        return false;
    const QString functionPath = rootDir + QStringLiteral("/devices/pci0000:00/") + address;
    // This must come before linkCard makes the same card number below virtioN; otherwise the
    // function would keep a second card folder of that name.
    QDir(functionPath + QStringLiteral("/drm")).removeRecursively();
    QFile::remove(rootDir + QStringLiteral("/class/drm/card%1").arg(number));
    const QString parent
        = QStringLiteral("devices/pci0000:00/") + address + QStringLiteral("/virtio%1").arg(index);
    // The virtio device has identity files of its own, and they differ from the function's: device
    // is 0x0010 here and 0x1050 on the PCI side, which is 0x1040 plus the virtio device number.
    const QString device = rootDir + QLatin1Char('/') + parent;
    if (!QDir().mkpath(device)
        || !testsupport::writeFile(device + QStringLiteral("/uevent"),
            "DRIVER=virtio_gpu\nMODALIAS=virtio:d00000010v00001AF4\n")
        || !testsupport::writeFile(device + QStringLiteral("/vendor"), "0x1af4\n")
        || !testsupport::writeFile(device + QStringLiteral("/device"), "0x0010\n")
        || !driverLink(rootDir, device, QStringLiteral("virtio"), QStringLiteral("virtio_gpu"), 4))
        return false;
    return linkCard(rootDir, parent, QStringLiteral("card%1").arg(number), renderNode);
}

// A card on Hyper-V's VMBus, known by GUIDs: it gets class_id and device_id instead of vendor and
// device files, and no PCI folder lies above it. The instance is given without braces, as it names
// the folder bare and is wrapped in them for device_id.
bool SysfsTree::addVmbusCard(int number, const QString &instance, const QString &driver) const
{
    // Five fixed folders and the instance make the depth of 6 passed to driverLink.
    const QString parent
        = QStringLiteral("devices/LNXSYSTM:00/LNXSYBUS:00/ACPI0004:00/VMBUS:00/") + instance;
    const QString device = rootDir + QLatin1Char('/') + parent;
    if (!QDir().mkpath(device)
        || !testsupport::writeFile(
            device + QStringLiteral("/class_id"), "{da0a7802-e377-4aac-8e77-0558eb1073f8}\n")
        || !testsupport::writeFile(
            device + QStringLiteral("/device_id"), QStringLiteral("{%1}\n").arg(instance).toUtf8())
        || !testsupport::writeFile(device + QStringLiteral("/uevent"),
            "DRIVER=" + driver.toUtf8() + "\nMODALIAS=vmbus:0278a0da77e3ac4a8e770558eb1073f8\n")
        || !driverLink(rootDir, device, QStringLiteral("vmbus"), driver, 6))
        return false;
    // The empty name means no render node, so only the card folder is made.
    return linkCard(rootDir, parent, QStringLiteral("card%1").arg(number), QString());
}

// The version belongs to the module, not to a card: all cards with the same driver share it, and
// it can be set before or after they are added.
bool SysfsTree::setModuleVersion(const QString &driver, const QByteArray &version) const
{
    return testsupport::writeFile(
        rootDir + QStringLiteral("/module/") + driver + QStringLiteral("/version"), version);
}
