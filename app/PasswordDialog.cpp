/*
 * Supplies the behaviour both password dialogs share, with the subclasses providing OkClick,
 * CancelClick and FormShow. AttachEyeButton must run before any masking or clearing, because those
 * methods use the stored edit and pictures. Every non-spontaneous show centres the dialog and
 * calls FormShow, and keys are routed to the OK and Cancel handlers.
 */
#include "PasswordDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "Controls.h"
#include "MessageBoxes.h"
#include "OptionValues.h"
#include "WindowPlacement.h"

void TPasswordDialog::AttachEyeButton(QLineEdit* passwordEdit, TSpeedButton* eyeButton)
{
    passwordEdit_ = passwordEdit;
    // Both pictures cover the whole button; SetPasswordMasked keeps exactly one of them visible.
    Image1 = new TImage(eyeButton, QImage(":/icons/eye_open.png"));
    Image1->setObjectName("Image1");
    Image1->FillParent();
    Image2 = new TImage(eyeButton, QImage(":/icons/eye_crossed.png"));
    Image2->setObjectName("Image2");
    Image2->FillParent();
    connect(Image1, &TImage::Click, this, &TPasswordDialog::Image1Click);
    // Both pictures lead to the same toggle, so a click flips the mode whichever one is showing.
    connect(Image2, &TImage::Click, this, &TPasswordDialog::Image1Click);
}

void TPasswordDialog::AttachButtons(QPushButton* ok, QPushButton* cancel)
{
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TPasswordDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TPasswordDialog::CancelClick);
}

void TPasswordDialog::SetPasswordMasked(bool masked)
{
    passwordEdit_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    Image1->setVisible(masked);
    Image2->setVisible(!masked);
}

void TPasswordDialog::Image1Click()
{
    // A masked edit turns readable and a readable one turns masked.
    SetPasswordMasked(passwordEdit_->echoMode() != QLineEdit::Password);
}

void TPasswordDialog::ClearPassword()
{
    passwordEdit_->clear();
    SetPasswordMasked(true);
    passwordEdit_->setFocus();
}

bool TPasswordDialog::PasswordTyped()
{
    // Only emptiness is checked, so a password made of spaces passes.
    if (!passwordEdit_->text().isEmpty())
        return true;
    InformationBox(this, QStringLiteral("No password inserted."));
    return false;
}

void TPasswordDialog::reject()
{
    // Emptying EnteredPassword here is what makes the main window's PasswordEntered read a
    // cancelled dialog as false.
    EnteredPassword.clear();
    QDialog::reject();
}

void TPasswordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as the window system restoring the dialog, neither moves it nor
    // resets its controls.
    if (!event->spontaneous()) {
        CentreOnMainWindow(this);
        FormShow();
    }
}

void TPasswordDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Handling the keys here makes Enter run OK's own checks, whichever control has the focus.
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
