#pragma once
#include <QDateTime>

#include "CustomIniFile.h"

// Conversions between TDateTime (local wall-clock time) and the points in
// time that the preferences store, in the process's current time zone.

// The point in time at which the local clock shows Value, milliseconds
// included. A wall-clock time skipped by a daylight-saving change is taken
// with the offset in force before the change, that is, as the later time the
// clock shows instead. Raises EConvertError outside the years 1 to 9999.
QDateTime DateTimeToPreferenceDate(TDateTime Value);

// The local date and time of a point in time, to the whole second. Raises
// EConvertError "Invalid argument to date encode" when the local year lies
// outside 1 to 9999.
TDateTime PreferenceDateToDateTime(const QDateTime& Point);

// The local date and time of a point in time in the formats of the user's
// locale: short date, then the time to the second unless it is midnight.
QString PreferenceDateToStr(const QDateTime& Point);
