#include "PictureFormats.h"

#include "PicturePaths.h"

QByteArray FormatOf(const QString& path)
{
    return LowerCaseAscii(ExtractFileExt(path)).mid(1).toLatin1();
}

bool IsJpeg2000(const QByteArray& format)
{
    return format == "jp2";
}
