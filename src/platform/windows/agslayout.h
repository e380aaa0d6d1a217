#pragma once

#include <cstddef>

// AMD's GPU Services library, version 6.0: the layouts of what its two calls that the probe
// makes fill in (its interface for 64-bit Windows), declared from what the probe reads. The
// program and the suite's stand-in of the library read the same declarations.
namespace agslayout {

struct AgsConfiguration
{
    void *(__cdecl *allocCallback)(std::size_t size);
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

// The library's own state, known to the caller only by its address.
struct AgsContext;

} // namespace agslayout
