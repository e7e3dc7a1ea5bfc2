#include "ZazavAredideForm.h"

void TZazavAredideForm::StartUpdateDownload() {}
void TZazavAredideForm::TimerShowMesageTimer() {}
void TZazavAredideForm::TimerBlinkTimer() {}
void TZazavAredideForm::SB_UpdateDispClick() {}
