// The decoding password dialog against its real widgets: what each way of
// closing hands over, and the eye button.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FindControl.h"
#include "AppTestMain.h"
#include "Controls.h"
#include "GetPasswordDecode.h"
#include "OptionValues.h"
#include "PasswordDialogChecks.h"

class GetPasswordDecodeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void referenceIsTheDialog();
    void okHandsOverThePasswordAsTyped_data();
    void okHandsOverThePasswordAsTyped();
    void emptyPasswordKeepsTheDialogOpen();
    void everyOtherEndingHandsOverNoPassword_data();
    void everyOtherEndingHandsOverNoPassword();
    void eyeButtonIsResetOnEveryShow();

private:
    // Built fresh in init and deleted in cleanup, so each test function and data row gets a new
    // dialog.
    TGetPasswordDecode_Form* dialog_ = nullptr;
};

void GetPasswordDecodeTest::init()
{
    MainUnitInitialization();
    // Constructed after MainUnitInitialization; referenceIsTheDialog expects the global
    // GetPasswordDecode_Form to point at this very instance.
    dialog_ = new TGetPasswordDecode_Form();
}

void GetPasswordDecodeTest::cleanup()
{
    delete dialog_;
    dialog_ = nullptr;
}

void GetPasswordDecodeTest::referenceIsTheDialog()
{
    QCOMPARE(GetPasswordDecode_Form, dialog_);
    QCOMPARE(dialog_->windowTitle(), QString("Get Password"));
    // The window title and the fixed 308 x 130 size are checked as constructed, before any show.
    QCOMPARE(dialog_->size(), QSize(308, 130));
}

void GetPasswordDecodeTest::okHandsOverThePasswordAsTyped_data()
{
    QTest::addColumn<QString>("password");
    // A non-zero key is cast back with Qt::Key and pressed in the password field instead of
    // clicking OK.
    QTest::addColumn<int>("key");  // 0: the OK button
    QTest::newRow("OK button") << "secret" << 0;
    // Return and keypad Enter both accept, and blank-only or inner-blank passwords are handed over
    // untrimmed, as the final compare checks.
    QTest::newRow("Enter, blanks only") << "   " << int(Qt::Key_Return);
    QTest::newRow("keypad Enter, inner blanks") << " a b " << int(Qt::Key_Enter);
}

void GetPasswordDecodeTest::okHandsOverThePasswordAsTyped()
{
    QFETCH(QString, password);
    QFETCH(int, key);
    dialog_->show();
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password"), password);
    if (key == 0)
        QTest::mouseClick(Control<QPushButton>(*dialog_, "GetPasswordDecode_BT_OK"), Qt::LeftButton);
    else
        QTest::keyClick(Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password"), Qt::Key(key));
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));
    QCOMPARE(EnteredPassword, password);
}

void GetPasswordDecodeTest::emptyPasswordKeepsTheDialogOpen()
{
    // The refusal check is shared with the encoding dialog's test and is given only this dialog's
    // password field.
    CheckEmptyPasswordRefused(*dialog_, Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password"));
}

void GetPasswordDecodeTest::everyOtherEndingHandsOverNoPassword_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close control") << "close";
}

void GetPasswordDecodeTest::everyOtherEndingHandsOverNoPassword()
{
    QFETCH(QString, ending);
    // An earlier successful OK must not leak into this show.
    dialog_->show();
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password"), "first");
    QTest::mouseClick(Control<QPushButton>(*dialog_, "GetPasswordDecode_BT_OK"), Qt::LeftButton);
    QCOMPARE(EnteredPassword, QString("first"));
    dialog_->show();
    // The re-shown dialog starts with an empty field, so "typed" is the whole text when the ending
    // is chosen.
    QVERIFY(Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password")->text().isEmpty());
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password"), "typed");
    if (ending == "cancel")
        QTest::mouseClick(Control<QPushButton>(*dialog_, "GetPasswordDecode_BT_CancelPassword"), Qt::LeftButton);
    else if (ending == "escape")
        QTest::keyClick(Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password"), Qt::Key_Escape);
    else
        dialog_->close();
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Rejected));
    QVERIFY(EnteredPassword.isEmpty());
}

void GetPasswordDecodeTest::eyeButtonIsResetOnEveryShow()
{
    dialog_->show();
    QLineEdit* edit = Control<QLineEdit>(*dialog_, "GetPasswordDecode_ED_Password");
    // The dialog opens with the password masked.
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(edit, "look");
    QTest::mouseClick(Control<TImage>(*dialog_, "Image1"), Qt::LeftButton);
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QVERIFY(!Control<TImage>(*dialog_, "Image1")->isVisible() && Control<TImage>(*dialog_, "Image2")->isVisible());
    QCOMPARE(edit->text(), QString("look"));
    // The eye click leaves focus in the password field.
    QCOMPARE(dialog_->focusWidget(), edit);
    dialog_->close();
    dialog_->show();
    // Closing and showing again resets echo mode, text and the eye images, even though the
    // password was last shown in plain text.
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QVERIFY(edit->text().isEmpty());
    QVERIFY(Control<TImage>(*dialog_, "Image1")->isVisible() && !Control<TImage>(*dialog_, "Image2")->isVisible());
}

QM_APP_TEST_MAIN(GetPasswordDecodeTest)
#include "test_getpassword_decode.moc"
