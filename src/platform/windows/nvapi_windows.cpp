#include "platform/nvapi.h"

#include <QMutex>

#include <cstring>

#include <windows.h>

// NVIDIA's driver library has one entry point, which hands out the others by their published
// interface identifiers. Only the calls the probe makes are asked for, with the shapes the
// probe's own declarations give them.
namespace {

using Interface = void *(__cdecl *)(unsigned int id);

enum : unsigned int {
    initializeId = 0x0150E828u,
    unloadId = 0xD22BDD7Eu,
    enumPhysicalGpusId = 0xE5AC921Fu,
    getFullNameId = 0xCEEE8E9Fu,
    getMemoryInfoId = 0x07F9B368u,
    getDriverAndBranchVersionId = 0x2926AAADu,
    getErrorMessageId = 0x6C2D048Cu,
};

using namespace platform::nvapi;

struct Library
{
    HMODULE module = nullptr;
    Interface query = nullptr;

    void *entry(unsigned int id) const { return query ? query(id) : nullptr; }
};

QMutex libraryLock;
Library library; // under libraryLock

// The entry of that identifier, or none while the library is not loaded or lacks it.
template <typename Function> Function entry(unsigned int id)
{
    const QMutexLocker locked(&libraryLock);
    return reinterpret_cast<Function>(library.entry(id));
}

} // namespace

namespace platform::nvapi {

Status initialize()
{
    {
        const QMutexLocker locked(&libraryLock);
        if (!library.module) {
            library.module = ::LoadLibraryW(L"nvapi64.dll");
            if (!library.module)
                return libraryNotFound;
            library.query = reinterpret_cast<Interface>(
                reinterpret_cast<void *>(::GetProcAddress(library.module, "nvapi_QueryInterface")));
        }
    }
    const auto call = entry<Status(__cdecl *)()>(initializeId);
    return call ? call() : noImplementation;
}

Status unload()
{
    const auto call = entry<Status(__cdecl *)()>(unloadId);
    const Status status = call ? call() : apiNotInitialized;
    const QMutexLocker locked(&libraryLock);
    if (library.module)
        ::FreeLibrary(library.module);
    library = Library();
    return status;
}

Status enumPhysicalGPUs(PhysicalGpuHandle (&handles)[maximumPhysicalGpus], quint32 &count)
{
    const auto call = entry<Status(__cdecl *)(PhysicalGpuHandle *, quint32 *)>(enumPhysicalGpusId);
    return call ? call(handles, &count) : apiNotInitialized;
}

Status getFullName(PhysicalGpuHandle gpu, ShortString &name)
{
    const auto call = entry<Status(__cdecl *)(PhysicalGpuHandle, char *)>(getFullNameId);
    return call ? call(gpu, name) : apiNotInitialized;
}

Status getMemoryInfo(PhysicalGpuHandle gpu, MemoryInfo &info)
{
    const auto call = entry<Status(__cdecl *)(PhysicalGpuHandle, MemoryInfo *)>(getMemoryInfoId);
    return call ? call(gpu, &info) : apiNotInitialized;
}

Status getDriverAndBranchVersion(quint32 &version, ShortString &branch)
{
    const auto call = entry<Status(__cdecl *)(quint32 *, char *)>(getDriverAndBranchVersionId);
    return call ? call(&version, branch) : apiNotInitialized;
}

// Without the library there is no text: the probe's line then ends after the call's name.
Status getErrorMessage(Status status, ShortString &text)
{
    std::memset(text, 0, sizeof(text));
    const auto call = entry<Status(__cdecl *)(Status, char *)>(getErrorMessageId);
    if (!call)
        return libraryNotFound;
    const Status result = call(status, text);
    text[shortStringSize - 1] = '\0';
    return result;
}

} // namespace platform::nvapi
