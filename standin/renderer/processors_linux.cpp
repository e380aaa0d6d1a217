#include "parallelfor.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int usableProcessors()
{
    // The affinity mask, not the machine's count: a benchmark confined to two cores must use two.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}
