#include "PreferenceDomain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include "AtomicFileSave.h"
#include "PropertyList.h"
#include "RegularFileReading.h"

namespace {

// Renames the entry at `from` itself (a link stays a link, its target
// untouched) and never over an existing entry. Answers 0 or the error.
int RenameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system that cannot refuse to replace: look before renaming.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

}  // namespace

PreferenceDomain& PreferenceDomain::Standard()
{
    static PreferenceDomain domain;
    return domain;
}

PreferenceDomain::PreferenceDomain()
{
    LoadLocked();  // nobody else can see the object yet
}

QString PreferenceDomain::FilePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base-directory rules ignore a relative path.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/quillmarrow/preferences.plist");
}

QVariant PreferenceDomain::ObjectForKey(const QString& key) const
{
    std::lock_guard guard(lock_);
    return values_.value(key);
}

std::optional<QVariantMap> PreferenceDomain::DictionaryForKey(const QString& key) const
{
    std::lock_guard guard(lock_);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || PreferenceKindOf(*it) != PreferenceKind::Dictionary)
        return std::nullopt;
    return it->toMap();
}

void PreferenceDomain::SetObject(const QVariant& value, const QString& key)
{
    Q_ASSERT(PreferenceKindOf(value) != PreferenceKind::Unknown);
    std::lock_guard guard(lock_);
    values_.insert(key, value);
}

void PreferenceDomain::RemoveObjectForKey(const QString& key)
{
    std::lock_guard guard(lock_);
    values_.remove(key);
}

QVariantMap PreferenceDomain::DictionaryRepresentation() const
{
    std::lock_guard guard(lock_);
    return values_;
}

bool PreferenceDomain::Synchronize()
{
    std::lock_guard guard(lock_);
    // What the reader would refuse is not written: the file would be set
    // aside as damaged at the next start.
    const std::optional<QByteArray> bytes = PropertyList::Serialize(values_);
    if (!bytes || bytes->size() > MaxFileBytes)
        return false;
    if (damagedFileInPlace_ && !MoveDamagedFileAsideLocked())
        return false;
    if (!QDir().mkpath(QFileInfo(path_).path()))
        return false;
    return AtomicFileSave::ReplaceFile(path_, *bytes);
}

void PreferenceDomain::Reload()
{
    std::lock_guard guard(lock_);
    LoadLocked();
}

void PreferenceDomain::LoadLocked()
{
    path_ = FilePath();
    values_.clear();
    damagedFileInPlace_ = false;
    AtomicFileSave::RemoveAbandonedTemporaries(path_);
    const RegularFileRead file = ReadRegularFile(path_, MaxFileBytes);
    if (file.outcome == RegularFileRead::Outcome::Missing)
        return;
    if (file.outcome == RegularFileRead::Outcome::Read) {
        if (std::optional<QVariantMap> values = PropertyList::Parse(file.bytes)) {
            values_ = std::move(*values);
            return;
        }
    }
    damagedFileInPlace_ = true;
    MoveDamagedFileAsideLocked();
}

bool PreferenceDomain::MoveDamagedFileAsideLocked()
{
    const QFileInfo info(path_);
    const QString stem = info.path() + QStringLiteral("/preferences.damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= DamagedNameChoices; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        const int error = RenameWithoutReplacing(path_, stem + suffix + QStringLiteral(".plist"));
        // A file that has gone meanwhile needs setting aside no more.
        if (error == 0 || error == ENOENT) {
            damagedFileInPlace_ = false;
            return true;
        }
        if (error != EEXIST)
            break;
    }
    return false;
}
