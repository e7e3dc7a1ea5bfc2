#pragma once
// The program's modal message boxes: each returns when the user has closed it.

#include <QString>

class QWidget;

// An error box with one OK button.
void ErrorBox(QWidget* parent, const QString& text);
// An information box with one OK button.
void InformationBox(QWidget* parent, const QString& text);
// A plain box with one OK button, titled like its parent window.
void ShowMessage(QWidget* parent, const QString& text);
// An information box with Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);
