#pragma once
// The decoding password dialog. OK hands the password over in
// EnteredPassword; every other way of closing leaves it empty.

#include "PasswordDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TImage;
class TSpeedButton;

class TGetPasswordDecode_Form : public TPasswordDialog {
    Q_OBJECT
public:
    explicit TGetPasswordDecode_Form(QWidget* parent = nullptr);
    ~TGetPasswordDecode_Form() override;

    QLabel* Label1 = nullptr;
    QLineEdit* GetPasswordDecode_ED_Password = nullptr;
    TSpeedButton* GetPasswordDecode_SB_Visible = nullptr;
    TImage* Image1 = nullptr;  // open eye: the password is masked
    TImage* Image2 = nullptr;  // crossed-out eye: the password is readable
    QPushButton* GetPasswordDecode_BT_CancelPassword = nullptr;
    QPushButton* GetPasswordDecode_BT_OK = nullptr;

    void FormCreate();
    void FormShow() override;
    void GetPasswordDecode_BT_OKClick();
    void GetPasswordDecode_BT_CancelPasswordClick();
    void Image1Click();

private:
    void OkClick() override { GetPasswordDecode_BT_OKClick(); }
    void CancelClick() override { GetPasswordDecode_BT_CancelPasswordClick(); }
    void ClearPassword();
};

extern TGetPasswordDecode_Form* GetPasswordDecode_Form;
