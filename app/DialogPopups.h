#pragma once
// A dialog closes whole. Popups opened from a dialog outlive it otherwise:
// the file dialog's completion list stays over the main window after a path
// typed in its name field has been confirmed with Enter, and takes the
// keystrokes meant for the main window (Alt for its menus).

#include <QObject>

class QDialog;

// Hides the popups opened from `dialog`: its completers' lists and every
// popup window whose parent is inside it (menus, lists of combo boxes).
void ClosePopupsOf(QDialog& dialog);

// Watches every window of the application: when a dialog is hidden
// (accepted, rejected or closed), closes the popups opened from it.
class DialogPopupsCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
