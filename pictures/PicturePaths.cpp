/*
 * Cuts extensions and file names out of paths, with "/" as the only separator, tests extensions
 * against the picture format table, builds the Save As name and resolves a path's folder. Only the
 * folder resolution consults the system, for the current folder.
 */
#include "PicturePaths.h"

#include <QStringList>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "FileNameBytes.h"
#include "PictureFormats.h"

namespace {

// The current folder, its bytes kept; empty when the system cannot say.
QString CurrentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles until the path
    // fits; any other error gives an empty folder.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QString();
        buffer.resize(buffer.size() * 2);
    }
    return FileNameFromBytes(buffer.data());
}

}  // namespace

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot followed by a "/" sits in a folder name, so "a.b/c" has no extension.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return QString();
    return path.mid(dot);
}

QString ExtractFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString LowerCaseAscii(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

bool FileImgValido(const QString& extension)
{
    return FindPictureFormat(extension) != nullptr;
}

QString TransformedFileName(const QString& path)
{
    const QString name = ExtractFileName(path);
    const QString extension = ExtractFileExt(name);
    return name.left(name.size() - extension.size()) + "-Transformed" + extension;
}

QString AbsoluteFolderOf(const QString& path)
{
    const QString absolute = path.startsWith(u'/') ? path : CurrentFolder() + u'/' + path;
    QStringList folder;
    // Example: "/a/./b/../c/f.png" gives "/a/c"; a ".." at the root is dropped, so the result
    // never climbs above "/".
    for (const QString& step : absolute.left(absolute.lastIndexOf(u'/')).split(u'/', Qt::SkipEmptyParts)) {
        if (step == u"..") {
            if (!folder.isEmpty())
                folder.removeLast();
        } else if (step != u".") {
            folder << step;
        }
    }
    return u'/' + folder.join(u'/');
}
