/*
 * Modal message boxes built on one helper that shows a QMessageBox and returns the button the user
 * pressed.
 */
#include "MessageBoxes.h"

#include <QMessageBox>

namespace {

int ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
            QWidget* parent)
{
    QMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}

}  // namespace

void ErrorBox(QWidget* parent, const QString& text)
{
    ShowBox(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, parent);
}

void InformationBox(QWidget* parent, const QString& text)
{
    ShowBox(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, parent);
}

void ShowMessage(QWidget* parent, const QString& text)
{
    // Without a parent the box has an empty title.
    ShowBox(QMessageBox::NoIcon, parent ? parent->windowTitle() : QString(), text, QMessageBox::Ok, parent);
}

bool AskYesNo(QWidget* parent, const QString& question)
{
    // Only Yes gives true; No, Escape or the close control all give false.
    return ShowBox(QMessageBox::Information, QStringLiteral("Information"), question,
                   QMessageBox::Yes | QMessageBox::No, parent) == QMessageBox::Yes;
}
