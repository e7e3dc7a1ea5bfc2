/*
 * Each new dialog stores itself in the global pointer, replacing the previous one.
 */
#include "ShowHTMLMessages.h"

TFShowHTMLMessage* FShowHTMLMessage = nullptr;

TFShowHTMLMessage::TFShowHTMLMessage(QWidget* parent) : QDialog(parent)
{
    FShowHTMLMessage = this;
}
