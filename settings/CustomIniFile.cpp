/*
 * Builds the store-independent operations of TCustomIniFile on the abstract reads and writes a
 * concrete store supplies. Binary values travel as upper-case hexadecimal text through ReadString
 * and WriteString. Key and section existence come from ReadSection, and the section-tree queries
 * filter the flat list from ReadSections(QStringList&) by the backslash separator in
 * InternalReadSections.
 */
#include "CustomIniFile.h"

#include <QIODevice>
#include <cctype>

namespace {

// Accepts only an even count of ASCII hexadecimal digits. The empty string passes and decodes to
// zero bytes.
bool IsHexText(const QString& text)
{
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text) {
        // The range test comes first, so std::isxdigit only ever sees ASCII values.
        if (c.unicode() >= 0x80 || !std::isxdigit(c.unicode()))
            return false;
    }
    return true;
}

}  // namespace

qint64 TCustomIniFile::ReadBinaryStream(const QString& Section, const QString& Ident, QIODevice& Value)
{
    const QString text = ReadString(Section, Ident, QString());
    // Text that is not whole pairs of hexadecimal digits holds no data.
    if (!IsHexText(text))
        return 0;
    // A failed device write answers -1, which is reported as zero bytes.
    const qint64 written = Value.write(QByteArray::fromHex(text.toLatin1()));
    return written < 0 ? 0 : written;
}

void TCustomIniFile::WriteBinaryStream(const QString& Section, const QString& Ident, QIODevice& Value)
{
    // readAll takes from the current position to the end, so the device is left at its end.
    WriteString(Section, Ident, QString::fromLatin1(Value.readAll().toHex().toUpper()));
}

void TCustomIniFile::ReadSections(const QString& Section, QStringList& Strings)
{
    InternalReadSections(Section, Strings, false, true);
}

void TCustomIniFile::ReadSubSections(const QString& Section, QStringList& Strings, bool Recurse)
{
    InternalReadSections(Section, Strings, true, Recurse);
}

bool TCustomIniFile::ValueExists(const QString& Section, const QString& Ident)
{
    QStringList keys;
    ReadSection(Section, keys);
    return keys.contains(Ident);
}

bool TCustomIniFile::SectionExists(const QString& Section)
{
    QStringList keys;
    ReadSection(Section, keys);
    // A section that exists but holds no keys counts as absent, since only its key list is
    // consulted.
    return !keys.isEmpty();
}

// Sections form a tree by their names: "A\B" lies below "A". Names are
// compared exactly, as everywhere in the store.
void TCustomIniFile::InternalReadSections(const QString& Section, QStringList& Strings, bool SubSectionNamesOnly,
                                          bool Recurse)
{
    QStringList all;
    ReadSections(all);
    Strings.clear();
    // For Section "Tools" the prefix is "Tools\". An empty Section gives an empty prefix that
    // every name matches, so ReadSections("") lists all names and ReadSubSections("") lists
    // top-level names unless Recurse.
    const QString prefix = Section.isEmpty() ? QString() : Section + SectionNameSeparator;
    for (const QString& name : std::as_const(all)) {
        if (!Section.isEmpty() && name == Section) {
            if (!SubSectionNamesOnly)
                Strings << name;
            continue;
        }
        if (!name.startsWith(prefix))
            continue;
        const QString relative = name.mid(prefix.size());
        // With Section "Tools" and Recurse false, "Tools\Export" yields "Export",
        // "Tools\Export\Png" is skipped, and a name "Tools\" is skipped as empty.
        if (relative.isEmpty() || (!Recurse && relative.contains(SectionNameSeparator)))
            continue;
        Strings << (SubSectionNamesOnly ? relative : name);
    }
}
