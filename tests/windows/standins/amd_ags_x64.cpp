// AMD's GPU Services library, 6.0, as far as the probe calls it, answering with one fixture
// device. The environment changes it for one test: FAKE_AGS_NAME, FAKE_AGS_MEMORY_BYTES,
// FAKE_AGS_APU (1 for a card that is part of the processor), and FAKE_AGS_FAIL
// ("agsInitialize" or "agsDeInitialize") to make that call fail.
#include <cstdlib>
#include <cstring>

namespace {

struct DeviceInfo
{
    const char *adapterString;
    int asicFamily;
    unsigned int flags;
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

struct GpuInfo
{
    int agsVersionMajor;
    int agsVersionMinor;
    int agsVersionPatch;
    int isWACKCompliant;
    const char *driverVersion;
    const char *radeonSoftwareVersion;
    int numDevices;
    DeviceInfo *devices;
};

bool failing(const char *function)
{
    const char *fail = std::getenv("FAKE_AGS_FAIL");
    return fail && std::strcmp(fail, function) == 0;
}

const char *setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

DeviceInfo device;
int context; // its address is the context handed out

} // namespace

extern "C" {

__declspec(dllexport) int __cdecl agsInitialize(
    int version, const void *, void **contextOut, GpuInfo *info)
{
    if (!contextOut || !info || version != ((6 << 22) | (0 << 12) | 1))
        return 2; // invalid arguments
    if (failing("agsInitialize"))
        return 1;
    device = DeviceInfo();
    device.adapterString = setting("FAKE_AGS_NAME", "AMD Radeon RX 6800 XT");
    device.flags = (std::strcmp(setting("FAKE_AGS_APU", "0"), "1") == 0 ? 1u : 0u) | 2u;
    device.vendorId = 0x1002;
    device.deviceId = 0x73BF;
    device.revisionId = 0xC1;
    device.localMemoryInBytes
        = std::strtoull(setting("FAKE_AGS_MEMORY_BYTES", "17163091968"), nullptr, 10);
    *info = GpuInfo();
    info->agsVersionMajor = 6;
    info->driverVersion = "23.10.23.03-230720a-394203C-AMD-Software-Adrenalin-Edition";
    info->radeonSoftwareVersion = "23.7.2";
    info->numDevices = 1;
    info->devices = &device;
    *contextOut = &context;
    return 0;
}

__declspec(dllexport) int __cdecl agsDeInitialize(void *handed)
{
    if (handed != &context)
        return 2;
    return failing("agsDeInitialize") ? 1 : 0;
}

} // extern "C"
