#include "GetPasswordDecode.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "Controls.h"
#include "OptionValues.h"
#include "PasswordControls.h"

TGetPasswordDecode_Form* GetPasswordDecode_Form = nullptr;

TGetPasswordDecode_Form::TGetPasswordDecode_Form(QWidget* parent) : TPasswordDialog(parent)
{
    GetPasswordDecode_Form = this;
    setWindowTitle("Get Password");
    setFixedSize(308, 130);

    Label1 = new QLabel("Insert Password", this);
    Label1->setObjectName("Label1");
    Label1->move(8, 24);
    Label1->adjustSize();
    GetPasswordDecode_ED_Password = new QLineEdit(this);
    GetPasswordDecode_ED_Password->setObjectName("GetPasswordDecode_ED_Password");
    GetPasswordDecode_ED_Password->setGeometry(8, 56, 209, 22);
    GetPasswordDecode_SB_Visible = new TSpeedButton(this, QString(), 30);
    GetPasswordDecode_SB_Visible->setObjectName("GetPasswordDecode_SB_Visible");
    GetPasswordDecode_SB_Visible->move(264, 47);
    Image1 = new TImage(GetPasswordDecode_SB_Visible, QImage(":/icons/eye_open.png"));
    Image1->setObjectName("Image1");
    Image1->FillParent();
    Image2 = new TImage(GetPasswordDecode_SB_Visible, QImage(":/icons/eye_crossed.png"));
    Image2->setObjectName("Image2");
    Image2->FillParent();
    GetPasswordDecode_BT_CancelPassword = new QPushButton("Cancel", this);
    GetPasswordDecode_BT_CancelPassword->setObjectName("GetPasswordDecode_BT_CancelPassword");
    GetPasswordDecode_BT_CancelPassword->setGeometry(8, 96, 80, 22);
    GetPasswordDecode_BT_OK = new QPushButton("OK", this);
    GetPasswordDecode_BT_OK->setObjectName("GetPasswordDecode_BT_OK");
    GetPasswordDecode_BT_OK->move(216, 96);
    GetPasswordDecode_BT_OK->adjustSize();
    // Enter and Escape are handled by the dialog itself, whatever has the focus.
    GetPasswordDecode_BT_CancelPassword->setAutoDefault(false);
    GetPasswordDecode_BT_OK->setAutoDefault(false);

    connect(GetPasswordDecode_BT_OK, &QPushButton::clicked, this,
            &TGetPasswordDecode_Form::GetPasswordDecode_BT_OKClick);
    connect(GetPasswordDecode_BT_CancelPassword, &QPushButton::clicked, this,
            &TGetPasswordDecode_Form::GetPasswordDecode_BT_CancelPasswordClick);
    connect(Image1, &TImage::Click, this, &TGetPasswordDecode_Form::Image1Click);
    connect(Image2, &TImage::Click, this, &TGetPasswordDecode_Form::Image1Click);

    FormCreate();
}

TGetPasswordDecode_Form::~TGetPasswordDecode_Form()
{
    if (GetPasswordDecode_Form == this)
        GetPasswordDecode_Form = nullptr;
}

void TGetPasswordDecode_Form::ClearPassword()
{
    GetPasswordDecode_ED_Password->clear();
    SetPasswordMasked(GetPasswordDecode_ED_Password, Image1, Image2, true);
    GetPasswordDecode_ED_Password->setFocus();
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
    if (GetPasswordDecode_ED_Password->text().isEmpty()) {
        QMessageBox::information(this, windowTitle(), "No password inserted.", QMessageBox::Ok);
        return;
    }
    EnteredPassword = GetPasswordDecode_ED_Password->text();
    accept();
}

void TGetPasswordDecode_Form::GetPasswordDecode_BT_CancelPasswordClick()
{
    reject();
}

void TGetPasswordDecode_Form::Image1Click()
{
    TogglePasswordMasking(GetPasswordDecode_ED_Password, Image1, Image2);
}
