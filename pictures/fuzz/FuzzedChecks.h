#pragma once
// The picture checks and readers in the one shape the fuzz targets call (the
// checks of PictureDataChecks.h have it already): a function of the device
// alone. The checks work at the bounds the program opens with; the readers
// that take a bound decode at most FuzzedPicturePixels, so that the fuzzer
// spends its time on the files' structure rather than on decoding large
// pictures, which the sanitizers make slow.

#include <QIODevice>
#include <QImage>

#include <cstdint>
#include <optional>

#include "BmpReading.h"
#include "Jpeg2000Codec.h"
#include "JpegReading.h"
#include "PictureDataChecks.h"
#include "PictureLimits.h"
#include "PngReading.h"
#include "TiffCodec.h"

inline constexpr std::int64_t FuzzedPicturePixels = std::int64_t{1} << 22;
// JPEG 2000 pictures of one tile of more samples than this are decoded in
// bands, so that small pictures reach them.
inline constexpr std::int64_t FuzzedJpeg2000SamplesDecodedWhole = std::int64_t{1} << 20;

inline std::optional<Refusal> Jpeg2000Work(QIODevice& file)
{
    return Jpeg2000WorkProblem(file, MaxEncodedPicturePixels);
}

inline std::optional<Refusal> TiffWork(QIODevice& file)
{
    return TiffWorkProblem(file, MaxEncodedPicturePixels);
}

inline std::optional<Refusal> PngChunks(QIODevice& file)
{
    return WalkPngChunks(file).problem;
}

inline QImage Bmp(QIODevice& file)
{
    return DecodeBmp(file, FuzzedPicturePixels);
}

inline QImage Jpeg2000(QIODevice& file)
{
    return DecodeJpeg2000(file, FuzzedPicturePixels, FuzzedJpeg2000SamplesDecodedWhole);
}

inline QImage Tiff(QIODevice& file)
{
    return DecodeTiff(file, FuzzedPicturePixels);
}
