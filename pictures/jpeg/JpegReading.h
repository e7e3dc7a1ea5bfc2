#pragma once
// Reading JPEG files through libjpeg-turbo, straight into 32-bit ARGB, with a
// budget for the work that is fixed from the file's header before any
// picture data is decoded.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <cstdint>

#include "PictureLimits.h"

// The most scans that may carry data of one colour channel. A progressive
// file from a camera or an editor refines each channel in at most 6 scans
// (libjpeg's own progression; 18 scans in all for CMYK) and optimising tools
// use a few more; every scan passes over all the blocks of its channels, so
// a file of thousands of tiny scans would take minutes.
inline constexpr int MaxJpegScansPerComponent = 16;

// The most memory that libjpeg may take for one picture: the bound for the
// decoded data of any picture that opens. A progressive or multi-scan file
// keeps every coefficient of every channel until its last scan: 2 bytes for
// each channel of each pixel.
inline constexpr std::int64_t MaxJpegWorkingBytes = MaxDecodedPictureBytes;
// What libjpeg takes besides the coefficients: its tables and a few rows of
// samples, at most 65500 pixels wide.
inline constexpr std::int64_t JpegBufferBytes = 64'000'000;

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
