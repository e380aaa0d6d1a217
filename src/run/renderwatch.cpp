#include "renderwatch.h"

#include "platform/settings.h"

#include <QTimerEvent>

namespace {

constexpr int sampleIntervalMs = 1000;

} // namespace

RenderWatch::RenderWatch(QObject *parent)
    : QObject(parent)
{ }

RenderWatch::~RenderWatch() = default;

void RenderWatch::start()
{
    meter = RunConditionsMeter();
    sampler = std::make_unique<platform::HostSampler>(
        platform::currentProcessId(), settings::procRoot(), settings::sysfsRoot());
    meter.add(sampler->sample());
    clock.start();
    // A coarse timer may be late by a few percent, which costs nothing here and lets the system
    // wake the benchmark together with other timers.
    timer.start(sampleIntervalMs, Qt::CoarseTimer, this);
}

RunConditions RenderWatch::finish()
{
    if (!sampler)
        return RunConditions();
    timer.stop();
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
    meter.add(sampler->sample());
    emit elapsed(clock.elapsed());
}
