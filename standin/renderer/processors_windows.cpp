#include "parallelfor.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

int usableProcessors()
{
    // The affinity mask, not the machine's count: a benchmark confined to two cores must use two.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return int(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return std::max(1u, std::thread::hardware_concurrency());
}
