/*
 * Answers the AGS calls from the display adapters the platform code lists, without the AMD
 * library. initialize copies every adapter, whatever its vendor, but succeeds only if at least one
 * is AMD's. A context it hands out belongs to the caller until deInitialize deletes it.
 */
#include "platform/ags.h"

#include "platform/displayadapters.h"

namespace platform::ags {

struct Context
{
    int version = 0;
};

namespace {

constexpr int amdVendorId = 0x1002;

} // namespace

Result initialize(int agsVersion, const Configuration &, Context *&context, GPUInfo &gpuInfo)
{
    // Reset first, so that each failing return leaves a null context and empty GPU facts.
    context = nullptr;
    gpuInfo = GPUInfo();
    if (agsVersion != version601)
        return Result::invalidArguments;

    // The same cards, under the same names, as the registry's display adapters give: a card that
    // both describe is then listed once.
    QVector<DeviceInfo> devices;
    QString amdDriverVersion;
    bool amdPresent = false;
    for (const DisplayAdapter &adapter : displayAdapters()) {
        DeviceInfo device;
        device.adapterString = adapter.name;
        device.vendorId = adapter.vendorId;
        device.deviceId = adapter.deviceId;
        device.revisionId = adapter.revisionId;
        device.isPrimaryDevice = adapter.primary;
        device.isAPU = adapter.vendorId == amdVendorId && adapter.integrated;
        device.localMemoryInBytes = adapter.memoryBytes;
        // With several AMD cards, the first one listed gives the driver version for all.
        if (adapter.vendorId == amdVendorId && !amdPresent) {
            amdPresent = true;
            amdDriverVersion = adapter.driverVersion;
        }
        devices.append(device);
    }
    if (!amdPresent)
        return Result::missingLibrary;

    gpuInfo.driverVersion = amdDriverVersion;
    gpuInfo.radeonSoftwareVersion = amdDriverVersion;
    gpuInfo.devices = devices;
    gpuInfo.numDevices = devices.size();
    context = new Context;
    context->version = agsVersion;
    return Result::success;
}

Result deInitialize(Context *context)
{
    if (!context)
        return Result::invalidArguments;
    // The pointer came by value: the caller's own copy dangles from here on.
    delete context;
    return Result::success;
}

} // namespace platform::ags
