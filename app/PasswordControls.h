#pragma once
// The number controls of the encoding dialog: the tile size and the seconds.

#include <QDoubleSpinBox>
#include <QSlider>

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

    double Max() const;
    double Value() const;
    void SetMin(double value);
    void SetMax(double value);
    void SetValue(double value);

signals:
    void Change();
};
