#include "CompareVersions.h"

#include "SplitDelimited.h"

#include <array>
#include <optional>

namespace {

std::optional<int> DigitValue(QChar c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c.unicode() - u'A' + 10;
    if (value < 0 || value >= base)
        return std::nullopt;
    return value;
}

std::array<std::int32_t, 3> VersionParts(const QString& version)
{
    std::array<std::int32_t, 3> parts{0, 0, 0};
    const QStringList items = SplitDelimitedText(version, u'.');
    for (qsizetype i = 0; i < items.size() && i < 3; ++i)
        parts[static_cast<std::size_t>(i)] = StrToInt(items[i]);
    return parts;
}

}  // namespace

std::int32_t StrToInt(const QString& text)
{
    const auto fail = [&text]() {
        // The message is a C string on its way to the box, and a U+0000
        // would end it there: it is shown as the symbol for NUL instead,
        // so the part is still shown whole, as the list gave it.
        QString shown = text;
        shown.replace(QChar(u'\0'), QChar(u'\u2400'));
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(shown).toStdString());
    };
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        throw fail();
    // Hexadecimal digits may fill all 32 bits (so "$FFFFFFFF" is -1);
    // decimal ones must stay within the signed range.
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const std::optional<int> digit = DigitValue(text[i], base);
        if (!digit)
            throw fail();
        magnitude = magnitude * base + *digit;
        if (magnitude > limit)
            throw fail();
    }
    const auto value = static_cast<std::uint32_t>(negative ? -magnitude : magnitude);
    return static_cast<std::int32_t>(value);
}

TVersionOrder CompareVersions(const QString& A, const QString& B)
{
    if (A.isEmpty())
        return TVersionOrder::Same;
    const std::array<std::int32_t, 3> a = VersionParts(A);
    const std::array<std::int32_t, 3> b = VersionParts(B);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return a[i] > b[i] ? TVersionOrder::Higher : TVersionOrder::Lower;
    }
    return TVersionOrder::Same;
}
