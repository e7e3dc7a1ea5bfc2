#include "Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    Form1 = this;
    setWindowTitle(QStringLiteral("TEST FORM"));
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}
