#pragma once

#include <QString>

// NVIDIA's management library as the platform layer itself asks it about one card, found by its
// PCI address, for the display adapters and the video memory in use.
namespace platform::nvml {

struct Device
{
    QString name;
    QString driverVersion; // the driver's own version text, such as 550.54.14
    quint64 totalBytes = 0;
    quint64 usedBytes = 0;
};

// False when the library is absent, fails, or knows no card at that address ("0000:01:00.0").
bool device(const QString &pciAddress, Device &device);

// The first card the library lists under that name (compared without regard to letter case), for
// a card the kernel lists no DRM device of (nvidia-drm not loaded). False when there is none.
bool deviceNamed(const QString &name, Device &device);

} // namespace platform::nvml
