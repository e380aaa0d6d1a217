#include "platform/ags.h"

#include <QMutex>

#include <windows.h>

// AMD's GPU Services library, version 6.0. Only the calls the probe makes are declared, with the
// library's own layouts of what they fill in (its ABI for 6.0, 64-bit).
namespace {

struct AgsConfiguration
{
    void *(__cdecl *allocCallback)(size_t size);
    void(__cdecl *freeCallback)(void *memory);
};

struct AgsDeviceInfo
{
    const char *adapterString;
    int asicFamily;
    unsigned int flags; // bit 0: an APU, bit 1: the primary device, bit 2: external
    int vendorId;
    int deviceId;
    int revisionId;
    int numCUs;
    int numWGPs;
    int numROPs;
    int coreClock;
    int memoryClock;
    int memoryBandwidth;
    float teraFlops;
    unsigned long long localMemoryInBytes;
    unsigned long long sharedMemoryInBytes;
    int numDisplays;
    void *displays;
    int eyefinityEnabled;
    int eyefinityGridWidth;
    int eyefinityGridHeight;
    int eyefinityResolutionX;
    int eyefinityResolutionY;
    int eyefinityBezelCompensated;
    int adlAdapterIndex;
    int reserved;
};

struct AgsGpuInfo
{
    int agsVersionMajor;
    int agsVersionMinor;
    int agsVersionPatch;
    int isWACKCompliant;
    const char *driverVersion;
    const char *radeonSoftwareVersion;
    int numDevices;
    AgsDeviceInfo *devices;
};

struct AgsContext;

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
