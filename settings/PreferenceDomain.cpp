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
    std::lock_guard guard(m_lock);
    return m_values.value(key);
}

std::optional<QVariantMap> PreferenceDomain::dictionaryForKey(const QString& key) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || preferenceKind(*it) != PreferenceKind::Dictionary)
        return std::nullopt;
    return it->toMap();
}

void PreferenceDomain::setObject(const QVariant& value, const QString& key)
{
    Q_ASSERT(preferenceKind(value) != PreferenceKind::Unknown);
    std::lock_guard guard(m_lock);
    m_values.insert(key, value);
}

void PreferenceDomain::removeObjectForKey(const QString& key)
{
    std::lock_guard guard(m_lock);
    m_values.remove(key);
}

QVariantMap PreferenceDomain::dictionaryRepresentation() const
{
    std::lock_guard guard(m_lock);
    return m_values;
}

bool PreferenceDomain::synchronize()
{
    std::lock_guard guard(m_lock);
    // Values nested deeper than the reader accepts are not written: the
    // file would be set aside as damaged at the next start.
    const std::optional<QByteArray> bytes = PropertyList::serialize(m_values);
    if (!bytes)
        return false;
    if (m_damagedFileInPlace && !moveDamagedFileAsideLocked())
        return false;
    if (!QDir().mkpath(QFileInfo(m_path).path()))
        return false;
    return AtomicFileSave::replaceFile(m_path, *bytes);
}

void PreferenceDomain::reload()
{
    std::lock_guard guard(m_lock);
    loadLocked();
}

void PreferenceDomain::loadLocked()
{
    m_path = filePath();
    m_values.clear();
    m_damagedFileInPlace = false;
    AtomicFileSave::removeAbandonedTemporaries(m_path);
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            if (std::optional<QVariantMap> values = PropertyList::parse(bytes)) {
                m_values = std::move(*values);
                return;
            }
        }
    }
    m_damagedFileInPlace = true;
    moveDamagedFileAsideLocked();
}

bool PreferenceDomain::moveDamagedFileAsideLocked()
{
    const QFileInfo info(m_path);
    const QString stem = info.path() + QStringLiteral("/preferences.damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= DamagedNameChoices; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        const QString target = stem + suffix + QStringLiteral(".plist");
        // QFile::rename never replaces an existing file.
        if (QFileInfo::exists(target))
            continue;
        if (QFile::rename(m_path, target)) {
            m_damagedFileInPlace = false;
            return true;
        }
        break;
    }
    return false;
}
