#include "WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

void CentreOnMainWindow(QWidget* window)
{
    QRect area;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(candidate) != nullptr && candidate->isVisible())
            area = candidate->frameGeometry();
    if (area.isNull() && window->screen() != nullptr)
        area = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
