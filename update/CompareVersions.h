#pragma once
// Dotted version numbers (major.minor.release) and their comparison.

#include "ConvertError.h"

#include <QString>
#include <cstdint>

// Decimal digits with an optional sign after optional leading spaces, or
// hexadecimal digits after "$", "x" or "0x"; anything else, a trailing space
// included, or a value outside 32 bits raises EConvertError, whose message
// (UTF-8) shows a U+0000 of the text as U+2400, the symbol for NUL.
std::int32_t StrToInt(const QString& text);

// How one version stands to another.
enum class TVersionOrder {
    Lower = -1,
    Same = 0,
    Higher = 1,
};

// How A stands to B; Same when A is empty. The first three parts count (a
// missing part is 0); parts are split with the update list's rules at "."
// and converted with StrToInt.
TVersionOrder CompareVersions(const QString& A, const QString& B);
