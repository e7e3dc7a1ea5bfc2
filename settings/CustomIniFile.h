#pragma once
#include <QString>
#include <QStringList>

class QIODevice;

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The ini-file interface: values addressed by section and key, read and
// written with a type. Concrete stores supply the storage; this class adds
// the operations that can be built on top of the store's own.
class TCustomIniFile {
public:
    // Separates the levels of a section path such as "Tools\Export".
    static constexpr QChar SectionNameSeparator = u'\\';

    explicit TCustomIniFile(const QString& FileName) : FFileName(FileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return FFileName; }

    virtual QString ReadString(const QString& Section, const QString& Ident, const QString& Default) = 0;
    virtual void WriteString(const QString& Section, const QString& Ident, const QString& Value) = 0;
    virtual qint32 ReadInteger(const QString& Section, const QString& Ident, qint32 Default) = 0;
    virtual void WriteInteger(const QString& Section, const QString& Ident, qint32 Value) = 0;
    virtual bool ReadBool(const QString& Section, const QString& Ident, bool Default) = 0;
    virtual void WriteBool(const QString& Section, const QString& Ident, bool Value) = 0;
    // Reads the hexadecimal text under the key into Value at its current
    // position; answers the number of bytes written into Value.
    virtual qint64 ReadBinaryStream(const QString& Section, const QString& Ident, QIODevice& Value);
    virtual TDateTime ReadDate(const QString& Section, const QString& Ident, TDateTime Default) = 0;
    virtual TDateTime ReadDateTime(const QString& Section, const QString& Ident, TDateTime Default) = 0;
    virtual double ReadFloat(const QString& Section, const QString& Ident, double Default) = 0;
    virtual TDateTime ReadTime(const QString& Section, const QString& Ident, TDateTime Default) = 0;
    // Stores the bytes from Value's current position to its end as
    // hexadecimal text.
    virtual void WriteBinaryStream(const QString& Section, const QString& Ident, QIODevice& Value);
    virtual void WriteDate(const QString& Section, const QString& Ident, TDateTime Value) = 0;
    virtual void WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value) = 0;
    virtual void WriteFloat(const QString& Section, const QString& Ident, double Value) = 0;
    virtual void WriteTime(const QString& Section, const QString& Ident, TDateTime Value) = 0;
    virtual void ReadSection(const QString& Section, QStringList& Strings) = 0;
    virtual void ReadSections(QStringList& Strings) = 0;
    // Section and every section below it, by full path.
    virtual void ReadSections(const QString& Section, QStringList& Strings);
    // The names, relative to Section, of the sections below it: only the
    // next level unless Recurse.
    virtual void ReadSubSections(const QString& Section, QStringList& Strings, bool Recurse = false);
    virtual void ReadSectionValues(const QString& Section, QStringList& Strings) = 0;
    virtual void EraseSection(const QString& Section) = 0;
    virtual void DeleteKey(const QString& Section, const QString& Ident) = 0;
    virtual void UpdateFile() = 0;
    virtual bool ValueExists(const QString& Section, const QString& Ident);

    bool SectionExists(const QString& Section);

protected:
    virtual void InternalReadSections(const QString& Section, QStringList& Strings, bool SubSectionNamesOnly,
                                      bool Recurse);

    QString FFileName;
};
