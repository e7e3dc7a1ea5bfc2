/*
 * The spin box shows whole values without decimals, and the track bar keeps positions in
 * hundredths, converting doubles by rounding.
 */
#include "PasswordControls.h"

#include <QLocale>

#include <cmath>

namespace {
// For example, 2.5 becomes slider position 250.
constexpr double TrackBarSteps = 100.0;  // positions per whole number
}

TSpinBox::TSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setDecimals(2);
    setSingleStep(1);
}

QString TSpinBox::textFromValue(double value) const
{
    // For example, 3.0 shows as "3" and 3.25 as "3.25".
    return locale().toString(value, 'f', value == std::trunc(value) ? 0 : decimals());
}

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // One arrow step moves one whole unit, and one page step moves ten.
    setSingleStep(int(TrackBarSteps));
    setPageStep(int(TrackBarSteps) * 10);
    connect(this, &QSlider::valueChanged, this, &TTrackBar::Change);
}

double TTrackBar::Max() const
{
    return maximum() / TrackBarSteps;
}
double TTrackBar::Value() const
{
    return value() / TrackBarSteps;
}
void TTrackBar::SetMin(double value)
{
    setMinimum(int(std::lround(value * TrackBarSteps)));
}
void TTrackBar::SetMax(double value)
{
    setMaximum(int(std::lround(value * TrackBarSteps)));
}
void TTrackBar::SetValue(double value)
{
    setValue(int(std::lround(value * TrackBarSteps)));
}
