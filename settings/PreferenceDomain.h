#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <mutex>
#include <optional>

// The user's preferences for this program: one map from top-level key to
// value, shared by the whole process, kept in memory and written to
// $XDG_CONFIG_HOME/quillmarrow/preferences.plist (~/.config when the variable
// is unset) on Synchronize. Safe to use from several threads.
class PreferenceDomain {
public:
    // The process's one domain, loaded from the file on first use.
    static PreferenceDomain& Standard();

    QVariant ObjectForKey(const QString& key) const;  // invalid when missing
    std::optional<QVariantMap> DictionaryForKey(const QString& key) const;
    void SetObject(const QVariant& value, const QString& key);
    void RemoveObjectForKey(const QString& key);
    QVariantMap DictionaryRepresentation() const;
    // Writes every value to the file; answers whether that succeeded. Values
    // that the reader would refuse (nested deeper than the file format
    // allows, or a file above MaxFileBytes) are not written, and the file is
    // left as it was.
    bool Synchronize();

    // The largest preferences file that is read. The program stores one
    // address from the update list, which is at most 64 KiB; escaped for XML
    // (five bytes for "&") that is under 330 KiB. A larger file was not
    // written by this program and would only cost time and memory at start.
    static constexpr qsizetype MaxFileBytes = 1024 * 1024;

    // A file that cannot be read (also anything that is not a regular file,
    // or a file above MaxFileBytes) is renamed, unread, to
    // preferences.damaged-YYYYMMDD-HHMMSS.plist, or with "-2" up to "-N" before
    // ".plist" when that name is taken, N being this number. A link is
    // renamed itself, not the file it names.
    static constexpr int DamagedNameChoices = 100;

    // Drops the values in memory and reads the file again from where the
    // environment now says it is (tests point XDG_CONFIG_HOME elsewhere).
    void Reload();

private:
    PreferenceDomain();
    static QString FilePath();
    void LoadLocked();
    bool MoveDamagedFileAsideLocked();

    mutable std::mutex lock_;
    QString path_;
    QVariantMap values_;
    // A file that could not be read stays in its place until it has been
    // renamed aside; no save may replace it before then.
    bool damagedFileInPlace_ = false;
};
