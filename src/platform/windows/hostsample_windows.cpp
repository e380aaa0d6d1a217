#include "platform/hostsample.h"

#include <QElapsedTimer>

#include <windows.h>

// What Windows tells of the whole machine and of the benchmark's own process. The processor
// clocks, the throttle events and the time of the benchmark's children are not told without
// asking the drivers or the performance counters, and stay unknown.
namespace {

// Windows counts processor time in units of 100 ns; the samples count in hundredths of a second.
constexpr int ticksPerSecond = 100;
constexpr quint64 unitsPerTick = 100000;

quint64 ticksOf(const FILETIME &time)
{
    return ((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime) / unitsPerTick;
}

} // namespace

namespace platform {

struct HostSampler::Sources
{
    int processors = 0;
};

HostSampler::HostSampler(qint64)
    : sources(new Sources)
{
    SYSTEM_INFO system = {};
    ::GetSystemInfo(&system);
    sources->processors = int(system.dwNumberOfProcessors);
}

HostSampler::~HostSampler() = default;

HostSample HostSampler::sample()
{
    HostSample s;
    QElapsedTimer clock;
    clock.start();
    s.atMs = clock.msecsSinceReference();
    s.ticksPerSecond = ticksPerSecond;
    s.processors = sources->processors;
    s.wholeMachineView = true;

    // The kernel's time includes the idle time.
    FILETIME idle = {}, kernel = {}, user = {};
    if (::GetSystemTimes(&idle, &kernel, &user)) {
        s.machineKnown = true;
        s.machineTotalTicks = ticksOf(kernel) + ticksOf(user);
        s.machineBusyTicks = s.machineTotalTicks - qMin(ticksOf(idle), s.machineTotalTicks);
    }
    FILETIME created = {}, ended = {}, ownKernel = {}, ownUser = {};
    if (::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &ownKernel, &ownUser)) {
        s.selfKnown = true;
        s.selfTicks = ticksOf(ownKernel) + ticksOf(ownUser);
    }
    SYSTEM_POWER_STATUS power = {};
    if (::GetSystemPowerStatus(&power))
        s.power = power.ACLineStatus == 1 ? PowerSource::Mains
            : power.ACLineStatus == 0     ? PowerSource::Battery
                                          : PowerSource::Unknown;
    return s;
}

qint64 currentProcessId()
{
    return qint64(::GetCurrentProcessId());
}

} // namespace platform
