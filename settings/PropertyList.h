#pragma once
#include <QByteArray>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The kinds of value the preferences hold. A value is a QVariant holding a
// QString, bool, qint64, double, QDateTime (a point in time) or QVariantMap.
enum class PreferenceKind { Text, Boolean, Integer, Real, Date, Dictionary, Unknown };

PreferenceKind PreferenceKindOf(const QVariant& value);

// The preferences file format: an XML property list whose root dictionary
// holds the top-level values.
namespace PropertyList {

// How deeply dictionaries may nest, the root dictionary counting as the
// first level and sections as the second. Reading and writing recurse once
// per level: a file nested deeper is damaged, and a value nested deeper is
// not written, so a hostile file can neither exhaust the stack nor be made.
inline constexpr int MaxDictionaryDepth = 256;

// Answers nothing when the values nest deeper than MaxDictionaryDepth.
std::optional<QByteArray> Serialize(const QVariantMap& root);

// Answers nothing when the bytes are not a property list of the kinds above
// or nest deeper than MaxDictionaryDepth.
std::optional<QVariantMap> Parse(const QByteArray& bytes);

}  // namespace PropertyList
