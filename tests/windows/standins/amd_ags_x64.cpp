// A stand-in for AMD's GPU Services library in the Windows suite, where Wine has none: one AMD
// card, the primary device, with fixed answers to the two calls the probe makes, in the layouts
// the program reads.
#include "platform/windows/agslayout.h"

namespace {

using namespace agslayout;

constexpr int success = 0;
constexpr int invalidArguments = 2;

AgsDeviceInfo card;
int context; // the library's context: its address alone is handed out

} // namespace

extern "C" __declspec(dllexport) int __cdecl agsInitialize(
    int, const AgsConfiguration *, void **outContext, AgsGpuInfo *info)
{
    if (!outContext || !info)
        return invalidArguments;
    card = AgsDeviceInfo();
    card.adapterString = "AMD Radeon RX 6800 XT";
    card.flags = 2u;
    card.vendorId = 0x1002;
    card.deviceId = 0x73BF;
    card.revisionId = 0xC1;
    card.localMemoryInBytes = 16ull * 1024 * 1024 * 1024;
    *info = AgsGpuInfo();
    info->agsVersionMajor = 6;
    info->driverVersion = "23.10.23.03-230720a-394204C-AMD-Software-Adrenalin-Edition";
    info->radeonSoftwareVersion = "23.7.2";
    info->numDevices = 1;
    info->devices = &card;
    *outContext = &context;
    return success;
}

extern "C" __declspec(dllexport) int __cdecl agsDeInitialize(void *libraryContext)
{
    return libraryContext == &context ? success : invalidArguments;
}
