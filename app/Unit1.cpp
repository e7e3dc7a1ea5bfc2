/*
 * Constructs the test form and records it in Form1 before anything else.
 */
#include "Unit1.h"

QPointer<TForm1> Form1;

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    Form1 = this;
    setWindowTitle(QStringLiteral("TEST FORM"));
}
