// The work that decoding a TIFF picture asks for, judged from its tags.

#include "PictureDataChecks.h"

#include <algorithm>

#include "PictureDataReading.h"
#include "PictureLimits.h"
#include "TiffSupport.h"

// Reads the tags of a TIFF's first picture into a TiffShape and judges them against the bounds of
// PictureLimits.h before any pixel is decoded. TiffShapeProblem works on a shape alone, so callers
// that already hold a handle can check it. TiffWorkProblem opens the file, reads the shape and
// checks it in one call.
TiffShape ReadTiffShape(TIFF* tiff)
{
    TiffShape shape;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &shape.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &shape.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &shape.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &shape.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &shape.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &shape.compression);
    // Photometric is read without a default, so hasPhotometric records whether the tag is present.
    // TiffShapeProblem refuses the file when it is absent.
    shape.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &shape.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &shape.inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &shape.planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &shape.orientation);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    // Only the first extra sample's kind is kept. A zero count or a null array leaves the
    // defaults, as if the tag were absent.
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
        // A rowsPerStrip, read or defaulted, that is larger than the height is cut to the height.
        // This keeps the later bands at most the picture's size.
        shape.rowsPerStrip = std::min(shape.rowsPerStrip, shape.height);
        shape.chunks = TIFFNumberOfStrips(tiff);
        shape.chunkBytes = TIFFStripSize64(tiff);
    }
    return shape;
}

std::optional<Refusal> TiffShapeProblem(const TiffShape& shape, std::int64_t maxPixels)
{
    if (shape.width == 0 || shape.height == 0 || !shape.hasPhotometric)
        return Refusal(RefusalReason::TiffNoSizeOrColourKind);
    if (ExceedsPictureLimit(shape.width, shape.height, maxPixels))
        return Refusal(RefusalReason::PictureTooLarge, shape.width, shape.height);
    if (shape.samplesPerPixel > MaxTiffSamples)
        return Refusal(RefusalReason::TooManySamples, shape.samplesPerPixel);
    if (shape.bitsPerSample > MaxTiffBits)
        return Refusal(RefusalReason::SampleBitsBeyondBound, shape.bitsPerSample);
    if (shape.sampleFormat == SAMPLEFORMAT_IEEEFP)
        return Refusal(RefusalReason::FloatingPointSamples);
    // Also keeps the division below from dividing by zero.
    if (shape.chunks == 0 || shape.chunkBytes == 0)
        return Refusal(RefusalReason::NoStripsOrTiles);
    if (shape.chunks > MaxTiffChunks)
        return Refusal(RefusalReason::TooManyStripsOrTiles, qint64(shape.chunks));
    // Each row is rounded up to whole bytes before it is multiplied by the height. For example,
    // width 1000 with 3 samples of 8 bits gives (24000+7)/8 = 3000 bytes a row; at height 500 that
    // is 1,500,000 bytes.
    const std::uint64_t pictureBytes =
        (std::uint64_t{shape.width} * shape.samplesPerPixel * shape.bitsPerSample + 7) / 8 * shape.height;
    // Each chunk may decode to at most its share of twice the picture plus the slack. With 10
    // strips of that picture, that is (3,000,000+slack)/10 bytes each. Dividing avoids multiplying
    // chunkBytes by chunks.
    if (shape.chunkBytes > (2 * pictureBytes + TiffChunkSlackBytes) / shape.chunks)
        return Refusal(RefusalReason::StripsBeyondPicture, qint64(shape.chunkBytes), qint64(shape.chunks),
                       qint64(pictureBytes));
    return std::nullopt;
}

std::optional<Refusal> TiffWorkProblem(QIODevice& file, std::int64_t maxPixels)
{
    const PositionKeeper keep(file);
    TiffMessages messages;
    const TiffPtr tiff = OpenTiff(file, messages);
    // A file libtiff cannot open gives no refusal here.
    return tiff ? TiffShapeProblem(ReadTiffShape(tiff.get()), maxPixels) : std::nullopt;
}
