#include "ZazavAredideForm.h"

void TZazavAredideForm::MenuLoadImageClick() {}
void TZazavAredideForm::MenuPasteClick() {}
void TZazavAredideForm::MenuReplaceClick() {}
void TZazavAredideForm::MenuSaveAsClick() {}
void TZazavAredideForm::MenuClearClick() {}
void TZazavAredideForm::LoadImgFromFile(const QString&) {}
void TZazavAredideForm::Img1DragDrop(const QString&) {}
void TZazavAredideForm::ShowArrivedPicture() {}
