#include "GetPassword.h"

TFGetPassword* FGetPassword = nullptr;

TFGetPassword::TFGetPassword(QWidget* parent) : QDialog(parent)
{
    FGetPassword = this;
}
