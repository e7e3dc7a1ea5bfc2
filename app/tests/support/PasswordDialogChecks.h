#pragma once
// Checks that both password dialogs must pass alike.

class QDialog;
class QLineEdit;

// Enter with no password typed: an information box with one button says
// "No password inserted.", the dialog stays open and EnteredPassword keeps
// what it held.
void CheckEmptyPasswordRefused(QDialog& dialog, QLineEdit* passwordEdit);
