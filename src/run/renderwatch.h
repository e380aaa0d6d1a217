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

    // How often the time elapsed is told: every second where a window shows it, with the
    // samples (every fifth second) where only a terminal line does, which then wakes the
    // benchmark no more often than the samples do.
    enum class Telling { never, everySecond, withSamples };
    // Takes the first sample and starts the ticks: for the samples, unless the settings turn the
    // watch off, and for the time elapsed as told.
    void start(Telling telling);
    // Takes the last sample and stops; the conditions of the whole render.
    RunConditions finish();
    bool isRunning() const { return timer.isActive(); }

signals:
    // At each telling while the render runs, with the time since start().
    void elapsed(qint64 ms);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    std::unique_ptr<platform::HostSampler> sampler;
    RunConditionsMeter meter;
    QBasicTimer timer;
    QElapsedTimer clock;
    int ticks = 0;
    Telling telling = Telling::never;
};
