/*
 * Steps the installed animations from a coarse timer that runs between start and stop, where each
 * of its ticks calls advance, and an interval of 0 leaves the driver running without ticks.
 */
#include "app/animationpace.h"

#include <QTimerEvent>

AnimationPace::AnimationPace(int frameIntervalMs, QObject *parent)
    : QAnimationDriver(parent)
    , frameIntervalMs(frameIntervalMs)
{ }

void AnimationPace::start()
{
    QAnimationDriver::start();
    if (frameIntervalMs > 0)
        frames.start(frameIntervalMs, Qt::CoarseTimer, this);
}

void AnimationPace::setFrameInterval(int ms)
{
    frameIntervalMs = ms;
    // A stopped driver only keeps the value; its next start uses it.
    if (!isRunning())
        return;
    frames.stop();
    if (frameIntervalMs > 0)
        frames.start(frameIntervalMs, Qt::CoarseTimer, this);
}

void AnimationPace::stop()
{
    frames.stop();
    QAnimationDriver::stop();
}

void AnimationPace::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == frames.timerId())
        advance();
    else
        QAnimationDriver::timerEvent(event);
}
