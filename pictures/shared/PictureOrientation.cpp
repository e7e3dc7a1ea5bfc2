/*
 * Applies the EXIF and TIFF orientation value to a decoded picture with whole-pixel mirrors and
 * quarter turns, returning it unchanged for values outside 2 to 8, for a null picture, or when
 * DecodedSize finds a valid size.
 */
#include "PictureOrientation.h"

#include <QTransform>

#include "QImagePicture.h"
#include "ScramblingRun.h"

namespace {

QImage TurnedQuarterClockwise(const QImage& picture)
{
    // Qt turns by whole quarters pixel for pixel, without resampling.
    return picture.transformed(QTransform().rotate(90));
}

}  // namespace

QImage OrientAsTagged(QImage picture, int orientation)
{
    if (orientation < 2 || orientation > 8 || picture.isNull())
        return picture;
    if (DecodedSize(QImagePicture(picture)).isValid())
        return picture;
    switch (orientation) {
    case 2:
        return picture.mirrored(true, false);
    case 3:
        return picture.mirrored(true, true);
    case 4:
        return picture.mirrored(false, true);
    case 5:
        // A quarter turn clockwise moves the stored top-left pixel to the top right, and the
        // mirror brings it back, which gives the transpose.
        return TurnedQuarterClockwise(picture).mirrored(true, false);
    case 6:
        return TurnedQuarterClockwise(picture);
    case 7:
        return TurnedQuarterClockwise(picture).mirrored(false, true);
    // Only 8 reaches here, since the range was checked above.
    default:
        return picture.transformed(QTransform().rotate(270));
    }
}
