/*
 * Implements the typed ini-file operations on the process-wide PreferenceDomain, with each section
 * held as a dictionary at a top-level key. Reads fetch a QVariant through ReadPointer and convert
 * it by its PreferenceKind, answering the caller's default on a kind mismatch or an out-of-range
 * number. Writes go through WritePointer, which stores the whole section dictionary back and then
 * calls UpdateFile, where a failed Synchronize raises EPreferencesSaveError. Dates are stored as
 * points in time through DateTimeConversion.
 */
#include "IniFilePreferences.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

#include "DateTimeConversion.h"
#include "PreferenceDomain.h"
#include "PropertyList.h"

namespace {

// Text values end at their first U+0000, and an unpaired surrogate, which
// has no UTF-8 form, is stored as U+FFFD.
QString TextForStorage(const QString& value)
{
    // indexOf answers -1 when there is no U+0000, and left(-1) keeps the whole string.
    QString text = value.left(value.indexOf(QChar(u'\0')));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A valid high-low pair is stepped over as a unit. A high without a following low, or a
        // lone low, becomes U+FFFD.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(unit))
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The three numeric kinds convert into each other; any other kind is no
// number and the read answers its default.
std::optional<double> AsReal(const QVariant& value)
{
    switch (PreferenceKindOf(value)) {
    case PreferenceKind::Boolean:
        return value.toBool() ? 1.0 : 0.0;
    case PreferenceKind::Integer:
        return double(value.toLongLong());
    case PreferenceKind::Real:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<qint32> AsInteger(const QVariant& value)
{
    if (PreferenceKindOf(value) == PreferenceKind::Integer) {
        const qint64 number = value.toLongLong();
        // Integers outside the 32-bit range answer the default rather than wrapping: 3000000000
        // gives Default.
        if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return qint32(number);
    }
    const std::optional<double> real = AsReal(value);
    if (!real)
        return std::nullopt;
    // Toward zero; a value without a 32-bit integer part has no answer.
    const double whole = std::trunc(*real);
    // NaN and infinities fail this test. For example, 2.9 gives 2 and -2.9 gives -2.
    if (!(whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(whole);
}

std::optional<bool> AsBoolean(const QVariant& value)
{
    const std::optional<double> real = AsReal(value);
    // NaN is neither true nor false, so the default is answered. Any other non-zero number, such
    // as 0.5, is true.
    if (!real || std::isnan(*real))
        return std::nullopt;
    return *real != 0.0;
}

QString PreferenceValueToString(const QVariant& value)
{
    switch (PreferenceKindOf(value)) {
    case PreferenceKind::Text:
        return value.toString();
    case PreferenceKind::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PreferenceKind::Integer:
        return QString::number(value.toLongLong());
    case PreferenceKind::Real:
        // Shortest text that reads back to the same double.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case PreferenceKind::Date:
        return PreferenceDateToStr(value.toDateTime());
    case PreferenceKind::Dictionary: {
        const QVariantMap map = value.toMap();
        QStringList entries;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries << it.key() + u'=' + PreferenceValueToString(it.value());
        // Nested dictionaries render recursively in sorted key order, for example "{a=1;
        // b={c=x}}". An unknown kind renders as empty text.
        return u'{' + entries.join(QStringLiteral("; ")) + u'}';
    }
    case PreferenceKind::Unknown:
        break;
    }
    return QString();
}

}  // namespace

void TIniFilePreferences::Init()
{
    // Must run before any other member, since FDefaults starts null. Create calls it.
    FDefaults = &PreferenceDomain::Standard();
}

// A missing section is created empty (not saved). A plain value under the
// section's name is left in place for readers; writers store the section over it.
QVariantMap TIniFilePreferences::GetDictionary(const QString& Section)
{
    // Answers a copy, so callers that change it must store it back with SetObject.
    if (std::optional<QVariantMap> map = FDefaults->DictionaryForKey(Section))
        return *map;
    if (!FDefaults->ObjectForKey(Section).isValid())
        FDefaults->SetObject(QVariantMap(), Section);
    return QVariantMap();
}

QVariant TIniFilePreferences::ReadPointer(const QString& Section, const QString& Ident)
{
    // The empty section reads a top-level value of any kind, a whole dictionary included.
    if (Section.isEmpty())
        return FDefaults->ObjectForKey(Ident);
    return GetDictionary(Section).value(Ident);
}

void TIniFilePreferences::WritePointer(const QString& Section, const QString& Ident, const QVariant& Value)
{
    if (Section.isEmpty()) {
        FDefaults->SetObject(Value, Ident);
    } else {
        QVariantMap map = GetDictionary(Section);
        map.insert(Ident, Value);
        FDefaults->SetObject(map, Section);
    }
    // Saves after every write. If the save fails, the exception comes after the value has already
    // changed in memory.
    UpdateFile();
}

QString TIniFilePreferences::ReadString(const QString& Section, const QString& Ident, const QString& Default)
{
    const QVariant value = ReadPointer(Section, Ident);
    // Only the text kind is accepted. A number under the key is not converted, so it answers
    // Default.
    return PreferenceKindOf(value) == PreferenceKind::Text ? value.toString() : Default;
}

void TIniFilePreferences::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    WritePointer(Section, Ident, TextForStorage(Value));
}

qint32 TIniFilePreferences::ReadInteger(const QString& Section, const QString& Ident, qint32 Default)
{
    return AsInteger(ReadPointer(Section, Ident)).value_or(Default);
}

void TIniFilePreferences::WriteInteger(const QString& Section, const QString& Ident, qint32 Value)
{
    // Stored as a 64-bit integer, the width AsInteger reads back with toLongLong.
    WritePointer(Section, Ident, qint64(Value));
}

bool TIniFilePreferences::ReadBool(const QString& Section, const QString& Ident, bool Default)
{
    return AsBoolean(ReadPointer(Section, Ident)).value_or(Default);
}

void TIniFilePreferences::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WritePointer(Section, Ident, Value);
}

double TIniFilePreferences::ReadFloat(const QString& Section, const QString& Ident, double Default)
{
    // Booleans read as 1.0 or 0.0 and integers convert. Text, dates and dictionaries answer
    // Default.
    return AsReal(ReadPointer(Section, Ident)).value_or(Default);
}

void TIniFilePreferences::WriteFloat(const QString& Section, const QString& Ident, double Value)
{
    WritePointer(Section, Ident, Value);
}

TDateTime TIniFilePreferences::ReadDateTime(const QString& Section, const QString& Ident, TDateTime Default)
{
    const QVariant value = ReadPointer(Section, Ident);
    if (PreferenceKindOf(value) != PreferenceKind::Date)
        return Default;
    // The conversion can raise EConvertError instead of answering Default when the local year is
    // out of range.
    return PreferenceDateToDateTime(value.toDateTime());
}

TDateTime TIniFilePreferences::ReadDate(const QString& Section, const QString& Ident, TDateTime Default)
{
    // trunc works toward zero: 45000.75 gives 45000 and -1.25 gives -1. Default is truncated as
    // well.
    return std::trunc(ReadDateTime(Section, Ident, Default));
}

TDateTime TIniFilePreferences::ReadTime(const QString& Section, const QString& Ident, TDateTime Default)
{
    const TDateTime value = ReadDateTime(Section, Ident, Default);
    // 45000.75 gives 0.75, while -1.25 gives -0.25, a negative fraction.
    return value - std::trunc(value);
}

void TIniFilePreferences::WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value)
{
    WritePointer(Section, Ident, DateTimeToPreferenceDate(Value));
}

void TIniFilePreferences::WriteDate(const QString& Section, const QString& Ident, TDateTime Value)
{
    WritePointer(Section, Ident, DateTimeToPreferenceDate(std::trunc(Value)));
}

// Both 45000.25 and -1.25 store 2.25, six o'clock on 1 January 1900.
void TIniFilePreferences::WriteTime(const QString& Section, const QString& Ident, TDateTime Value)
{
    // The time of day on 1 January 1900. The time of a negative date-time
    // counts forward from midnight too, hence the magnitude of the fraction.
    WritePointer(Section, Ident, DateTimeToPreferenceDate(2.0 + std::abs(Value - std::trunc(Value))));
}

void TIniFilePreferences::ReadSection(const QString& Section, QStringList& Strings)
{
    // Keys come in QVariantMap order, which is sorted. A missing section is created empty by the
    // GetDictionary call.
    Strings = GetDictionary(Section).keys();
}

void TIniFilePreferences::ReadSections(QStringList& Strings)
{
    Strings.clear();
    const QVariantMap all = FDefaults->DictionaryRepresentation();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // Only top-level dictionaries count as sections. Plain top-level values are skipped.
        if (PreferenceKindOf(it.value()) == PreferenceKind::Dictionary)
            Strings << it.key();
    }
}

void TIniFilePreferences::ReadSectionValues(const QString& Section, QStringList& Strings)
{
    Strings.clear();
    const QVariantMap map = GetDictionary(Section);
    QStringList lines;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        lines << it.key() + u'=' + PreferenceValueToString(it.value());
    Strings = lines;
}

void TIniFilePreferences::EraseSection(const QString& Section)
{
    // Only a dictionary is erased. A plain value under that name stays, and nothing is saved.
    if (!FDefaults->DictionaryForKey(Section))
        return;
    FDefaults->RemoveObjectForKey(Section);
    UpdateFile();
}

void TIniFilePreferences::DeleteKey(const QString& Section, const QString& Ident)
{
    // The section is stored and saved even when the key was absent, so a missing section is saved
    // as an empty dictionary.
    QVariantMap map = GetDictionary(Section);
    map.remove(Ident);
    FDefaults->SetObject(map, Section);
    UpdateFile();
}

void TIniFilePreferences::UpdateFile()
{
    // Synchronize only answers false. This turns that into EPreferencesSaveError for callers of
    // every write.
    if (!FDefaults->Synchronize())
        throw EPreferencesSaveError();
}
