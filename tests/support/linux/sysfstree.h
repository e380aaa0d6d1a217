#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A tree of graphics cards in the layout of Linux's /sys, for the program to read through
// VEXA_SYSFS_ROOT: class/drm/cardN links to the card under its PCI device's folder in devices/,
// whose "device" link leads back to that folder with its vendor, device, class and uevent files
// and its "driver" link into bus/pci/drivers/.
class SysfsTree
{
public:
    struct Card
    {
        QString address; // "0000:03:00.0"
        QByteArray vendor; // "0x1002"
        QByteArray device;
        QByteArray deviceClass = "0x030000";
        QString driver; // none: the device has no driver link and its uevent names none
        QMap<QString, QByteArray> files; // further attributes: mem_info_vram_total, ...
        QString renderNode; // "renderD128": the render node beside the card; none when empty
        QString bridge; // "0000:00:08.1": the PCI bridge it sits behind; none: the root bus's
    };

    // A display-class device at the PCI address, served by the driver.
    static Card card(const QString &address, const QByteArray &vendor, const QByteArray &device,
        const QString &driver, const QMap<QString, QByteArray> &files = {})
    {
        Card made;
        made.address = address;
        made.vendor = vendor;
        made.device = device;
        made.driver = driver;
        made.files = files;
        return made;
    }

    explicit SysfsTree(const QString &root)
        : rootDir(root)
    { }

    QString root() const { return rootDir; }
    bool addCard(int number, const Card &card) const;
    // A board's own graphics on the platform bus, devices/platform/<name> (as "fe00b200.gpu"), with
    // its device tree node's `compatible` list (entries ended by NULs as the kernel gives them;
    // none when empty) and its driver.
    bool addPlatformCard(int number, const QString &name, const QByteArray &compatible,
        const QString &driver, const QString &renderNode = QString()) const;
    // virtio-gpu as older kernels list it: the card below virtio<index>, a child of the PCI
    // function (1af4:1050, served by virtio-pci) at the address.
    bool addVirtioCard(
        int number, const QString &address, int index, const QString &renderNode = QString()) const;
    // Hyper-V's synthetic video as a generation 2 virtual machine lists it: the card below the
    // VMBus device of that instance GUID, served by the driver (hyperv_drm), no render node.
    bool addVmbusCard(int number, const QString &instance, const QString &driver) const;
    // /sys/module/<driver>/version, as a driver built apart from the kernel has it.
    bool setModuleVersion(const QString &driver, const QByteArray &version) const;

private:
    QString rootDir;
};
