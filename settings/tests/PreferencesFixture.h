#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string_view>

#include "IniFile.h"
#include "PreferenceDomain.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Every unit of a literal written with `sv`, U+0000 included: without a
// length, QString::fromUtf16 stops at the first U+0000.
inline QString utf16(std::u16string_view units)
{
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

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
        return QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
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
