#include "PictureLimits.h"

bool ExceedsPictureLimit(qint64 width, qint64 height, qint64 maxPixels)
{
    return width * height > maxPixels;
}

QString PictureTooLargeMessage(qint64 width, qint64 height, qint64 maxPixels)
{
    return QString("The picture is too large to open: %1 x %2 pixels is more than %3 megapixels.")
        .arg(width)
        .arg(height)
        .arg(maxPixels / 1'000'000);
}
