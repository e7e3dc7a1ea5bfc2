#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string_view>

#include "IniFile.h"
#include "PreferenceDomain.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// As text, and only the start of a large file.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.left(300).toStdString() << (bytes.size() > 300 ? "\"... (" : "\" (") << bytes.size()
         << " bytes)";
}

// Every unit of a literal written with `sv`, U+0000 included: without a
// length, QString::fromUtf16 stops at the first U+0000.
inline QString Utf16(std::u16string_view units)
{
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

// Sets an environment variable, or removes it when given no value, until
// restored (at the latest when it goes).
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const std::optional<QByteArray>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Restore(); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void Restore() { Set(old_); }

private:
    void Set(const std::optional<QByteArray>& value) const
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char* name_;
    std::optional<QByteArray> old_;
};

// Every test starts with empty preferences in a folder of its own.
class PreferencesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome_.isValid());
        qputenv("XDG_CONFIG_HOME", configHome_.path().toUtf8());
        PreferenceDomain::Standard().Reload();
        store_ = CreateIniFile(QString());
    }

    // What a later start of the program would find.
    static void Restart() { PreferenceDomain::Standard().Reload(); }

    QString Folder() const { return configHome_.path() + QStringLiteral("/quillmarrow"); }
    QString FilePath() const { return Folder() + QStringLiteral("/preferences.plist"); }

    QByteArray FileBytes() const
    {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteFile(const QByteArray& bytes) const
    {
        QDir().mkpath(Folder());
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList FolderEntries() const
    {
        // System: named pipes and links to nothing are listed too.
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::Name);
    }

    // Makes every later save fail: a folder stands where the file goes.
    void BreakSaving() const
    {
        QFile::remove(FilePath());
        ASSERT_TRUE(QDir().mkpath(FilePath()));
    }
    void RepairSaving() const { ASSERT_TRUE(QDir(FilePath()).removeRecursively()); }

    QTemporaryDir configHome_;
    std::unique_ptr<TCustomIniFile> store_;
};
