/*
 * Spreads a loop over threads that each draw their next index from one shared atomic counter.
 */
#include "parallelfor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void parallelFor(int count, int threads, const std::function<void(int)> &work)
{
    std::atomic<int> next { 0 };
    const auto run = [&]() {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    // The caller is a worker too: 8 threads for 3 indices start 2 helpers.
    const int helpers = std::clamp(threads, 1, std::max(count, 1)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(helpers));
    for (int t = 0; t < helpers; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread &t : pool)
        t.join();
}
