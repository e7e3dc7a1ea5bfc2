#include "PictureLimits.h"

#include "QImagePicture.h"
#include "ScramblingRun.h"

bool ExceedsPictureLimit(qint64 width, qint64 height, qint64 maxPixels)
{
    return width * height > maxPixels;
}

QString PictureTooLargeMessage(qint64 width, qint64 height)
{
    return QString("The picture is too large to open: %1 x %2 pixels is more than %3 megapixels.")
        .arg(width)
        .arg(height)
        .arg(MaxPicturePixels / 1'000'000);
}

QString PictureSizeProblem(const QImage& picture)
{
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    if (!ExceedsPictureLimit(width, height))
        return {};
    if (!ExceedsPictureLimit(width, height, MaxEncodedPicturePixels)) {
        // The header test reads the two bottom rows; the header's grid must
        // fit this picture, which ties its size to the recorded one.
        const QSize recorded = DecodedSize(QImagePicture(picture));
        if (recorded.isValid() && !ExceedsPictureLimit(recorded.width(), recorded.height()))
            return {};
    }
    return PictureTooLargeMessage(width, height);
}
