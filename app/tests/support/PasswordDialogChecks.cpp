/*
 * Presses Return in an empty password field, lets ModalAnswerer answer the single box with Ok,
 * then checks the box, the still open dialog and the unchanged EnteredPassword.
 */
#include "PasswordDialogChecks.h"

#include "ModalAnswerer.h"
#include "OptionValues.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

void CheckEmptyPasswordRefused(QDialog& dialog, QLineEdit* passwordEdit)
{
    // A known earlier value, so any store by the dialog shows in the last comparison.
    EnteredPassword = "earlier";
    dialog.show();
    ModalAnswerer answers;
    answers.ThenBox(QMessageBox::Ok);
    QTest::keyClick(passwordEdit, Qt::Key_Return);
    QTRY_VERIFY(answers.AllAnswered());
    QCOMPARE(answers.Boxes().size(), std::size_t(1));
    const BoxSeen& box = answers.Boxes().at(0);
    QCOMPARE(box.text, QString("No password inserted."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttonCount, 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(EnteredPassword, QString("earlier"));  // nothing stored
}
