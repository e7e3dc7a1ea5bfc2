#include "WaitFormUnit.h"

TWaitForm::TWaitForm(QWidget* parent) : QWidget(parent) {}
