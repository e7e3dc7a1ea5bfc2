#include "PicturePaths.h"

#include <array>

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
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
    static const std::array<QString, 6> accepted = {".jpg", ".jp2", ".jpeg", ".png", ".tif", ".bmp"};
    for (const QString& candidate : accepted) {
        if (extension == candidate)
            return true;
    }
    return false;
}

QString TransformedFileName(const QString& path)
{
    const QString name = ExtractFileName(path);
    const QString extension = ExtractFileExt(name);
    return name.left(name.size() - extension.size()) + "-Transformed" + extension;
}
