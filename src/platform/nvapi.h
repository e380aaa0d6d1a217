#pragma once

#include <QtGlobal>

// NVIDIA's driver interface, as far as the probe uses it: the first physical GPU's name, its
// dedicated video memory and the driver's version number. Every call answers with a status,
// 0 for success. On Windows the answers come from the driver's nvapi64.dll; on Linux from
// NVIDIA's management library. Either is loaded at run time.
namespace platform::nvapi {

using Status = int;

enum : Status {
    ok = 0,
    error = -1,
    libraryNotFound = -2,
    noImplementation = -3,
    apiNotInitialized = -4,
    invalidArgument = -5,
    nvidiaDeviceNotFound = -6,
    endEnumeration = -7,
    invalidHandle = -8,
    incompatibleStructVersion = -9,
};

constexpr int maximumPhysicalGpus = 64;
constexpr int shortStringSize = 64;
using ShortString = char[shortStringSize];

struct PhysicalGpu;
using PhysicalGpuHandle = PhysicalGpu *;

// Sizes are in KB.
struct MemoryInfo
{
    quint32 version;
    quint32 dedicatedVideoMemory;
    quint32 availableDedicatedVideoMemory;
    quint32 systemVideoMemory;
    quint32 sharedSystemMemory;
    quint32 currentAvailableDedicatedVideoMemory;
    quint32 dedicatedVideoMemoryEvictionsSize;
    quint32 dedicatedVideoMemoryEvictionCount;
};
// The structure's size and its layout's revision, as the caller must set them.
constexpr quint32 memoryInfoVersion = sizeof(MemoryInfo) | (3u << 16);

// Loads the driver library; every other call but getErrorMessage needs it.
Status initialize();
Status unload();

Status enumPhysicalGPUs(PhysicalGpuHandle (&handles)[maximumPhysicalGpus], quint32 &count);
// The name as a NUL-terminated UTF-8 text.
Status getFullName(PhysicalGpuHandle gpu, ShortString &name);
// `info` must be zero-filled with its version set to memoryInfoVersion.
Status getMemoryInfo(PhysicalGpuHandle gpu, MemoryInfo &info);
// The version number is major * 100 + minor (53141 for 531.41).
Status getDriverAndBranchVersion(quint32 &version, ShortString &branch);

// The text for a status; an empty text, and a failure, when the driver library cannot say
// (it is not there at all).
Status getErrorMessage(Status status, ShortString &text);

} // namespace platform::nvapi
