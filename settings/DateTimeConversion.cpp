#include "DateTimeConversion.h"

#include <QLocale>
#include <chrono>
#include <cmath>

#include "SettingsErrors.h"

namespace {

using namespace std::chrono;

constexpr qint64 MSecsPerDay = 86400000;
constexpr sys_days DayZero = sys_days(year(1899) / December / 30);
// TDateTime values of the day before 1 January 0001 and of the day after
// 31 December 9999.
constexpr double DayBeforeFirst = -693594.0;
constexpr double DayAfterLast = 2958466.0;

[[noreturn]] void RaiseEncodeError()
{
    throw EConvertError("Invalid argument to date encode");
}

QDateTime LocalOf(const QDateTime& point)
{
    const QDateTime local = point.toLocalTime();
    const int y = local.date().year();
    if (y < 1 || y > 9999)
        RaiseEncodeError();
    return local;
}

QString TimeFormatWithoutZone(const QLocale& locale)
{
    // The locale's long time format names the time zone ('t'); the local
    // time of a stored date needs no zone.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u't' && !quoted)
            continue;
        result += c;
    }
    return result.trimmed();
}

}  // namespace

QDateTime DateTimeToPreferenceDate(TDateTime Value)
{
    if (!(Value > DayBeforeFirst && Value < DayAfterLast))  // also NaN
        RaiseEncodeError();
    // Like the run-time library: round to the millisecond first; the whole
    // part is the day and the fraction's magnitude the time of day, so a
    // negative value still counts its time forward from midnight.
    const qint64 total = std::llround(Value * double(MSecsPerDay));
    const qint64 dayNumber = total / MSecsPerDay;
    const qint64 msOfDay = std::abs(total % MSecsPerDay);
    const year_month_day ymd{DayZero + days(dayNumber)};
    const int y = int(ymd.year());
    if (y < 1 || y > 9999)
        RaiseEncodeError();
    const QDate date(y, int(unsigned(ymd.month())), int(unsigned(ymd.day())));
    const QTime wholeSecond = QTime::fromMSecsSinceStartOfDay(int(msOfDay - msOfDay % 1000));
    QDateTime local(date, wholeSecond, Qt::LocalTime);
    if (!local.isValid()) {
        // Inside a daylight-saving gap: use the offset in force a day before.
        const QDateTime before(date.addDays(-1), wholeSecond, Qt::LocalTime);
        local = QDateTime(date, wholeSecond, Qt::OffsetFromUTC, before.offsetFromUtc());
    }
    return local.addMSecs(msOfDay % 1000).toUTC();
}

TDateTime PreferenceDateToDateTime(const QDateTime& Point)
{
    const QDateTime local = LocalOf(Point);
    const QDate date = local.date();
    const year_month_day ymd{year(date.year()), month(unsigned(date.month())), day(unsigned(date.day()))};
    const double dayNumber = double((sys_days(ymd) - DayZero).count());
    const QTime time = local.time();
    const double timeOfDay = double(time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
    // A day before 30 December 1899 is negative; its time still counts
    // forward, so it moves the value away from zero.
    return dayNumber < 0 ? dayNumber - timeOfDay : dayNumber + timeOfDay;
}

QString PreferenceDateToStr(const QDateTime& Point)
{
    const QDateTime local = LocalOf(Point);
    const QLocale locale;
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    const QTime time(local.time().hour(), local.time().minute(), local.time().second());
    if (time != QTime(0, 0))
        text += u' ' + locale.toString(time, TimeFormatWithoutZone(locale));
    return text;
}
