#pragma once

#include <QAbstractAnimation>
#include <QBasicTimer>

// Drives the program's animations (in practice the busy bar's, which runs through the whole
// benchmark) at a few frames a second instead of sixty. The bar still moves at its own speed,
// in longer steps, while the benchmark keeps its processor time out of the render it measures.
class AnimationPace : public QAnimationDriver
{
public:
    // An interval of 0 holds every animation still: for a platform that nobody can see.
    explicit AnimationPace(int frameIntervalMs, QObject *parent = nullptr);
    // Takes effect at once, also while animations run.
    void setFrameInterval(int frameIntervalMs);

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer frames;
    int frameIntervalMs;
};
