#pragma once

#include <QString>
#include <QVector>

// AMD's GPU services, as far as the probe uses them: the driver's version texts and, per
// graphics device, its name, ids, kind and local memory. On Windows the answers come from AMD's
// library, amd_ags_x64.dll; on Linux from the kernel's description of the devices under its
// sysfs root.
namespace platform::ags {

enum class Result {
    success = 0,
    failure,
    invalidArguments,
    missingLibrary,
};

constexpr int makeVersion(int major, int minor, int patch)
{
    return (major << 22) | (minor << 12) | patch;
}
constexpr int version601 = makeVersion(6, 0, 1);

// Memory callbacks for the library's own allocations; none means its defaults.
struct Configuration
{
    void *(*allocCallback)(size_t size) = nullptr;
    void (*freeCallback)(void *memory) = nullptr;
};

struct DeviceInfo
{
    QString adapterString;
    int vendorId = 0;
    int deviceId = 0;
    int revisionId = 0;
    bool isAPU = false;
    bool isPrimaryDevice = false;
    quint64 localMemoryInBytes = 0;
};

struct GPUInfo
{
    QString driverVersion;
    QString radeonSoftwareVersion;
    int numDevices = 0;
    QVector<DeviceInfo> devices;
};

struct Context;

// Succeeds only where an AMD device is present; `context` then lives until deInitialize.
Result initialize(int agsVersion, const Configuration &config, Context *&context, GPUInfo &gpuInfo);
Result deInitialize(Context *context);

} // namespace platform::ags
