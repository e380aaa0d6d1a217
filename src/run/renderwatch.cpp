#include "run/renderwatch.h"

#include "platform/settings.h"

#include <QTimerEvent>

namespace {

// Reading a process's counters costs the kernel some microseconds each: the host is sampled
// every fifth second, which still gives a render of minutes a hundred samples and more; the
// time elapsed, where it is shown, every second.
constexpr int secondMs = 1000;
constexpr int secondsPerSample = 5;

} // namespace

RenderWatch::RenderWatch(QObject *parent)
    : QObject(parent)
{ }

RenderWatch::~RenderWatch() = default;

void RenderWatch::start(bool showsSeconds)
{
    meter = RunConditionsMeter();
    if (settings::runConditionsWatched()) {
        sampler = std::make_unique<platform::HostSampler>(platform::currentProcessId());
        meter.add(sampler->sample());
    }
    clock.start();
    // A coarse timer may be late by a few percent, which costs nothing here and lets the system
    // wake the benchmark together with other timers.
    ticks = 0;
    tickSeconds = showsSeconds;
    if (sampler || showsSeconds)
        timer.start(showsSeconds ? secondMs : secondMs * secondsPerSample, Qt::CoarseTimer, this);
}

RunConditions RenderWatch::finish()
{
    timer.stop();
    if (!sampler)
        return RunConditions();
    meter.add(sampler->sample());
    sampler.reset();
    return meter.result();
}

void RenderWatch::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    ++ticks;
    if (sampler && (!tickSeconds || ticks % secondsPerSample == 0))
        meter.add(sampler->sample());
    if (tickSeconds)
        emit elapsed(clock.elapsed());
}
