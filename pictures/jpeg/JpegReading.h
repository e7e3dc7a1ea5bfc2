#pragma once
// Reading JPEG files through libjpeg-turbo, straight into 32-bit ARGB, with a
// budget for the work that is fixed from the file's header before any
// picture data is decoded.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <cstdint>

#include "PictureLimits.h"

// Decodes the JPEG file that `device` holds, from its start, into
// Format_ARGB32, with the pixels that Qt's own JPEG reader gives, turned as
// the Orientation tag of its EXIF data asks (OrientAsTagged: a picture with a
// header of this program stays as stored). Stray bytes between the segments
// ahead of the first scan are skipped. Raises ImageCodecError with the
// reason alone when the file breaks the budget (size, channels, scans,
// memory), when its data ends before the picture does (also with an end
// marker put back: the scans of a progressive file that are missing,
// arithmetic-coded data as JpegScanEnds tells), or when the decoder finds
// damaged data.
QImage DecodeJpeg(QIODevice& device);
