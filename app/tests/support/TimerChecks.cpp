/*
 * Reads a TTimer's state from the QTimer it holds as a direct child. A TTimer without one ends the
 * program.
 */
#include "TimerChecks.h"

#include "TTimer.h"

#include <QTimer>
#include <QtGlobal>

bool IsCounting(const TTimer& timer)
{
    const auto* clock = timer.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    if (clock == nullptr)
        qFatal("The timer %s holds no QTimer to ask", qPrintable(timer.objectName()));
    return clock->isActive();
}
