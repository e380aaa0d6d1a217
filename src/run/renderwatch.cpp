#include "run/renderwatch.h"

#include "platform/settings.h"

#include <QTimerEvent>

namespace {

// Reading a process's counters costs the kernel some microseconds each: the host is sampled
// every fifth second, which still gives a render of minutes a hundred samples and more. Every
// wake-up of its own costs the benchmark more than the sample's reads: a terminal's line, which
// alone would wake it every second, is told on the samples' ticks.
constexpr int secondMs = 1000;
constexpr int secondsPerSample = 5;

} // namespace

RenderWatch::RenderWatch(QObject *parent)
    : QObject(parent)
{ }

RenderWatch::~RenderWatch() = default;

void RenderWatch::start(Telling told)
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
    telling = told;
    if (sampler || telling != Telling::never)
        timer.start(telling == Telling::everySecond ? secondMs : secondMs * secondsPerSample,
            Qt::CoarseTimer, this);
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
    if (sampler && (telling != Telling::everySecond || ticks % secondsPerSample == 0))
        meter.add(sampler->sample());
    // A coarse timer fires up to a twentieth of its interval early or late: told to the nearest
    // second, no second is told twice or skipped.
    if (telling != Telling::never)
        emit elapsed((clock.elapsed() + secondMs / 2) / secondMs * secondMs);
}
