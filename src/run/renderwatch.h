#pragma once

#include "platform/hostsample.h"
#include "run/runconditions.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

#include <memory>

// Watches a render from the launcher's start to its end: samples the host for the run conditions
// and tells the time elapsed, on the one timer, so that the benchmark wakes up no more often
// than once a second, and where nothing shows the time, less often still.
class RenderWatch : public QObject
{
    Q_OBJECT

public:
    explicit RenderWatch(QObject *parent = nullptr);
    ~RenderWatch() override;

    // Takes the first sample and starts the second's ticks: for the samples, unless the
    // settings turn the watch off, and for the time elapsed when it is shown somewhere.
    void start(bool showsSeconds);
    // Takes the last sample and stops; the conditions of the whole render.
    RunConditions finish();
    bool isRunning() const { return timer.isActive(); }

signals:
    // Once a second while the render runs, with the time since start(), when it is shown.
    void elapsed(qint64 ms);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    std::unique_ptr<platform::HostSampler> sampler;
    RunConditionsMeter meter;
    QBasicTimer timer;
    QElapsedTimer clock;
    int ticks = 0;
    bool tickSeconds = false;
};
