#pragma once
// The picture checks and readers in the one shape the fuzz targets call (the
// checks of PictureDataChecks.h have it already): a function of the device
// alone, at the bounds the program opens with.

#include <QIODevice>
#include <QImage>
#include <QString>

#include "Jpeg2000Codec.h"
#include "JpegReading.h"
#include "PictureDataChecks.h"
#include "PictureLimits.h"
#include "PngReading.h"
#include "TiffCodec.h"

inline QString Jpeg2000Work(QIODevice& file)
{
    return Jpeg2000WorkProblem(file, MaxEncodedPicturePixels);
}

inline QString TiffWork(QIODevice& file)
{
    return TiffWorkProblem(file, MaxEncodedPicturePixels);
}

inline QString PngChunks(QIODevice& file)
{
    return WalkPngChunks(file).problem;
}

inline QImage Jpeg2000(QIODevice& file)
{
    return DecodeJpeg2000(file, MaxEncodedPicturePixels);
}

inline QImage Tiff(QIODevice& file)
{
    return DecodeTiff(file, MaxEncodedPicturePixels);
}
