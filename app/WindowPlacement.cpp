/*
 * Centres a window on the shown main window, else on its screen. It can also keep the window
 * centred through a filter owned by that window, which reacts to the window's Show and to the main
 * window's moves and resizes.
 */
#include "WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace {

// The program's main window: the one shown, else any there is.
QMainWindow* MainWindow()
{
    // A hidden main window is kept only as a fallback; the first visible one found wins.
    QMainWindow* hidden = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(candidate);
        if (main && main->isVisible())
            return main;
        if (main && !hidden)
            hidden = main;
    }
    return hidden;
}

// Watches the window's showing and the main window's placement.
class CentringFollower : public QObject {
public:
    explicit CentringFollower(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool shown = watched == window_ && event->type() == QEvent::Show;
        // Any other watched object is the main window; its moves and resizes recentre only a
        // visible window.
        const bool mainPlaced = watched != window_ && window_->isVisible() &&
                                (event->type() == QEvent::Move || event->type() == QEvent::Resize);
        if (shown || mainPlaced)
            CentreOnMainWindow(window_);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

}  // namespace

void CentreOnMainWindow(QWidget* window)
{
    QRect area;
    // Only a shown main window gives the area; a hidden one leaves area null, so the screen is
    // used.
    if (QMainWindow* main = MainWindow(); main && main->isVisible())
        area = main->frameGeometry();
    if (area.isNull() && window->screen() != nullptr)
        area = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

void KeepCentredOnMainWindow(QWidget* window)
{
    // The follower is the window's child, so it is destroyed with the window.
    auto* follower = new CentringFollower(window);
    window->installEventFilter(follower);
    // With no main window yet, only the window's own Show recentres it.
    if (QMainWindow* main = MainWindow(); main && main != window)
        main->installEventFilter(follower);
}
