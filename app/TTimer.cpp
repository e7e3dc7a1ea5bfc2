/*
 * Routes each real change of Enabled or Interval through Restart, which either starts the inner
 * QTimer counting from zero or stops it.
 */
#include "TTimer.h"

TTimer::TTimer(QObject* parent, int intervalMs, bool enabled)
    : QObject(parent), enabled_(enabled), interval_(intervalMs)
{
    connect(&timer_, &QTimer::timeout, this, &TTimer::Timer);
    // Without this, a timer built enabled would stay idle until its first change.
    Restart();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::SetInterval(int intervalMs)
{
    if (intervalMs == interval_)
        return;
    interval_ = intervalMs;
    Restart();
}

void TTimer::Restart()
{
    // QTimer fires continuously at 0; here 0 means stopped.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}
