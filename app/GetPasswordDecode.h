#pragma once
// The decoding password dialog. OK hands the password over in
// EnteredPassword; every other way of closing leaves it empty.

#include "PasswordDialog.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class TSpeedButton;

class TGetPasswordDecode_Form : public TPasswordDialog {
    Q_OBJECT
public:
    explicit TGetPasswordDecode_Form(QWidget* parent = nullptr);

    void FormCreate();
    void FormShow() override;
    void GetPasswordDecode_BT_OKClick();
    void GetPasswordDecode_BT_CancelPasswordClick();

private:
    QLabel* Label1 = nullptr;
    QLineEdit* GetPasswordDecode_ED_Password = nullptr;
    TSpeedButton* GetPasswordDecode_SB_Visible = nullptr;  // the eye button
    QPushButton* GetPasswordDecode_BT_CancelPassword = nullptr;
    QPushButton* GetPasswordDecode_BT_OK = nullptr;

    void OkClick() override { GetPasswordDecode_BT_OKClick(); }
    void CancelClick() override { GetPasswordDecode_BT_CancelPasswordClick(); }
};

// The decoding dialog, from the start of its construction until it is
// destroyed.
extern QPointer<TGetPasswordDecode_Form> GetPasswordDecode_Form;
