#include "GetPasswordDecode.h"

TGetPasswordDecode_Form* GetPasswordDecode_Form = nullptr;

TGetPasswordDecode_Form::TGetPasswordDecode_Form(QWidget* parent) : QDialog(parent)
{
    GetPasswordDecode_Form = this;
}
