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
inline QString utf16(std::u16string_view units)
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
        set(value);
    }
    ~ScopedEnvironmentVariable() { restore(); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void restore() { set(old_); }

private:
    void set(const std::optional<QByteArray>& value) const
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
        PreferenceDomain::standard().reload();
        store_ = CreateIniFile(QString());
    }

    // What a later start of the program would find.
    static void restart() { PreferenceDomain::standard().reload(); }

    QString folder() const { return configHome_.path() + QStringLiteral("/quillmarrow"); }
    QString filePath() const { return folder() + QStringLiteral("/preferences.plist"); }

    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList folderEntries() const
    {
        // System: named pipes and links to nothing are listed too.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::Name);
    }

    // Makes every later save fail: a folder stands where the file goes.
    void breakSaving() const
    {
        QFile::remove(filePath());
        ASSERT_TRUE(QDir().mkpath(filePath()));
    }
    void repairSaving() const { ASSERT_TRUE(QDir(filePath()).removeRecursively()); }

    QTemporaryDir configHome_;
    std::unique_ptr<TCustomIniFile> store_;
};
