/*
 * Closes popups that a dialog leaves behind. An application-wide event filter catches each
 * top-level dialog as it is hidden. It then hides the dialog's completer lists, and every visible
 * popup window whose chain of parents leads to that dialog.
 */
#include "DialogPopups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QEvent>

namespace {

bool OpenedFrom(const QWidget& popup, const QWidget& dialog)
{
    // Starts at the popup's parent, so only windows opened from inside the dialog count.
    for (const QWidget* parent = popup.parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == &dialog)
            return true;
    }
    return false;
}

}  // namespace

void ClosePopupsOf(QDialog& dialog)
{
    // A completer's list is a window of its own without a parent; the
    // completer, a child of the dialog, owns it.
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* list = completer->popup(); list->isVisible())
            list->hide();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::Popup && window->isVisible() && OpenedFrom(*window, dialog))
            window->hide();
    }
}

bool DialogPopupsCloser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            ClosePopupsOf(*dialog);
    }
    // The filter only reacts; the hide event still reaches the dialog.
    return QObject::eventFilter(watched, event);
}
