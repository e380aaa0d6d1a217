// NVIDIA's driver library as far as the probe calls it, answering with fixture values through
// its one entry point. The environment changes them for one test: FAKE_NVAPI_NAME,
// FAKE_NVAPI_MEMORY_KB (dedicated video memory), FAKE_NVAPI_DRIVER (the version number,
// 53141 for 531.41), FAKE_NVAPI_COUNT (physical GPUs), and FAKE_NVAPI_FAIL (a call's name) to
// make that call fail.
#include <cstdlib>
#include <cstring>

namespace {

constexpr int ok = 0;
constexpr int error = -1;
constexpr int invalidArgument = -5;
constexpr int incompatibleStructVersion = -9;

const char *setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

unsigned long number(const char *name, unsigned long fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

bool failing(const char *function)
{
    const char *fail = std::getenv("FAKE_NVAPI_FAIL");
    return fail && std::strcmp(fail, function) == 0;
}

void copyText(const char *text, char *buffer)
{
    std::strncpy(buffer, text, 63);
    buffer[63] = '\0';
}

int gpu; // its address is the one GPU's handle

int __cdecl initialize()
{
    return failing("NvAPI_Initialize") ? error : ok;
}

int __cdecl unload()
{
    return ok;
}

int __cdecl enumPhysicalGpus(void **handles, unsigned int *count)
{
    if (!handles || !count)
        return invalidArgument;
    if (failing("NvAPI_EnumPhysicalGPUs"))
        return error;
    *count = unsigned(number("FAKE_NVAPI_COUNT", 1));
    for (unsigned i = 0; i < *count && i < 64; ++i)
        handles[i] = &gpu;
    return ok;
}

int __cdecl getFullName(void *handle, char *name)
{
    if (handle != &gpu || !name)
        return invalidArgument;
    if (failing("NvAPI_GPU_GetFullName"))
        return error;
    copyText(setting("FAKE_NVAPI_NAME", "NVIDIA GeForce RTX 3080"), name);
    return ok;
}

int __cdecl getMemoryInfo(void *handle, unsigned int *info)
{
    if (handle != &gpu || !info)
        return invalidArgument;
    if (info[0] != (32u | (3u << 16)))
        return incompatibleStructVersion;
    if (failing("NvAPI_GPU_GetMemoryInfo"))
        return error;
    info[1] = unsigned(number("FAKE_NVAPI_MEMORY_KB", 10u * 1024 * 1024));
    return ok;
}

int __cdecl getDriverAndBranchVersion(unsigned int *version, char *branch)
{
    if (!version || !branch)
        return invalidArgument;
    if (failing("NvAPI_SYS_GetDriverAndBranchVersion"))
        return error;
    *version = unsigned(number("FAKE_NVAPI_DRIVER", 53141));
    copyText("r530_00", branch);
    return ok;
}

int __cdecl getErrorMessage(int status, char *text)
{
    if (!text)
        return invalidArgument;
    copyText(status == ok ? "Success" : "NVAPI_ERROR", text);
    return ok;
}

} // namespace

extern "C" __declspec(dllexport) void *__cdecl nvapi_QueryInterface(unsigned int id)
{
    switch (id) {
    case 0x0150E828u:
        return reinterpret_cast<void *>(&initialize);
    case 0xD22BDD7Eu:
        return reinterpret_cast<void *>(&unload);
    case 0xE5AC921Fu:
        return reinterpret_cast<void *>(&enumPhysicalGpus);
    case 0xCEEE8E9Fu:
        return reinterpret_cast<void *>(&getFullName);
    case 0x07F9B368u:
        return reinterpret_cast<void *>(&getMemoryInfo);
    case 0x2926AAADu:
        return reinterpret_cast<void *>(&getDriverAndBranchVersion);
    case 0x6C2D048Cu:
        return reinterpret_cast<void *>(&getErrorMessage);
    default:
        return nullptr;
    }
}
