// The run conditions sampler's cost where it runs: samples of this process's tree, as the watch
// of a render takes them, timed one after another over the proc and sysfs roots the settings
// name (the machine's own by default). Prints the mean processor time of one sample in
// microseconds, and how many descriptors the sampler held.
//
//   vexa_bench_sampler SAMPLES
#include "platform/hostsample.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double processorMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    const int samples = argc > 1 ? std::atoi(argv[1]) : 0;
    if (samples < 1)
        return 2;
    platform::HostSampler sampler(platform::currentProcessId());
    sampler.sample();
    const double began = processorMicroseconds();
    for (int i = 0; i < samples; ++i)
        sampler.sample();
    const double spent = processorMicroseconds() - began;
    std::printf("%.1f %zu\n", spent / samples, sampler.openDescriptors());
    return 0;
}
