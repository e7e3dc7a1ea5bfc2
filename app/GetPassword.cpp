/*
 * Builds the dialog that asks for the encoding password and its options: output size, tile size,
 * no-save and a time limit in seconds. Showing it re-enables every control, clears the password
 * and loads the tile controls from the shared values. Choosing a size works out the tile range
 * again for the picture that size will give. OK writes every choice back to the shared option
 * values and accepts only once a password is typed; Cancel rejects.
 */
#include "GetPassword.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "Controls.h"
#include "ImageScrambling.h"
#include "OptionValues.h"
#include "PasswordControls.h"

QPointer<TFGetPassword> FGetPassword;

TFGetPassword::TFGetPassword(QWidget* parent) : TPasswordDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    FGetPassword = this;
    setWindowTitle("Get Password");
    setFixedSize(333, 310);

    RB_FullSize = Place(new QRadioButton("Full Size", this), "RB_FullSize", 16, 16);
    RB_FacebookSize = Place(new QRadioButton("Facebook Size", this), "RB_FacebookSize", 176, 16);
    RB_WhatsAppSize = Place(new QRadioButton("WhatsApp Size", this), "RB_WhatsAppSize", 16, 40);
    RB_FullSize->setChecked(true);
    LB_Password = Place(new QLabel("Insert Password", this), "LB_Password", 15, 88, 193, 17);
    ED_Password = Place(new QLineEdit(this), "ED_Password", 16, 112, 193, 22);
    GetPassword_SP_PwVisible = Place(new TSpeedButton(this, QString(), 30), "GetPassword_SP_PwVisible", 290, 105);
    AttachEyeButton(ED_Password, GetPassword_SP_PwVisible);
    LB_Granularita = Place(new QLabel("Tile Size", this), "LB_Granularita", 15, 137, 97, 17);
    TB_Granularita = Place(new TTrackBar(this), "TB_Granularita", 14, 160, 193, 20);
    SB_Granularita = Place(new TSpinBox(this), "SB_Granularita", 232, 156, 89, 22);
    CB_NoSave = Place(new QCheckBox("Disable Save File", this), "CB_NoSave", 13, 184, 153, 19);
    CB_TimeLimit = Place(new QCheckBox("Limited Visualization", this), "CB_TimeLimit", 13, 210, 145, 19);
    SB_TimeLimit = Place(new TSpinBox(this), "SB_TimeLimit", 232, 204, 89, 22);
    // TimeLimitSeconds is a one-byte value, so this range keeps it within 1 to 255.
    SB_TimeLimit->setRange(1, 255);
    SB_TimeLimit->setValue(5);
    BT_CancelPassword = Place(new QPushButton("Cancel", this), "BT_CancelPassword", 13, 272);
    BT_OKPassword = Place(new QPushButton("OK", this), "BT_OKPassword", 240, 272);
    AttachButtons(BT_OKPassword, BT_CancelPassword);

    connect(RB_FullSize, &QRadioButton::clicked, this, &TFGetPassword::RB_FullSizeClick);
    connect(RB_FacebookSize, &QRadioButton::clicked, this, &TFGetPassword::RB_FacebookSizeClick);
    connect(RB_WhatsAppSize, &QRadioButton::clicked, this, &TFGetPassword::RB_WhatsAppSizeClick);
    connect(SB_Granularita, &TSpinBox::valueChanged, this, &TFGetPassword::SB_GranularitaChange);
    connect(TB_Granularita, &TTrackBar::Change, this, &TFGetPassword::TB_GranularitaChange);
    connect(CB_NoSave, &QCheckBox::toggled, this, &TFGetPassword::CB_NoSaveChange);
    connect(CB_TimeLimit, &QCheckBox::toggled, this, &TFGetPassword::CB_TimeLimitChange);

    FormCreate();
}

void TFGetPassword::FormCreate()
{
    SetPasswordMasked(true);
}

void TFGetPassword::FormShow()
{
    VisualizzaRichiestaPassword();
}

void TFGetPassword::VisualizzaRichiestaPassword()
{
    // Every child is enabled, so any control disabled earlier is usable again each time the dialog
    // is shown.
    for (QWidget* control : findChildren<QWidget*>())
        control->setEnabled(true);
    LB_Granularita->setText("Tile Size");
    ClearPassword();
    LoadTileSizeControls();
    // The size button, the two check boxes and the seconds keep what the
    // user left in them.
}

void TFGetPassword::LoadTileSizeControls()
{
    // The bounds are set before the value, so a TileSize outside the old range is not clamped to
    // it.
    SB_Granularita->setMinimum(TileSizeMin);
    SB_Granularita->setMaximum(TileSizeMax);
    SB_Granularita->setValue(TileSize);
    SB_Granularita->setVisible(true);
    TB_Granularita->SetMin(TileSizeMin);
    TB_Granularita->SetMax(TileSizeMax);
    TB_Granularita->SetValue(TileSize);
    TB_Granularita->setVisible(true);
}

void TFGetPassword::BT_OKPasswordClick()
{
    // With no password typed the dialog stays open and nothing is written.
    if (!PasswordTyped())
        return;
    // Checked in this order: Facebook, then WhatsApp, with full size as the fallback.
    OutputSize = RB_FacebookSize->isChecked()   ? TOutputSize::FacebookSize
                 : RB_WhatsAppSize->isChecked() ? TOutputSize::WhatsAppSize
                                                : TOutputSize::FullSize;
    TileSize = std::int32_t(std::trunc(SB_Granularita->value()));
    EnteredPassword = ED_Password->text();
    NoSave = CB_NoSave->isChecked();
    // OK from this dialog always clears EncodeColor.
    EncodeColor = false;
    TimeLimitOn = CB_TimeLimit->isChecked();
    TimeLimitSeconds = std::uint8_t(std::trunc(SB_TimeLimit->value()));
    accept();
}

void TFGetPassword::BT_CancelPasswordClick()
{
    reject();
}

void TFGetPassword::RangeForSize(std::int32_t height, std::int32_t width)
{
    // SetMatPixelValue is given the tile bounds, the tile size and the picture's height and width;
    // the controls are reloaded afterwards from TileSizeMin, TileSizeMax and TileSize.
    SetMatPixelValue(TileSizeMax, TileSize, TileSizeMin, FlagRotazione, height, width, MaxTileDivisor,
                     DefaultTileDivisor);
    LoadTileSizeControls();
    ED_Password->setFocus();
}

// The size the picture will have once shrunk to the output size's limit on
// its longest side: the height counts the two header rows, and the factor
// is single precision like the shrink itself.
void TFGetPassword::RangeForReducedSize(TOutputSize outputSize)
{
    const std::int32_t longestSide = *SizeLimit(outputSize);
    // The longer of height plus two and width sets the factor: for a picture 1000 wide and 1998
    // high the side is 2000, and with a limit of 1000 the factor is 2.0, giving 999 by 500.
    const std::int32_t side = ImageHeight + 2 > ImageWidth ? ImageHeight + 2 : ImageWidth;
    const float factor = float(side) / float(longestSide);
    RangeForSize(std::int32_t(std::trunc(double(ImageHeight) / double(factor))),
                 std::int32_t(std::trunc(double(ImageWidth) / double(factor))));
}

void TFGetPassword::RB_FullSizeClick()
{
    // Full size uses the picture's own height and width, with no shrink.
    RangeForSize(ImageHeight, ImageWidth);
}
void TFGetPassword::RB_FacebookSizeClick()
{
    RangeForReducedSize(TOutputSize::FacebookSize);
}
void TFGetPassword::RB_WhatsAppSizeClick()
{
    RangeForReducedSize(TOutputSize::WhatsAppSize);
}

void TFGetPassword::SB_GranularitaChange()
{
    // The spin box and the track bar mirror each other, so changing one moves the other to the
    // same tile size.
    TB_Granularita->SetValue(SB_Granularita->value());
}
void TFGetPassword::TB_GranularitaChange()
{
    SB_Granularita->setValue(TB_Granularita->Value());
}

void TFGetPassword::CB_NoSaveChange()
{
    // A time limit needs saving disabled: clearing no-save also clears the time limit, and
    // checking the time limit checks no-save. Each of these changes leaves the other handler with
    // nothing to do, so they do not loop.
    if (!CB_NoSave->isChecked())
        CB_TimeLimit->setChecked(false);
    ED_Password->setFocus();
}

void TFGetPassword::CB_TimeLimitChange()
{
    if (CB_TimeLimit->isChecked())
        CB_NoSave->setChecked(true);
    ED_Password->setFocus();
}
