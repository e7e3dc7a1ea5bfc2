#include "PictureLimits.h"

#include <algorithm>
#include <cstring>

#include "QImagePicture.h"
#include "ScramblingRun.h"
#include "SparsePicture.h"

bool ExceedsPictureLimit(qint64 width, qint64 height, qint64 maxPixels)
{
    // Sides read from a file may be near 2^32 each: their product would
    // overflow, so it is never formed.
    if (width <= 0 || height <= 0)
        return false;
    return width > maxPixels / height;
}

QString PictureTooLargeMessage(qint64 width, qint64 height)
{
    return RefusalText(Refusal(RefusalReason::PictureTooLarge, width, height));
}

std::optional<Refusal> PictureSizeRefusal(const QImage& picture)
{
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    if (!ExceedsPictureLimit(width, height))
        return std::nullopt;
    if (!ExceedsPictureLimit(width, height, MaxEncodedPicturePixels)) {
        // The header test reads the two bottom rows; the header's grid must
        // fit this picture, which ties its size to the recorded one.
        const QSize recorded = DecodedSize(QImagePicture(picture));
        if (recorded.isValid() && !ExceedsPictureLimit(recorded.width(), recorded.height()))
            return std::nullopt;
    }
    return Refusal(RefusalReason::PictureTooLarge, width, height);
}

std::optional<Refusal> PictureSizeRefusal(qint64 width, qint64 height, const QImage& bottomRows)
{
    if (!ExceedsPictureLimit(width, height))
        return std::nullopt;
    const Refusal tooLarge(RefusalReason::PictureTooLarge, width, height);
    if (ExceedsPictureLimit(width, height, MaxEncodedPicturePixels))
        return tooLarge;
    QImage picture = SparsePicture(int(width), int(height));
    const QImage rows = bottomRows.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull() || rows.height() < 2)
        return tooLarge;
    const int columns = std::min(int(width), rows.width());
    for (int r = 0; r < 2; ++r)
        std::memcpy(picture.scanLine(int(height) - 2 + r), rows.constScanLine(rows.height() - 2 + r),
                    std::size_t(columns) * sizeof(QRgb));
    return PictureSizeRefusal(picture);
}
