// NVIDIA's management library as far as the probe calls it, answering with fixture values.
// The environment changes them for one test: FAKE_NVML_COUNT, FAKE_NVML_NAME,
// FAKE_NVML_MEMORY_BYTES, FAKE_NVML_DRIVER, FAKE_NVML_BUS_ID (the one device's PCI address), and
// FAKE_NVML_FAIL (an entry point's name) to make that call fail. FAKE_NVML_DEVICES lists several
// cards instead, "address|name|total bytes|used bytes" each, joined by ";".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int success = 0;
constexpr int invalidArgument = 2;
constexpr int notFound = 6;
constexpr int gpuIsLost = 15;

// The caller hands in its own structure and reads it back by layout, so these three 64-bit fields
// must keep their order: total, free, used.
struct Memory
{
    unsigned long long total;
    unsigned long long free;
    unsigned long long used;
};

// Any address serves as the one device's handle.
int deviceData;

// One parsed entry of the list. The buffers are fixed, so an address is cut after 31 characters
// and a name after 95.
struct Listed
{
    char address[32];
    char name[96];
    unsigned long long total;
    unsigned long long used;
};

// The cards of FAKE_NVML_DEVICES; their addresses serve as their handles.
Listed listed[8];

// Parses FAKE_NVML_DEVICES afresh on each call and refills the same slots, so a handle given out
// earlier still fits while the variable is unchanged. The result is -1 when the variable is unset,
// which callers take as the single-device mode, and 0 when it is set but empty, which means a
// machine without cards.
int listedCount()
{
    const char *text = std::getenv("FAKE_NVML_DEVICES");
    if (!text)
        return -1;
    int count = 0;
    // The table has eight slots; entries beyond the eighth are ignored.
    while (*text && count < 8) {
        Listed &card = listed[count];
        const char *end = std::strchr(text, ';');
        const size_t length = end ? size_t(end - text) : std::strlen(text);
        char entry[256] = {};
        // The precision stops the copy at the ";" and the buffer at 255 characters. The copy is
        // needed because the split below writes into it, and the environment's own text must stay
        // whole.
        std::snprintf(entry, sizeof entry, "%.*s", int(length), text);
        char *fields[4] = {};
        char *rest = entry;
        // Each round ends one field at its "|". Once no bar is left, rest is null and the
        // remaining fields stay null: "a|b" gives address "a", name "b", and 0 for both byte
        // counts.
        for (char *&field : fields) {
            field = rest;
            char *bar = rest ? std::strchr(rest, '|') : nullptr;
            if (bar)
                *bar = '\0';
            rest = bar ? bar + 1 : nullptr;
        }
        std::snprintf(card.address, sizeof card.address, "%s", fields[0] ? fields[0] : "");
        std::snprintf(card.name, sizeof card.name, "%s", fields[1] ? fields[1] : "");
        card.total = fields[2] ? std::strtoull(fields[2], nullptr, 10) : 0;
        card.used = fields[3] ? std::strtoull(fields[3], nullptr, 10) : 0;
        ++count;
        // A ";" at the very end leads to the terminator and adds no card, whereas an empty entry
        // between two ";" counts as a card with empty fields.
        text = end ? end + 1 : text + length;
    }
    return count;
}

// Compares addresses only and never reads through the handle, so a foreign pointer does no harm
// here. It gives null when the list is unset or the slot lies beyond the present count.
Listed *listedCard(void *device)
{
    const int count = listedCount();
    for (int i = 0; i < count; ++i) {
        if (device == &listed[i])
            return &listed[i];
    }
    return nullptr;
}

// Only an unset variable yields the fallback; one set to the empty string is returned as it is.
const char *setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value ? value : fallback;
}

// The whole name must match, version suffix included: "nvmlInit" does not make nvmlInit_v2 fail.
bool failing(const char *function)
{
    const char *fail = std::getenv("FAKE_NVML_FAIL");
    return fail && std::strcmp(fail, function) == 0;
}

// Text longer than the buffer is cut to size - 1 characters plus the terminator, and the call
// still reports success.
int copyText(const char *text, char *buffer, unsigned int size)
{
    if (!buffer || size == 0)
        return invalidArgument;
    std::snprintf(buffer, size, "%s", text);
    return success;
}

} // namespace

extern "C" {

int nvmlInit_v2()
{
    return failing("nvmlInit_v2") ? gpuIsLost : success;
}

int nvmlShutdown()
{
    return success;
}

int nvmlDeviceGetCount_v2(unsigned int *count)
{
    if (failing("nvmlDeviceGetCount_v2"))
        return gpuIsLost;
    // The list, even an empty one, takes precedence over FAKE_NVML_COUNT.
    const int cards = listedCount();
    *count = cards >= 0
        ? static_cast<unsigned int>(cards)
        : static_cast<unsigned int>(std::strtoul(setting("FAKE_NVML_COUNT", "1"), nullptr, 10));
    return success;
}

// Without the list the index is not checked: with FAKE_NVML_COUNT=2, indexes 0 and 1 both lead to
// the same device.
int nvmlDeviceGetHandleByIndex_v2(unsigned int index, void **device)
{
    if (failing("nvmlDeviceGetHandleByIndex_v2"))
        return gpuIsLost;
    const int cards = listedCount();
    if (cards >= 0) {
        if (index >= unsigned(cards))
            return invalidArgument;
        *device = &listed[index];
        return success;
    }
    *device = &deviceData;
    return success;
}

int nvmlDeviceGetHandleByPciBusId_v2(const char *busId, void **device)
{
    if (failing("nvmlDeviceGetHandleByPciBusId_v2"))
        return gpuIsLost;
    if (!busId || !device)
        return invalidArgument;
    const int cards = listedCount();
    // With the list unset, cards is -1 and the loop is skipped. Case is ignored in the address,
    // and the first of several equal addresses wins.
    for (int i = 0; i < cards; ++i) {
        if (strcasecmp(busId, listed[i].address) == 0) {
            *device = &listed[i];
            return success;
        }
    }
    // A list that lacks the address ends the search here, so the single device is never mixed with
    // listed cards.
    if (cards >= 0)
        return notFound;
    if (strcasecmp(busId, setting("FAKE_NVML_BUS_ID", "0000:01:00.0")) != 0)
        return notFound;
    *device = &deviceData;
    return success;
}

int nvmlDeviceGetName(void *device, char *name, unsigned int length)
{
    if (failing("nvmlDeviceGetName"))
        return gpuIsLost;
    if (const Listed *card = listedCard(device))
        return copyText(card->name, name, length);
    // Reached for the single device as well as for unknown handles, because listedCard knows only
    // the listed slots.
    if (device != &deviceData)
        return invalidArgument;
    return copyText(setting("FAKE_NVML_NAME", "NVIDIA GeForce RTX 4080"), name, length);
}

int nvmlDeviceGetMemoryInfo(void *device, Memory *memory)
{
    if (failing("nvmlDeviceGetMemoryInfo"))
        return gpuIsLost;
    if (const Listed *card = listedCard(device); card && memory) {
        memory->total = card->total;
        memory->used = card->used;
        // Derived, not read from the entry: 1000 total with 250 used gives 750 free.
        memory->free = card->total - card->used;
        return success;
    }
    if (device != &deviceData || !memory)
        return invalidArgument;
    memory->total = std::strtoull(setting("FAKE_NVML_MEMORY_BYTES", "17171480576"), nullptr, 10);
    // A quarter counts as used. The default of 17171480576 bytes thus gives 4292870144 used and
    // 12878610432 free.
    memory->used = memory->total / 4;
    memory->free = memory->total - memory->used;
    return success;
}

int nvmlSystemGetDriverVersion(char *version, unsigned int length)
{
    if (failing("nvmlSystemGetDriverVersion"))
        return gpuIsLost;
    return copyText(setting("FAKE_NVML_DRIVER", "550.54.14"), version, length);
}

const char *nvmlErrorString(int result)
{
    switch (result) {
    case success:
        return "Success";
    case invalidArgument:
        return "Invalid Argument";
    case gpuIsLost:
        return "GPU is lost";
    // Also the text for notFound, which has no case of its own.
    default:
        return "Unknown Error";
    }
}

} // extern "C"
