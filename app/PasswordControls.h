#pragma once
// Controls shared by the two password dialogs.

#include <QDoubleSpinBox>
#include <QSlider>

class QLineEdit;
class TImage;

// A spin box that can hold values between whole numbers and shows a whole
// number without decimals.
class TSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TSpinBox(QWidget* parent);

protected:
    QString textFromValue(double value) const override;
};

// A horizontal track bar whose position may lie between whole numbers
// (hundredths of a unit).
class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget* parent);

    double Min() const;
    double Max() const;
    double Value() const;
    void SetMin(double value);
    void SetMax(double value);
    void SetValue(double value);

signals:
    void Change();
};

// The eye button: masks the password edit or shows it readable. The open eye
// shows while the edit is masked, the crossed-out eye while it is readable.
void SetPasswordMasked(QLineEdit* edit, TImage* openEye, TImage* crossedEye, bool masked);
void TogglePasswordMasking(QLineEdit* edit, TImage* openEye, TImage* crossedEye);
