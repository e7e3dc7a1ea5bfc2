#pragma once
#include <QByteArray>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The kinds of value the preferences hold. A value is a QVariant holding a
// QString, bool, qint64, double, QDateTime (a point in time) or QVariantMap.
enum class PreferenceKind { Text, Boolean, Integer, Real, Date, Dictionary, Unknown };

PreferenceKind preferenceKind(const QVariant& value);

// The preferences file format: an XML property list whose root dictionary
// holds the top-level values.
namespace PropertyList {

QByteArray serialize(const QVariantMap& root);

// Answers nothing when the bytes are not a property list of the kinds above.
std::optional<QVariantMap> parse(const QByteArray& bytes);

}  // namespace PropertyList
