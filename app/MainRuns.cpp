#include "ZazavAredideForm.h"

void TZazavAredideForm::MenuEncodingClick() {}
void TZazavAredideForm::MenuDecodingClick() {}
void TZazavAredideForm::CodificaNewWait(char16_t, const QString&) {}
void TZazavAredideForm::SetupProgressWF(const QString&, float, float, float) {}
