// A stand-in for NVIDIA's driver library in the Windows suite, where Wine has none: one NVIDIA
// card with fixed answers to the calls the probe makes, handed out by interface identifier from
// the library's single entry point as the driver does. Only what the probe calls is declared.
#include <cstring>

namespace {

using Status = int;
constexpr Status ok = 0;
// The probe's calls below return one of these codes. A null pointer is reported as
// invalidArgument, a handle other than the one card's as invalidHandle, and a struct with another
// version word as incompatibleStructVersion.
constexpr Status invalidArgument = -5;
constexpr Status endEnumeration = -7;
constexpr Status invalidHandle = -8;
constexpr Status incompatibleStructVersion = -9;

constexpr unsigned initializeId = 0x0150E828u;
constexpr unsigned unloadId = 0xD22BDD7Eu;
constexpr unsigned enumPhysicalGpusId = 0xE5AC921Fu;
constexpr unsigned getFullNameId = 0xCEEE8E9Fu;
constexpr unsigned getMemoryInfoId = 0x07F9B368u;
constexpr unsigned getDriverAndBranchVersionId = 0x2926AAADu;
constexpr unsigned getErrorMessageId = 0x6C2D048Cu;

constexpr int shortStringSize = 64;

// Sizes in KB, as the driver gives them.
struct MemoryInfo
{
    unsigned version;
    unsigned dedicatedVideoMemory;
    unsigned availableDedicatedVideoMemory;
    unsigned systemVideoMemory;
    unsigned sharedSystemMemory;
    unsigned currentAvailableDedicatedVideoMemory;
    unsigned dedicatedVideoMemoryEvictionsSize;
    unsigned dedicatedVideoMemoryEvictionCount;
};
// The low half holds the struct's size and the bits from 16 up its version: eight 4-byte fields
// make 32, so the word is 0x30020. Adding or removing a field changes the size, and with it the
// word a caller must send.
constexpr unsigned memoryInfoVersion = sizeof(MemoryInfo) | (3u << 16);

// The one card: its handle is the address of this object.
int theCard;
void *const cardHandle = &theCard;

const char cardName[] = "NVIDIA GeForce RTX 3080";
constexpr unsigned dedicatedKb = 10u * 1024u * 1024u;
// The last two digits are the part after the point, so 53141 is read as 531.41.
constexpr unsigned driverVersion = 53141; // 531.41
const char branch[] = "r530_00";

// Writes all 64 bytes of the target, since strncpy fills the rest with zeros, so the caller's
// buffer must be at least shortStringSize long. Longer text is cut to 63 characters and still ends
// with a NUL.
void copyText(char *to, const char *from)
{
    std::strncpy(to, from, shortStringSize - 1);
    to[shortStringSize - 1] = '\0';
}

Status __cdecl initialize()
{
    return ok;
}

Status __cdecl unload()
{
    return ok;
}

// Only the first slot of the caller's array is written, so the array needs room for at least one
// handle. That handle is the one the calls below accept.
Status __cdecl enumPhysicalGpus(void **handles, unsigned *count)
{
    if (!handles || !count)
        return invalidArgument;
    handles[0] = cardHandle;
    *count = 1;
    return ok;
}

Status __cdecl getFullName(void *gpu, char *name)
{
    if (!name)
        return invalidArgument;
    if (gpu != cardHandle)
        return invalidHandle;
    copyText(name, cardName);
    return ok;
}

Status __cdecl getMemoryInfo(void *gpu, MemoryInfo *info)
{
    if (!info)
        return invalidArgument;
    if (gpu != cardHandle)
        return invalidHandle;
    // The caller fills in the version before the call; nothing is written to the struct unless it
    // matches.
    if (info->version != memoryInfoVersion)
        return incompatibleStructVersion;
    info->dedicatedVideoMemory = dedicatedKb;
    info->availableDedicatedVideoMemory = dedicatedKb;
    // 512 MB count as in use: 10485760 KB less 524288 KB leaves 9961472 KB.
    info->currentAvailableDedicatedVideoMemory = dedicatedKb - 512u * 1024u;
    info->sharedSystemMemory = 8u * 1024u * 1024u;
    return ok;
}

Status __cdecl getDriverAndBranchVersion(unsigned *version, char *branchName)
{
    if (!version || !branchName)
        return invalidArgument;
    *version = driverVersion;
    copyText(branchName, branch);
    return ok;
}

Status __cdecl getErrorMessage(Status status, char *text)
{
    if (!text)
        return invalidArgument;
    // Only the end of an enumeration has a text of its own; all other codes, ok included, share
    // the general one.
    copyText(text, status == endEnumeration ? "NVAPI_END_ENUMERATION" : "NVAPI_ERROR");
    return ok;
}

// Turns a function of any signature into the untyped pointer the entry point returns. The type is
// lost here, so the caller must cast back to the same signature and calling convention before
// calling.
template <typename Function> void *address(Function function)
{
    return reinterpret_cast<void *>(function);
}

} // namespace

// Exported with C linkage so that the library can be searched for this plain name. Each known
// identifier gives the address of one function above, and an unknown one gives null, which a
// caller has to check before it calls.
extern "C" __declspec(dllexport) void *__cdecl nvapi_QueryInterface(unsigned id)
{
    switch (id) {
    case initializeId:
        return address(initialize);
    case unloadId:
        return address(unload);
    case enumPhysicalGpusId:
        return address(enumPhysicalGpus);
    case getFullNameId:
        return address(getFullName);
    case getMemoryInfoId:
        return address(getMemoryInfo);
    case getDriverAndBranchVersionId:
        return address(getDriverAndBranchVersion);
    case getErrorMessageId:
        return address(getErrorMessage);
    default:
        return nullptr;
    }
}
