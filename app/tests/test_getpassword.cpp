// The encoding password dialog against its real widgets: the tile-size range
// per output size, the mirrored tile-size controls, the coupled options, the
// eye button, and what each way of closing hands over.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "FindControl.h"
#include "AppTestMain.h"
#include "Controls.h"
#include "GetPassword.h"
#include "ImageScrambling.h"
#include "OptionValues.h"
#include "PasswordControls.h"
#include "PasswordDialogChecks.h"

namespace {

// The shared values as the main window leaves them when a picture arrives.
void PictureArrived(int width, int height)
{
    // Sets the picture size the dialog reads, then recomputes the tile-size globals from it;
    // SetMatPixelValue takes the height before the width.
    ImageWidth = width;
    ImageHeight = height;
    SetMatPixelValue(TileSizeMax, TileSize, TileSizeMin, FlagRotazione, height, width, MaxTileDivisor,
                     DefaultTileDivisor);
}

}  // namespace

// Registers TOutputSize with Qt's meta-type system, which QTest::addColumn and QFETCH need in
// order to carry it as a data column in okStoresPasswordAndOptions_data.
Q_DECLARE_METATYPE(TOutputSize)

class GetPasswordTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sizeButtonsRecomputeTheRange_data();
    void sizeButtonsRecomputeTheRange();
    void enterWithoutPasswordKeepsTheDialogOpen();
    void okStoresPasswordAndOptions_data();
    void okStoresPasswordAndOptions();
    void optionsAreCoupled();
    void trackBarBetweenWholeNumbers();
    void cancelAfterReducedSizeKeepsItsRange();
    void eyeButtonIsResetOnEveryShow();
    void closeControlHandsOverNoPassword();

private:
    // Owned by the test: built fresh in init and deleted in cleanup, so no widget state carries
    // from one test function, or one data row, to the next.
    TFGetPassword* dialog_ = nullptr;
};

void GetPasswordTest::init()
{
    // Each test begins from the same initialization, with a 4000 x 3000 picture in place before
    // the dialog is constructed; tests that need another picture call PictureArrived again
    // themselves.
    MainUnitInitialization();
    PictureArrived(4000, 3000);
    dialog_ = new TFGetPassword();
}

void GetPasswordTest::cleanup()
{
    delete dialog_;
    dialog_ = nullptr;
}

void GetPasswordTest::sizeButtonsRecomputeTheRange_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("preset");
    // In both full-size rows the largest tile is half the picture's height (3000 gives 1500, 300
    // gives 150), and in every row the preset is half the largest, e.g. 356 gives 178.
    QTest::newRow("4000x3000 full") << 4000 << 3000 << "RB_FullSize" << 1500 << 750;
    // k = 4.2105265 in single precision: 712 x 949, not 950.
    QTest::newRow("4000x3000 Facebook") << 4000 << 3000 << "RB_FacebookSize" << 356 << 178;
    QTest::newRow("4000x3000 WhatsApp") << 4000 << 3000 << "RB_WhatsAppSize" << 450 << 225;
    // The height counts the two header rows: S = 1002, so 948 x 948.
    QTest::newRow("1000x1000 Facebook") << 1000 << 1000 << "RB_FacebookSize" << 474 << 237;
    // A picture smaller than the size is ranged as if enlarged to it.
    QTest::newRow("400x300 Facebook") << 400 << 300 << "RB_FacebookSize" << 356 << 178;
    QTest::newRow("400x300 full") << 400 << 300 << "RB_FullSize" << 150 << 75;
}

void GetPasswordTest::sizeButtonsRecomputeTheRange()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, button);
    QFETCH(int, largest);
    QFETCH(int, preset);
    PictureArrived(width, height);
    // Cleared first, so that the check below shows that the size click itself sets the flag.
    FlagRotazione = false;
    dialog_->show();
    Control<QRadioButton>(*dialog_, "RB_WhatsAppSize")->setChecked(true);  // so that every button's click is a change
    QTest::mouseClick(dialog_->findChild<QRadioButton*>(button), Qt::LeftButton);
    QCOMPARE(TileSizeMin, 1);
    QCOMPARE(TileSizeMax, largest);
    QCOMPARE(TileSize, preset);
    QVERIFY(FlagRotazione);
    // Both the spin box and the track bar are checked, because each mirrors the range and preset
    // that the click wrote into the globals.
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->minimum(), 1.0);
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->maximum(), double(largest));
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->value(), double(preset));
    QCOMPARE(Control<TTrackBar>(*dialog_, "TB_Granularita")->Max(), double(largest));
    QCOMPARE(Control<TTrackBar>(*dialog_, "TB_Granularita")->Value(), double(preset));
    QCOMPARE(dialog_->focusWidget(), Control<QLineEdit>(*dialog_, "ED_Password"));
}

void GetPasswordTest::enterWithoutPasswordKeepsTheDialogOpen()
{
    CheckEmptyPasswordRefused(*dialog_, Control<QLineEdit>(*dialog_, "ED_Password"));
    // QVERIFY and QCOMPARE inside a helper return only from that helper, so the failure is checked
    // here to stop before the Escape step.
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(Control<QLineEdit>(*dialog_, "ED_Password"), Qt::Key_Escape);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Rejected));
    QVERIFY(EnteredPassword.isEmpty());
}

void GetPasswordTest::okStoresPasswordAndOptions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<TOutputSize>("outputSize");
    QTest::addColumn<bool>("noSave");
    QTest::addColumn<bool>("timeLimit");
    QTest::addColumn<QString>("password");
    // The passwords with outer blanks and the single blank are compared exactly at the end, so OK
    // neither trims them nor treats a blank-only password as empty.
    QTest::newRow("full, no options") << "RB_FullSize" << TOutputSize::FullSize << false << false << "secret";
    QTest::newRow("Facebook, no save") << "RB_FacebookSize" << TOutputSize::FacebookSize << true << false
                                       << "  two blanks  ";
    QTest::newRow("WhatsApp, time limit") << "RB_WhatsAppSize" << TOutputSize::WhatsAppSize << true << true << " ";
}

void GetPasswordTest::okStoresPasswordAndOptions()
{
    QFETCH(QString, button);
    QFETCH(TOutputSize, outputSize);
    QFETCH(bool, noSave);
    QFETCH(bool, timeLimit);
    QFETCH(QString, password);
    // Set before the dialog opens, so that the final check shows OK clears it.
    EncodeColor = true;
    dialog_->show();
    QTest::mouseClick(dialog_->findChild<QRadioButton*>(button), Qt::LeftButton);
    Control<QCheckBox>(*dialog_, "CB_NoSave")->setChecked(noSave);
    Control<QCheckBox>(*dialog_, "CB_TimeLimit")->setChecked(timeLimit);
    // The fraction is dropped: 7.9 is expected back as 7.
    Control<TSpinBox>(*dialog_, "SB_TimeLimit")->setValue(7.9);
    // 120 lies inside every row's range, the smallest being Facebook's 356 for the 4000 x 3000
    // picture, so the spin box keeps it unclamped.
    Control<TSpinBox>(*dialog_, "SB_Granularita")->setValue(120);
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "ED_Password"), password);
    QTest::mouseClick(Control<QPushButton>(*dialog_, "BT_OKPassword"), Qt::LeftButton);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));
    QCOMPARE(EnteredPassword, password);  // exactly as typed
    QCOMPARE(OutputSize, outputSize);
    QCOMPARE(TileSize, 120);
    QCOMPARE(NoSave, noSave);
    QCOMPARE(TimeLimitOn, timeLimit);
    QCOMPARE(int(TimeLimitSeconds), 7);  // stored even without the time limit
    QVERIFY(!EncodeColor);
}

void GetPasswordTest::optionsAreCoupled()
{
    dialog_->show();
    QCheckBox* noSave = Control<QCheckBox>(*dialog_, "CB_NoSave");
    QCheckBox* timeLimit = Control<QCheckBox>(*dialog_, "CB_TimeLimit");
    // The click lands at x = 5, mid height, on the tick box at the widget's left end; ticking the
    // time limit this way ticks no-save with it.
    QTest::mouseClick(timeLimit, Qt::LeftButton, {}, QPoint(5, timeLimit->height() / 2));
    QVERIFY(timeLimit->isChecked() && noSave->isChecked());
    QCOMPARE(dialog_->focusWidget(), Control<QLineEdit>(*dialog_, "ED_Password"));
    QTest::mouseClick(noSave, Qt::LeftButton, {}, QPoint(5, noSave->height() / 2));
    QVERIFY(!timeLimit->isChecked() && !noSave->isChecked());
    // Set programmatically, the coupling runs one way only: the two checks below show what each
    // box does to the other.
    timeLimit->setChecked(true);
    timeLimit->setChecked(false);
    QVERIFY(noSave->isChecked());  // unticking the limit alone keeps the no-save option
    noSave->setChecked(false);
    noSave->setChecked(true);
    QVERIFY(!timeLimit->isChecked());  // ticking no-save ticks nothing else
}

void GetPasswordTest::trackBarBetweenWholeNumbers()
{
    dialog_->show();
    // A drag that stops between two whole numbers: 12.5 in the bar's own steps.
    Control<TTrackBar>(*dialog_, "TB_Granularita")->setValue(1250);
    QCOMPARE(Control<TTrackBar>(*dialog_, "TB_Granularita")->Value(), 12.5);
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->value(), 12.5);
    // The mirror works both ways: the spin box drives the bar, and SetValue on the bar drives the
    // spin box.
    Control<TSpinBox>(*dialog_, "SB_Granularita")->setValue(300);
    QCOMPARE(Control<TTrackBar>(*dialog_, "TB_Granularita")->Value(), 300.0);
    Control<TTrackBar>(*dialog_, "TB_Granularita")->SetValue(187.75);
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->value(), 187.75);
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "ED_Password"), "pw");
    QTest::keyClick(Control<QLineEdit>(*dialog_, "ED_Password"), Qt::Key_Enter);
    QCOMPARE(TileSize, 187);  // the whole part
}

void GetPasswordTest::cancelAfterReducedSizeKeepsItsRange()
{
    // A leftover password, so the check after Cancel shows that Cancel clears it.
    EnteredPassword = "earlier";
    dialog_->show();
    QTest::mouseClick(Control<QRadioButton>(*dialog_, "RB_FacebookSize"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(*dialog_, "BT_CancelPassword"), Qt::LeftButton);
    QVERIFY(EnteredPassword.isEmpty());
    // Cancel keeps the Facebook range computed for the 4000 x 3000 picture, and the next show
    // finds the same button and values.
    QCOMPARE(TileSizeMax, 356);
    QCOMPARE(TileSize, 178);
    dialog_->show();
    QVERIFY(Control<QRadioButton>(*dialog_, "RB_FacebookSize")->isChecked());
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->maximum(), 356.0);
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->value(), 178.0);
    dialog_->close();
    // A new picture: the button stays, the controls show the new picture's own range.
    PictureArrived(1000, 750);
    dialog_->show();
    QVERIFY(Control<QRadioButton>(*dialog_, "RB_FacebookSize")->isChecked());
    // 375 is half of the new 750 height and 188 is 187.5 rounded up: the range PictureArrived set,
    // not yet a Facebook one.
    QCOMPARE(Control<TSpinBox>(*dialog_, "SB_Granularita")->maximum(), 375.0);
    QCOMPARE(Control<TTrackBar>(*dialog_, "TB_Granularita")->Value(), 188.0);
    // Clicking the already ticked button applies the Facebook range to the new picture; 356
    // matches the 4000 x 3000 row because both pictures are 4:3.
    QTest::mouseClick(Control<QRadioButton>(*dialog_, "RB_FacebookSize"), Qt::LeftButton);
    QCOMPARE(TileSizeMax, 356);  // 712 x 949 after the shrink factor
}

void GetPasswordTest::eyeButtonIsResetOnEveryShow()
{
    dialog_->show();
    // Image1 shown and Image2 hidden is the masked state every show must begin in.
    QVERIFY(Control<TImage>(*dialog_, "Image1")->isVisible() && !Control<TImage>(*dialog_, "Image2")->isVisible());
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "ED_Password"), "visible");
    // Image1 reveals the password and swaps to Image2; Image2 masks it again. The typed text
    // survives both.
    QTest::mouseClick(Control<TImage>(*dialog_, "Image1"), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(*dialog_, "ED_Password")->echoMode(), QLineEdit::Normal);
    QVERIFY(!Control<TImage>(*dialog_, "Image1")->isVisible() && Control<TImage>(*dialog_, "Image2")->isVisible());
    QCOMPARE(Control<QLineEdit>(*dialog_, "ED_Password")->text(), QString("visible"));
    QTest::mouseClick(Control<TImage>(*dialog_, "Image2"), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(*dialog_, "ED_Password")->echoMode(), QLineEdit::Password);
    // Revealed again before closing, so the checks after the next show prove a reset rather than a
    // state that was already masked.
    QTest::mouseClick(Control<TImage>(*dialog_, "Image1"), Qt::LeftButton);
    dialog_->close();
    dialog_->show();
    QCOMPARE(Control<QLineEdit>(*dialog_, "ED_Password")->echoMode(), QLineEdit::Password);
    QVERIFY(Control<QLineEdit>(*dialog_, "ED_Password")->text().isEmpty());
    QVERIFY(Control<TImage>(*dialog_, "Image1")->isVisible() && !Control<TImage>(*dialog_, "Image2")->isVisible());
}

void GetPasswordTest::closeControlHandsOverNoPassword()
{
    dialog_->show();
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "ED_Password"), "first");
    // A successful OK first fills EnteredPassword, so the close below must clear an existing
    // password, not merely leave an empty one.
    QTest::mouseClick(Control<QPushButton>(*dialog_, "BT_OKPassword"), Qt::LeftButton);
    QCOMPARE(EnteredPassword, QString("first"));
    dialog_->show();
    QTest::keyClicks(Control<QLineEdit>(*dialog_, "ED_Password"), "second");
    // close() returns true, so the close control is not refused even with text typed.
    QVERIFY(dialog_->close());
    QVERIFY(EnteredPassword.isEmpty());
    QCOMPARE(dialog_->result(), int(QDialog::Rejected));
}

QM_APP_TEST_MAIN(GetPasswordTest)
#include "test_getpassword.moc"
