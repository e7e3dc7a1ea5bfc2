/*
 * Turns the preferences map into an XML property list and back. Serialize walks the root
 * dictionary through WriteDictionary and WriteValue, picking one element per kind that
 * PreferenceKindOf reports; Parse walks the same shape through ReadDictionary and ReadValue and
 * refuses any other element. Both sides count dictionary levels from 1 at the root and check them
 * against PropertyList::MaxDictionaryDepth at the same point, so whatever nests too deep to read
 * is also refused on writing. Text that XML cannot carry goes out as hexadecimal under the utf16
 * attribute and comes back through ReadText, and reals and dates are spelled the way ParseReal and
 * ParseDate expect.
 */
#include "PropertyList.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <chrono>
#include <cmath>

namespace {

constexpr qint64 SecsPerDay = 86400;

// XML 1.0 cannot carry control characters other than tab and line feed
// (a carriage return would come back as a line feed), U+FFFE, U+FFFF or an
// unpaired surrogate, not even as a character reference.
bool FitsInXml(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A high surrogate followed by a low one is a valid pair for a character above U+FFFF, so
        // both units are skipped together; a lone surrogate falls through to the range check below
        // and fails it.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        // U+000D is left out of the allowed set, so "a\r" fails here and is written in
        // hexadecimal, which keeps the carriage return instead of having it read back as a line
        // feed.
        const bool allowed =
            unit == 0x9 || unit == 0xA || (unit >= 0x20 && unit < 0xD800) || (unit >= 0xE000 && unit <= 0xFFFD);
        if (!allowed)
            return false;
    }
    return true;
}

// Text that XML cannot carry is written as its UTF-16 code units in
// hexadecimal, marked by this attribute, so that every unit is kept.
const QString HexAttribute = QStringLiteral("utf16");

void WriteText(QXmlStreamWriter& xml, const QString& element, const QString& text)
{
    if (FitsInXml(text)) {
        xml.writeTextElement(element, text);
        return;
    }
    QString hex;
    // Each code unit becomes exactly four digits, so U+0001 gives "0001" and a text of n units
    // gives 4n digits; ReadText refuses any other length.
    for (QChar unit : text)
        hex += QStringLiteral("%1").arg(unit.unicode(), 4, 16, QLatin1Char('0'));
    // The element gets no text content, because ReadText refuses a hex-marked element that has
    // any.
    xml.writeStartElement(element);
    xml.writeAttribute(HexAttribute, hex.toUpper());
    xml.writeEndElement();
}

QString FormatDate(const QDateTime& point)
{
    using namespace std::chrono;
    const qint64 msecs = point.toMSecsSinceEpoch();
    // Milliseconds are rounded toward negative infinity to whole seconds, so the fraction of a
    // second is dropped the same way on both sides of 1970: 1500 gives 1 and -1500 gives -((1500 +
    // 999) / 1000) = -2.
    const qint64 secs = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    const sys_seconds whole{seconds{secs}};
    const sys_days day = floor<days>(whole);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{whole - day};
    const int y = int(ymd.year());
    // The year is padded to four digits, with a leading minus when negative, so year 12 is written
    // "0012"; ParseDate accepts four or five digits after an optional minus.
    return QStringLiteral("%1%2-%3-%4T%5:%6:%7Z")
        .arg(y < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(y), 4, 10, QLatin1Char('0'))
        .arg(unsigned(ymd.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(ymd.day()), 2, 10, QLatin1Char('0'))
        .arg(time.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(time.minutes().count(), 2, 10, QLatin1Char('0'))
        .arg(time.seconds().count(), 2, 10, QLatin1Char('0'));
}

QString FormatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0");  // QString::number drops the sign
    // The shortest form that round-trips reproduces the same double when read, so a second save
    // writes the same bytes.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Both answer false, having stopped, when a dictionary would lie deeper than
// the reader accepts; `depth` is the level of the dictionary being written.
bool WriteValue(QXmlStreamWriter& xml, const QVariant& value, int depth);

bool WriteDictionary(QXmlStreamWriter& xml, const QVariantMap& map, int depth)
{
    // Stopping here leaves the writer half-written; Serialize then drops the bytes.
    if (depth > PropertyList::MaxDictionaryDepth)
        return false;
    xml.writeStartElement(QStringLiteral("dict"));
    // QVariantMap iterates in key order, so equal maps always serialize to equal bytes.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Keys go through WriteText too, so a key holding a control character is written in
        // hexadecimal like any string.
        WriteText(xml, QStringLiteral("key"), it.key());
        if (!WriteValue(xml, it.value(), depth))
            return false;
    }
    xml.writeEndElement();
    return true;
}

bool WriteValue(QXmlStreamWriter& xml, const QVariant& value, int depth)
{
    switch (PreferenceKindOf(value)) {
    case PreferenceKind::Text:
        WriteText(xml, QStringLiteral("string"), value.toString());
        break;
    case PreferenceKind::Boolean:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case PreferenceKind::Integer:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        break;
    case PreferenceKind::Real:
        xml.writeTextElement(QStringLiteral("real"), FormatReal(value.toDouble()));
        break;
    case PreferenceKind::Date:
        xml.writeTextElement(QStringLiteral("date"), FormatDate(value.toDateTime()));
        break;
    case PreferenceKind::Dictionary:
        // A nested dictionary lies one level below the one that holds it.
        return WriteDictionary(xml, value.toMap(), depth + 1);
    case PreferenceKind::Unknown:
        // The preferences only ever hold the kinds above.
        Q_UNREACHABLE();
    }
    return true;
}

// Reading: each function consumes the element whose start the reader is on,
// and answers nothing when it is not what the format allows. `depth` is the
// level of the dictionary being read, or that holds the value being read.

std::optional<QString> ReadText(QXmlStreamReader& xml)
{
    // The attribute is read first because readElementText moves the reader past the element.
    const QString hex = xml.attributes().value(HexAttribute).toString();
    const bool hasHex = xml.attributes().hasAttribute(HexAttribute);
    // ErrorOnUnexpectedElement turns a child element inside the text into a reader error.
    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml.hasError())
        return std::nullopt;
    if (!hasHex)
        return text;
    // A hex-marked element must be empty and carry whole four-digit groups; "000" or any text
    // content is refused.
    if (!text.isEmpty() || hex.size() % 4 != 0)
        return std::nullopt;
    QString decoded;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        // Each four-digit group is one UTF-16 unit, for example "000D" gives a carriage return;
        // decoded units are not checked against XML rules.
        const uint unit = hex.mid(i, 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        decoded += QChar(char16_t(unit));
    }
    return decoded;
}

std::optional<double> ParseReal(const QString& text)
{
    if (text == QLatin1String("nan"))
        return std::nan("");
    // A bare "infinity" is accepted as well as the "+infinity" that FormatReal writes.
    if (text == QLatin1String("+infinity") || text == QLatin1String("infinity"))
        return HUGE_VAL;
    if (text == QLatin1String("-infinity"))
        return -HUGE_VAL;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QDateTime> ParseDate(const QString& text)
{
    using namespace std::chrono;
    static const QRegularExpression pattern(
        QStringLiteral("^(-?\\d{4,5})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)Z$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const year_month_day ymd{year(match.captured(1).toInt()), month(match.captured(2).toUInt()),
                             day(match.captured(3).toUInt())};
    const int h = match.captured(4).toInt(), m = match.captured(5).toInt(), s = match.captured(6).toInt();
    // ymd.ok() refuses days such as 2023-02-30, and the hour and second limits refuse "24:00:00"
    // and a leap second ":60".
    if (!ymd.ok() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    // sys_days counts days from 1970-01-01, so "1970-01-02T00:00:01Z" gives day 1 and 86400 + 1 =
    // 86401 seconds.
    const qint64 dayNumber = sys_days(ymd).time_since_epoch().count();
    return QDateTime::fromSecsSinceEpoch(dayNumber * SecsPerDay + h * 3600 + m * 60 + s, Qt::UTC);
}

std::optional<QVariant> ReadValue(QXmlStreamReader& xml, int depth);

std::optional<QVariantMap> ReadDictionary(QXmlStreamReader& xml, int depth)
{
    if (depth > PropertyList::MaxDictionaryDepth)
        return std::nullopt;
    QVariantMap map;
    // readNextStartElement answers false at this dictionary's end tag or on an error; the hasError
    // check below tells the two apart.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const std::optional<QString> key = ReadText(xml);
        // A repeated key is refused rather than overwriting, and a key with no value element after
        // it ends the dictionary early, which is also refused.
        if (!key || map.contains(*key) || !xml.readNextStartElement())
            return std::nullopt;
        // Scalars are read at the dictionary's own depth; ReadValue adds a level only for a nested
        // dictionary.
        const std::optional<QVariant> value = ReadValue(xml, depth);
        if (!value)
            return std::nullopt;
        map.insert(*key, *value);
    }
    if (xml.hasError())
        return std::nullopt;
    return map;
}

std::optional<QVariant> ReadValue(QXmlStreamReader& xml, int depth)
{
    const auto name = xml.name();
    if (name == QLatin1String("dict")) {
        const std::optional<QVariantMap> map = ReadDictionary(xml, depth + 1);
        return map ? std::optional<QVariant>(*map) : std::nullopt;
    }
    if (name == QLatin1String("string")) {
        const std::optional<QString> text = ReadText(xml);
        return text ? std::optional<QVariant>(*text) : std::nullopt;
    }
    const bool isTrue = name == QLatin1String("true");
    const bool isFalse = name == QLatin1String("false");
    const bool isInteger = name == QLatin1String("integer");
    const bool isReal = name == QLatin1String("real");
    const bool isDate = name == QLatin1String("date");
    // Only key and string elements may carry the hex form; a number, date or boolean marked with
    // it is refused.
    if (xml.attributes().hasAttribute(HexAttribute))
        return std::nullopt;
    // Trimming lets the auto-formatting whitespace around a number or date pass, and booleans
    // count as empty when they hold only whitespace.
    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
    if (xml.hasError())
        return std::nullopt;
    if (isTrue || isFalse)
        return text.isEmpty() ? std::optional<QVariant>(QVariant(isTrue)) : std::nullopt;
    if (isInteger) {
        bool ok = false;
        // toLongLong reads base 10 and fails on values outside qint64, so an overflowing integer
        // makes the file unreadable.
        const qint64 value = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (isReal) {
        const std::optional<double> value = ParseReal(text);
        return value ? std::optional<QVariant>(QVariant(*value)) : std::nullopt;
    }
    if (isDate) {
        const std::optional<QDateTime> value = ParseDate(text);
        return value ? std::optional<QVariant>(QVariant(*value)) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

PreferenceKind PreferenceKindOf(const QVariant& value)
{
    // Only these exact type ids are recognised: a QVariant holding int, uint or QByteArray is
    // Unknown, so stored integers must be qint64.
    switch (value.typeId()) {
    case QMetaType::QString:
        return PreferenceKind::Text;
    case QMetaType::Bool:
        return PreferenceKind::Boolean;
    case QMetaType::LongLong:
        return PreferenceKind::Integer;
    case QMetaType::Double:
        return PreferenceKind::Real;
    case QMetaType::QDateTime:
        return PreferenceKind::Date;
    case QMetaType::QVariantMap:
        return PreferenceKind::Dictionary;
    default:
        return PreferenceKind::Unknown;
    }
}

namespace PropertyList {

std::optional<QByteArray> Serialize(const QVariantMap& root)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    // A negative indent makes QXmlStreamWriter indent with tabs; the whitespace it adds between
    // elements is skipped by readNextStartElement on reading.
    xml.setAutoFormattingIndent(-1);  // one tab per level
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // The root dictionary counts as level 1, matching Parse.
    if (!WriteDictionary(xml, root, 1))
        return std::nullopt;
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

std::optional<QVariantMap> Parse(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    std::optional<QVariantMap> root = ReadDictionary(xml, 1);
    // A second element after the root dictionary inside plist is refused.
    if (!root || xml.readNextStartElement())
        return std::nullopt;
    // Reading on to the end makes malformed XML after the plist element count as an error.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return root;
}

}  // namespace PropertyList
