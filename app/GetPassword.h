#pragma once
// The encoding password dialog: the password and the encoding options. OK
// writes them into the shared option values; every other way of closing
// leaves EnteredPassword empty.

#include "OutputSize.h"
#include "PasswordDialog.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSpeedButton;
class TSpinBox;
class TTrackBar;

class TFGetPassword : public TPasswordDialog {
    Q_OBJECT
public:
    explicit TFGetPassword(QWidget* parent = nullptr);

    void FormCreate();
    void FormShow() override;
    void VisualizzaRichiestaPassword();
    void BT_OKPasswordClick();
    void BT_CancelPasswordClick();
    void RB_FullSizeClick();
    void RB_FacebookSizeClick();
    void RB_WhatsAppSizeClick();
    void SB_GranularitaChange();
    void TB_GranularitaChange();
    void CB_NoSaveChange();
    void CB_TimeLimitChange();

private:
    QRadioButton* RB_FullSize = nullptr;
    QRadioButton* RB_FacebookSize = nullptr;
    QRadioButton* RB_WhatsAppSize = nullptr;
    QLabel* LB_Password = nullptr;
    QLineEdit* ED_Password = nullptr;
    TSpeedButton* GetPassword_SP_PwVisible = nullptr;  // the eye button
    QLabel* LB_Granularita = nullptr;
    TTrackBar* TB_Granularita = nullptr;
    TSpinBox* SB_Granularita = nullptr;
    QCheckBox* CB_NoSave = nullptr;
    QCheckBox* CB_TimeLimit = nullptr;
    TSpinBox* SB_TimeLimit = nullptr;
    QPushButton* BT_CancelPassword = nullptr;
    QPushButton* BT_OKPassword = nullptr;

    void OkClick() override { BT_OKPasswordClick(); }
    void CancelClick() override { BT_CancelPasswordClick(); }
    // Recomputes the tile-size range for a picture of this size.
    void RangeForSize(std::int32_t height, std::int32_t width);
    // Recomputes the range for the picture shrunk to `outputSize`, one
    // with a size limit.
    void RangeForReducedSize(TOutputSize outputSize);
    void LoadTileSizeControls();
};

// The encoding dialog made last, from the start of its construction until
// it is destroyed.
extern QPointer<TFGetPassword> FGetPassword;
