// The work that decoding a TIFF picture asks for, judged from its tags.

#include "PictureDataChecks.h"

#include <algorithm>

#include "PictureDataReading.h"
#include "PictureLimits.h"
#include "TiffSupport.h"

namespace {

// Samples a pixel may have: grey, grey and alpha, colour, colour and alpha
// (or CMYK).
constexpr int MaxTiffSamples = 4;
constexpr int MaxTiffBits = 16;
// Strips or tiles: each costs libtiff a read and a codec start of its own.
// A picture of 65535 rows of one strip each, in four planes, has 262,140.
constexpr std::uint64_t MaxTiffChunks = 1 << 20;
// Decoded strips or tiles beyond the picture: tiles reach past its right and
// bottom edges, a strip past its last row.
constexpr std::uint64_t ChunkSlackBytes = 64 << 20;

}  // namespace

TiffShape ReadTiffShape(TIFF* tiff)
{
    TiffShape shape;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &shape.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &shape.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &shape.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &shape.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &shape.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &shape.compression);
    shape.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &shape.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &shape.inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &shape.planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &shape.orientation);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 && extraKinds) {
        shape.hasExtraSamples = true;
        shape.firstExtraSample = extraKinds[0];
    }
    shape.tiled = TIFFIsTiled(tiff);
    if (shape.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &shape.tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &shape.tileHeight);
        shape.chunks = TIFFNumberOfTiles(tiff);
        shape.chunkBytes = TIFFTileSize64(tiff);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &shape.rowsPerStrip);
        shape.rowsPerStrip = std::min(shape.rowsPerStrip, shape.height);
        shape.chunks = TIFFNumberOfStrips(tiff);
        shape.chunkBytes = TIFFStripSize64(tiff);
    }
    return shape;
}

QString TiffShapeProblem(const TiffShape& shape, std::int64_t maxPixels)
{
    if (shape.width == 0 || shape.height == 0 || !shape.hasPhotometric)
        return QStringLiteral("the picture has no size or no colour kind");
    if (ExceedsPictureLimit(shape.width, shape.height, maxPixels))
        return PictureTooLargeMessage(shape.width, shape.height);
    if (shape.samplesPerPixel > MaxTiffSamples)
        return QString("its pixels have %1 samples, more than the %2 that are taken")
            .arg(shape.samplesPerPixel)
            .arg(MaxTiffSamples);
    if (shape.bitsPerSample > MaxTiffBits)
        return QString("its samples have %1 bits, more than the %2 that are taken")
            .arg(shape.bitsPerSample)
            .arg(MaxTiffBits);
    if (shape.sampleFormat == SAMPLEFORMAT_IEEEFP)
        return QStringLiteral("its samples are floating-point numbers, which are not taken");
    if (shape.chunks == 0 || shape.chunkBytes == 0)
        return QStringLiteral("the picture has no strips or tiles");
    if (shape.chunks > MaxTiffChunks)
        return QString("the picture is cut into %1 strips or tiles, more than the %2 that are taken")
            .arg(shape.chunks)
            .arg(MaxTiffChunks);
    const std::uint64_t pictureBytes =
        (std::uint64_t{shape.width} * shape.samplesPerPixel * shape.bitsPerSample + 7) / 8 * shape.height;
    if (shape.chunkBytes > (2 * pictureBytes + ChunkSlackBytes) / shape.chunks)
        return QString("its strips or tiles decode to %1 bytes each (%2 of them), far more than the %3 of the "
                       "whole picture")
            .arg(shape.chunkBytes)
            .arg(shape.chunks)
            .arg(pictureBytes);
    return {};
}

QString TiffWorkProblem(QIODevice& file, std::int64_t maxPixels)
{
    const PositionKeeper keep(file);
    TiffMessages messages;
    const TiffPtr tiff = OpenTiff(file, messages);
    return tiff ? TiffShapeProblem(ReadTiffShape(tiff.get()), maxPixels) : QString();
}
