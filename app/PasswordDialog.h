#pragma once
// What both password dialogs share: the password edit with its eye button,
// OK refusing an empty password with "No password inserted.", Enter
// confirming and Escape cancelling from anywhere in the dialog, and every
// ending but OK (Cancel, Escape, the close control) handing over an empty
// password. Each show centres the dialog on the main window and prepares it
// anew.

#include <QDialog>

class QLineEdit;
class QPushButton;
class TImage;
class TSpeedButton;

class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // A click on either eye picture: the password edit turns masked or
    // readable; its text and the focus stay.
    void Image1Click();

    void reject() override;

protected:
    // The dialog's OK and Cancel handlers.
    virtual void OkClick() = 0;
    virtual void CancelClick() = 0;
    // Prepares the controls on every show.
    virtual void FormShow() = 0;

    // Names a control and puts it at (x, y), with the given size or, without
    // one, the size it asks for.
    template <typename Control>
    static Control* Place(Control* control, const char* name, int x, int y, int width = 0, int height = 0);

    // Makes `eyeButton` the eye of `passwordEdit`: Image1 and Image2 go onto it.
    void AttachEyeButton(QLineEdit* passwordEdit, TSpeedButton* eyeButton);
    // OK and Cancel run OkClick and CancelClick. Neither is an auto-default
    // button: Enter and Escape are the dialog's own, whatever has the focus.
    void AttachButtons(QPushButton* ok, QPushButton* cancel);

    // Masks the password edit or makes it readable, with the matching eye.
    void SetPasswordMasked(bool masked);
    // Empties and masks the password edit and gives it the focus.
    void ClearPassword();
    // OK's first step: false, once the user has been told, when no password
    // was typed.
    bool PasswordTyped();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The eye button's two pictures, each filling it.
    TImage* Image1 = nullptr;  // open eye: the password is masked
    TImage* Image2 = nullptr;  // crossed-out eye: the password is readable

    QLineEdit* passwordEdit_ = nullptr;
};

template <typename Control>
Control* TPasswordDialog::Place(Control* control, const char* name, int x, int y, int width, int height)
{
    control->setObjectName(name);
    control->move(x, y);
    if (width > 0 && height > 0)
        control->resize(width, height);
    else
        control->adjustSize();
    return control;
}
