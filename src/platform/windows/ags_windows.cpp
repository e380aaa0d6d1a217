#include "platform/ags.h"

#include "platform/windows/agslayout.h"

#include <QMutex>

#include <windows.h>

namespace {

using namespace agslayout;

using Initialize = int(__cdecl *)(int, const AgsConfiguration *, AgsContext **, AgsGpuInfo *);
using DeInitialize = int(__cdecl *)(AgsContext *);

// More devices than this is no answer of a real machine's.
constexpr int maximumDevices = 64;

} // namespace

namespace platform::ags {

// What the probe holds between the two calls: the library and its own context.
struct Context
{
    HMODULE module = nullptr;
    AgsContext *library = nullptr;
    DeInitialize deInitialize = nullptr;
};

namespace {

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

DeviceInfo deviceOf(const AgsDeviceInfo &device)
{
    DeviceInfo info;
    info.adapterString = text(device.adapterString);
    info.vendorId = device.vendorId;
    info.deviceId = device.deviceId;
    info.revisionId = device.revisionId;
    info.isAPU = device.flags & 1u;
    info.isPrimaryDevice = device.flags & 2u;
    info.localMemoryInBytes = device.localMemoryInBytes;
    return info;
}

} // namespace

Result initialize(int agsVersion, const Configuration &config, Context *&context, GPUInfo &gpuInfo)
{
    context = nullptr;
    HMODULE module = ::LoadLibraryW(L"amd_ags_x64.dll");
    if (!module)
        return Result::missingLibrary;
    const auto start = reinterpret_cast<Initialize>(
        reinterpret_cast<void *>(::GetProcAddress(module, "agsInitialize")));
    const auto end = reinterpret_cast<DeInitialize>(
        reinterpret_cast<void *>(::GetProcAddress(module, "agsDeInitialize")));
    AgsConfiguration configuration = { config.allocCallback, config.freeCallback };
    AgsContext *library = nullptr;
    AgsGpuInfo info = {};
    if (!start || !end || start(agsVersion, &configuration, &library, &info) != 0) {
        ::FreeLibrary(module);
        return Result::failure;
    }
    gpuInfo = GPUInfo();
    gpuInfo.driverVersion = text(info.driverVersion);
    gpuInfo.radeonSoftwareVersion = text(info.radeonSoftwareVersion);
    const int count = info.devices ? qBound(0, info.numDevices, maximumDevices) : 0;
    gpuInfo.numDevices = count;
    for (int i = 0; i < count; ++i)
        gpuInfo.devices.append(deviceOf(info.devices[i]));
    context = new Context { module, library, end };
    return Result::success;
}

Result deInitialize(Context *context)
{
    if (!context)
        return Result::invalidArguments;
    const int result = context->deInitialize(context->library);
    ::FreeLibrary(context->module);
    delete context;
    return result == 0 ? Result::success : Result::failure;
}

} // namespace platform::ags
