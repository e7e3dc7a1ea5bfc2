/*
 * Maps paths between file dialogs and the byte names on disk, working on the raw folder listing
 * because Qt cannot show every name. ResolveChosenFile walks a path step by step and looks up only
 * the steps that hold U+FFFD, using NamesShownAs in the folder that FolderOf builds from the steps
 * taken so far. FolderForDialog trims a folder up to one Qt can carry, and NameTaken checks a name
 * with lstat.
 */
#include "DialogFileNames.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include "FileNameBytes.h"

namespace {

constexpr QChar Replacement(0xFFFD);

// The names in `folder` that Qt shows as `shown`, held with their bytes.
QStringList NamesShownAs(const QString& folder, const QString& shown)
{
    QStringList names;
    // A folder that cannot be opened lists no names, which the caller treats as no match.
    DIR* listing = ::opendir(FileNameBytes(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        if (QFile::decodeName(entry->d_name) == shown)
            names << FileNameFromBytes(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// The folder that the steps taken so far name.
QString FolderOf(const QStringList& steps)
{
    if (steps.isEmpty())
        return QStringLiteral(".");
    // An absolute path's first step is empty, so when "/home" splits into "" and "home", the
    // folder for the second step is the single "" joined, turned into "/"; a relative path starts
    // from ".".
    const QString folder = steps.join(u'/');
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

QString Quoted(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << u'"' + ShownFileName(name) + u'"';
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

ChosenFile ResolveChosenFile(const QString& chosen)
{
    QStringList held;
    for (const QString& step : chosen.split(u'/')) {
        // A step with escaped bytes is a name the program held and proposed.
        if (!step.contains(Replacement) || HasForeignBytes(step)) {
            held << step;
            continue;
        }
        const QStringList names = NamesShownAs(FolderOf(held), step);
        // Names that differ only in bytes Qt cannot show read alike, so the answer is refused
        // rather than guessed.
        if (names.size() > 1) {
            return {QString(), QStringLiteral("\"%1\" could be any of %2 files whose names show alike: %3. Rename "
                                              "them so that each can be told apart.")
                                   .arg(ShownFileName(chosen))
                                   .arg(names.size())
                                   .arg(Quoted(names))};
        }
        if (names.isEmpty()) {
            return {QString(), QStringLiteral("\"%1\" names no file: \"%2\" stands for bytes that cannot be shown, "
                                              "and no name in its folder matches. Choose another name.")
                                   .arg(ShownFileName(chosen), Replacement)};
        }
        held << names.first();
    }
    return {held.join(u'/'), QString()};
}

QString FolderForDialog(const QString& folder)
{
    QString carried = folder;
    while (HasForeignBytes(carried)) {
        const qsizetype slash = carried.lastIndexOf(u'/');
        // Each pass drops the last step, so "/a/b" becomes "/a", and a step just under the root
        // becomes "/".
        carried = slash > 0 ? carried.left(slash) : QStringLiteral("/");
    }
    return carried;
}

bool NameTaken(const QString& name)
{
    struct stat info {};
    // lstat does not follow a symbolic link, so a link that points nowhere still counts as taken.
    return ::lstat(FileNameBytes(name).constData(), &info) == 0;
}
