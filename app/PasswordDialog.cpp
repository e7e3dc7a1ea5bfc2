#include "PasswordDialog.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "OptionValues.h"
#include "WindowPlacement.h"

void TPasswordDialog::reject()
{
    EnteredPassword.clear();
    QDialog::reject();
}

void TPasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnMainWindow(this);
        FormShow();
    }
}

void TPasswordDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OkClick();
        break;
    case Qt::Key_Escape:
        CancelClick();
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}
