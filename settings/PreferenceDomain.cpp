#include "PreferenceDomain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AtomicFileSave.h"
#include "PropertyList.h"

PreferenceDomain& PreferenceDomain::standard()
{
    static PreferenceDomain domain;
    return domain;
}

PreferenceDomain::PreferenceDomain()
{
    loadLocked();  // nobody else can see the object yet
}

QString PreferenceDomain::filePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base-directory rules ignore a relative path.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/quillmarrow/preferences.plist");
}

QVariant PreferenceDomain::objectForKey(const QString& key) const
{
    std::lock_guard guard(lock_);
    return values_.value(key);
}

std::optional<QVariantMap> PreferenceDomain::dictionaryForKey(const QString& key) const
{
    std::lock_guard guard(lock_);
    const auto it = values_.constFind(key);
    if (it == values_.cend() || preferenceKind(*it) != PreferenceKind::Dictionary)
        return std::nullopt;
    return it->toMap();
}

void PreferenceDomain::setObject(const QVariant& value, const QString& key)
{
    Q_ASSERT(preferenceKind(value) != PreferenceKind::Unknown);
    std::lock_guard guard(lock_);
    values_.insert(key, value);
}

void PreferenceDomain::removeObjectForKey(const QString& key)
{
    std::lock_guard guard(lock_);
    values_.remove(key);
}

QVariantMap PreferenceDomain::dictionaryRepresentation() const
{
    std::lock_guard guard(lock_);
    return values_;
}

bool PreferenceDomain::synchronize()
{
    std::lock_guard guard(lock_);
    // Values nested deeper than the reader accepts are not written: the
    // file would be set aside as damaged at the next start.
    const std::optional<QByteArray> bytes = PropertyList::serialize(values_);
    if (!bytes)
        return false;
    if (damagedFileInPlace_ && !moveDamagedFileAsideLocked())
        return false;
    if (!QDir().mkpath(QFileInfo(path_).path()))
        return false;
    return AtomicFileSave::replaceFile(path_, *bytes);
}

void PreferenceDomain::reload()
{
    std::lock_guard guard(lock_);
    loadLocked();
}

void PreferenceDomain::loadLocked()
{
    path_ = filePath();
    values_.clear();
    damagedFileInPlace_ = false;
    AtomicFileSave::removeAbandonedTemporaries(path_);
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            if (std::optional<QVariantMap> values = PropertyList::parse(bytes)) {
                values_ = std::move(*values);
                return;
            }
        }
    }
    damagedFileInPlace_ = true;
    moveDamagedFileAsideLocked();
}

bool PreferenceDomain::moveDamagedFileAsideLocked()
{
    const QFileInfo info(path_);
    const QString stem = info.path() + QStringLiteral("/preferences.damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= DamagedNameChoices; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        const QString target = stem + suffix + QStringLiteral(".plist");
        // QFile::rename never replaces an existing file.
        if (QFileInfo::exists(target))
            continue;
        if (QFile::rename(path_, target)) {
            damagedFileInPlace_ = false;
            return true;
        }
        break;
    }
    return false;
}
