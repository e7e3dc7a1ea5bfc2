/*
 * Builds the decoding password dialog and carries out its two buttons. The constructor records
 * itself in GetPasswordDecode_Form, lays out the widgets, ties the eye button to the password
 * field and the buttons to OkClick and CancelClick, then clears the password. Each showing clears
 * it again. OK hands the typed text to EnteredPassword and accepts, and Cancel rejects.
 */
#include "GetPasswordDecode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Controls.h"
#include "OptionValues.h"

QPointer<TGetPasswordDecode_Form> GetPasswordDecode_Form;

TGetPasswordDecode_Form::TGetPasswordDecode_Form(QWidget* parent) : TPasswordDialog(parent)
{
    GetPasswordDecode_Form = this;
    setWindowTitle("Get Password");
    setFixedSize(308, 130);

    Label1 = Place(new QLabel("Insert Password", this), "Label1", 8, 24);
    GetPasswordDecode_ED_Password = Place(new QLineEdit(this), "GetPasswordDecode_ED_Password", 8, 56, 209, 22);
    GetPasswordDecode_SB_Visible =
        Place(new TSpeedButton(this, QString(), 30), "GetPasswordDecode_SB_Visible", 264, 47);
    AttachEyeButton(GetPasswordDecode_ED_Password, GetPasswordDecode_SB_Visible);
    GetPasswordDecode_BT_CancelPassword =
        Place(new QPushButton("Cancel", this), "GetPasswordDecode_BT_CancelPassword", 8, 96, 80, 22);
    GetPasswordDecode_BT_OK = Place(new QPushButton("OK", this), "GetPasswordDecode_BT_OK", 216, 96);
    AttachButtons(GetPasswordDecode_BT_OK, GetPasswordDecode_BT_CancelPassword);

    FormCreate();
}

void TGetPasswordDecode_Form::FormCreate()
{
    ClearPassword();
}

void TGetPasswordDecode_Form::FormShow()
{
    ClearPassword();
}

void TGetPasswordDecode_Form::GetPasswordDecode_BT_OKClick()
{
    // When PasswordTyped() is false the dialog stays open and EnteredPassword is not written.
    if (!PasswordTyped())
        return;
    EnteredPassword = GetPasswordDecode_ED_Password->text();
    accept();
}

void TGetPasswordDecode_Form::GetPasswordDecode_BT_CancelPasswordClick()
{
    reject();
}
