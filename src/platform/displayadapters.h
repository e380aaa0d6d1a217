#pragma once

#include <QString>
#include <QVector>

// The machine's graphics cards as the host describes them. On Windows the registry's own
// display-adapter keys describe them and this list is empty. On Linux: every DRM card the kernel
// lists under the sysfs root, a display-class PCI device, a device of the platform bus (a board's
// own graphics) or Hyper-V's synthetic video on VMBus, a virtio device followed to the PCI
// function it belongs to. Software devices (vgem, vkms), which no bus or firmware made, are no
// cards.
namespace platform {

struct DisplayAdapter
{
    QString key; // the name of its adapter key in the registry's display-adapter layout
    QString pciAddress; // "0000:03:00.0"; empty for a device that is not on the PCI bus
    int vendorId = 0;
    int deviceId = 0;
    int revisionId = 0;
    bool primary = false; // the firmware's boot display
    // Part of the processor: its memory, if any is reported, is a share of the system's (an
    // Intel card on the root bus, an AMD APU, a board's own graphics).
    bool integrated = false;
    // A render node beside its card; without one the device only drives screens (a board's
    // display controller, a server's BMC, a virtual machine's framebuffer).
    bool renders = false;
    QString driver; // the kernel driver that serves it ("i915", "amdgpu", "nvidia", ...)
    // Maker first: "Intel UHD Graphics 630", "AMD Radeon RX 6800/6800 XT / 6900 XT".
    QString name;
    QString driverVersion;
    quint64 memoryBytes = 0; // dedicated memory; 0 when neither the kernel nor the driver tells
};

// In card order (card0 first), each device once.
QVector<DisplayAdapter> displayAdapters();

// While one lives, the cards are described once for its thread: a probe asks for them again and
// again (the registry's adapter keys value by value, AGS, the card's details), and a description
// reads the PCI ID database and asks each card's driver. Only the memory in use is still asked
// afresh. Without one, every question describes the cards anew. They nest; the outermost owns
// the description.
class CardSurvey
{
public:
    CardSurvey();
    ~CardSurvey();
    CardSurvey(const CardSurvey &) = delete;
    CardSurvey &operator=(const CardSurvey &) = delete;
};

// Video memory in use on the adapter of that name (compared as the card list compares names),
// from its driver: amdgpu's own count or NVIDIA's management library. False when no adapter of
// that name says.
bool videoMemoryInUse(const QString &adapterName, quint64 &bytes);
// The same for the adapter at that PCI address when one is given and the host lists it: of two
// cards whose names contain each other ("RX 7900 XT", "RX 7900 XTX"), or of two of one name, the
// one meant.
bool videoMemoryInUse(const QString &adapterName, const QString &pciAddress, quint64 &bytes);

} // namespace platform
