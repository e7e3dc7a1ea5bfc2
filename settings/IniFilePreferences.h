#pragma once
#include <QVariant>
#include <QVariantMap>

#include "IniFile.h"

class PreferenceDomain;

// The settings store over the user's preference domain. Every section is a
// dictionary under a top-level key of the domain; the empty section name
// addresses top-level values in the typed reads and writes. Each write, key
// deletion and section erase saves at once. The store keeps no copy of its
// own, so two stores see each other's changes at once.
class TIniFilePreferences : public TXplatIniFileImpl {
public:
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) override;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;
    qint32 ReadInteger(const QString& Section, const QString& Ident, qint32 Default) override;
    void WriteInteger(const QString& Section, const QString& Ident, qint32 Value) override;
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) override;
    void WriteBool(const QString& Section, const QString& Ident, bool Value) override;
    TDateTime ReadDate(const QString& Section, const QString& Ident, TDateTime Default) override;
    TDateTime ReadDateTime(const QString& Section, const QString& Ident, TDateTime Default) override;
    double ReadFloat(const QString& Section, const QString& Ident, double Default) override;
    TDateTime ReadTime(const QString& Section, const QString& Ident, TDateTime Default) override;
    void WriteDate(const QString& Section, const QString& Ident, TDateTime Value) override;
    void WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value) override;
    void WriteFloat(const QString& Section, const QString& Ident, double Value) override;
    void WriteTime(const QString& Section, const QString& Ident, TDateTime Value) override;
    void ReadSection(const QString& Section, QStringList& Strings) override;
    void ReadSections(QStringList& Strings) override;
    using TCustomIniFile::ReadSections;
    void ReadSectionValues(const QString& Section, QStringList& Strings) override;
    void EraseSection(const QString& Section) override;
    void DeleteKey(const QString& Section, const QString& Ident) override;
    void UpdateFile() override;

protected:
    friend class TXplatIniFileImpl;
    using TXplatIniFileImpl::TXplatIniFileImpl;
    void Init() override;

private:
    QVariantMap GetDictionary(const QString& Section);
    QVariant ReadPointer(const QString& Section, const QString& Ident);
    void WritePointer(const QString& Section, const QString& Ident, const QVariant& Value);

    PreferenceDomain* FDefaults = nullptr;
};
