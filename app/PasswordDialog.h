#pragma once
// What both password dialogs share: Enter confirms and Escape cancels from
// anywhere in the dialog, every ending but OK (Cancel, Escape, the close
// control) hands over an empty password, and each show centres the dialog
// on the main window and prepares it anew.

#include <QDialog>

class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    void reject() override;

protected:
    // The dialog's OK and Cancel handlers.
    virtual void OkClick() = 0;
    virtual void CancelClick() = 0;
    // Prepares the controls on every show.
    virtual void FormShow() = 0;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
