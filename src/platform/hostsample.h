#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <cstddef>

#include <memory>

// What the host was doing at one moment of a render: processor time, clocks, throttling and the
// power source, as the system counts them (on Linux its proc and sysfs trees). Every figure says
// whether its source was there; a missing source is never filled with a guess.
namespace platform {

enum class PowerSource { Unknown, Mains, Battery };

// One processor's clock, in kHz; 0 where the file was missing or unreadable.
struct ProcessorClock
{
    quint64 currentKHz = 0;
    quint64 maximumKHz = 0;
};

struct HostSample
{
    // Monotonic time of the sample in milliseconds.
    qint64 atMs = 0;
    // Processor time below is in the kernel's clock ticks, this many a second.
    int ticksPerSecond = 100;

    // All processors together, from the proc root's "stat": busy and all time.
    bool machineKnown = false;
    quint64 machineBusyTicks = 0;
    quint64 machineTotalTicks = 0;
    int processors = 0; // 0 when unknown

    // Whether the proc root shows the whole machine (the kernel's own threads are there) or only
    // the processes of a PID namespace, as in a container. Either way the machine's count is the
    // whole machine's: from a namespace, what other programs do is seen only in that count.
    bool wholeMachineView = false;

    // The benchmark and every process below it: their own time and that of their children that
    // ended and were waited for, so that a child that ends between samples keeps its time.
    bool oursKnown = false;
    quint64 oursTicks = 0;
    // The benchmark's own process alone, without its children.
    bool selfKnown = false;
    quint64 selfTicks = 0;

    // One entry per processor with a cpufreq folder; empty when there is none.
    QVector<ProcessorClock> clocks;
    // The kernel's thermal-throttle events of every processor so far.
    bool throttleKnown = false;
    quint64 throttleCount = 0;

    PowerSource power = PowerSource::Unknown;
};

// Samples one benchmark process and its descendants. What does not change during a run (the
// processors' maximum clocks, which throttle counters and power supplies exist, which view the
// proc root gives) is found once, at construction.
class HostSampler
{
public:
    explicit HostSampler(qint64 benchmarkPid);
    ~HostSampler();
    HostSampler(const HostSampler &) = delete;
    HostSampler &operator=(const HostSampler &) = delete;

    // Reads the machine's count and the benchmark's tree, never every process the proc root
    // shows: the cost and the descriptors held stay the same however many processes run.
    HostSample sample();
    // The files kept open from one sample to the next: a few, whatever the machine runs.
    size_t openDescriptors() const;

    struct Sources;

private:
    std::unique_ptr<Sources> sources;
};

// The benchmark's own process id, for the sampler.
qint64 currentProcessId();

} // namespace platform
