// Keeps processors busy beside a render, as a compiler or a browser would: busyloop THREADS
// SECONDS spins that many threads for at most that long, or until it is killed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: busyloop THREADS SECONDS\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    std::atomic<unsigned long> spins { 0 };
    std::vector<std::thread> spinners;
    for (int i = 0; i < threads; ++i) {
        spinners.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until)
                spins.fetch_add(1, std::memory_order_relaxed);
        });
    }
    for (std::thread &spinner : spinners)
        spinner.join();
    return spins.load() > 0 ? 0 : 1;
}
