#pragma once

#include <QString>
#include <QVector>

// The machine's graphics cards as the host describes them: every display-class PCI device that
// the kernel lists as a DRM card under settings::sysfsRoot().
namespace platform {

struct DisplayAdapter
{
    QString key; // the name of its adapter key in the registry's display-adapter layout
    QString pciAddress; // "0000:03:00.0"
    int vendorId = 0;
    int deviceId = 0;
    int revisionId = 0;
    bool primary = false; // the firmware's boot display
    QString driver; // the kernel driver that serves it ("i915", "amdgpu", "nvidia", ...)
    // Maker first: "Intel UHD Graphics 630", "AMD Radeon RX 6800/6800 XT / 6900 XT".
    QString name;
    QString driverVersion;
    quint64 memoryBytes = 0; // dedicated memory; 0 when neither the kernel nor the driver tells
};

// In card order (card0 first), each device once.
QVector<DisplayAdapter> displayAdapters();

// Video memory in use on the adapter of that name (compared as the card list compares names),
// from its driver: amdgpu's own count or NVIDIA's management library. False when no adapter of
// that name says.
bool videoMemoryInUse(const QString &adapterName, quint64 &bytes);

} // namespace platform
