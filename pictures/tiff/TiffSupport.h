#pragma once
// libtiff over a Qt device, for reading and writing; opening a TIFF file
// with handlers of this handle's own that keep libtiff's messages instead of
// printing them, and the tags that say how the first picture is laid out.

#include <QIODevice>
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "PictureRefusal.h"

// What libtiff said while a handle was open.
struct TiffMessages {
    QString error;  // the first error
    // Set while pixels are decoded: an error then, or a warning of a decoder
    // that goes on after damaged or missing data (libjpeg fills what it
    // cannot decode with grey, the fax and JBIG decoders leave the rows
    // after the end of their data as they were), means damaged pixels.
    bool decoding = false;
    QString damage;  // the first such error or warning
};

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

struct TiffOptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TiffOptionsPtr = std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter>;

// A libtiff handle whose file operations are those of `device`, opened in
// `mode` (as TIFFOpen takes it) with `options`; null when libtiff fails.
TiffPtr OpenTiffOver(QIODevice& device, const char* mode, TIFFOpenOptions* options);

// Raises ImageCodecError for the refusal, as TIFF's ("TIFF: ...").
[[noreturn]] void FailTiff(Refusal refusal);

// Opens the TIFF file that `device` holds, from its start; null when libtiff
// cannot read its header or first directory (the reason is in `messages`).
// `messages` must outlive the handle. No single allocation of libtiff may
// exceed what the largest picture that opens decodes to.
TiffPtr OpenTiff(QIODevice& device, TiffMessages& messages);

// The tags of the first picture that its reading depends on.
struct TiffShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t photometric = 0;
    bool hasPhotometric = false;
    std::uint16_t inkSet = INKSET_CMYK;  // of separated pictures
    std::uint16_t planarConfig = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    // The kind of the first extra sample; absent without the tag.
    bool hasExtraSamples = false;
    std::uint16_t firstExtraSample = EXTRASAMPLE_UNSPECIFIED;
    bool tiled = false;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    std::uint32_t rowsPerStrip = 0;  // at most the height
    std::uint64_t chunks = 0;        // strips or tiles, every plane counted
    std::uint64_t chunkBytes = 0;    // one strip or tile, decoded

    int Planes() const { return planarConfig == PLANARCONFIG_SEPARATE ? samplesPerPixel : 1; }
};

TiffShape ReadTiffShape(TIFF* tiff);

// Why a TIFF picture is refused whose shape asks for more work or memory
// than a picture that opens needs (the bounds of PictureLimits.h); none when
// it does not.
std::optional<Refusal> TiffShapeProblem(const TiffShape& shape, std::int64_t maxPixels);

// Why a TIFF picture is refused some of whose strips or tiles have no data,
// lie past the end of the file of `fileSize` bytes, or, stored uncompressed,
// hold fewer bytes than their rows take; none when all of them are there.
std::optional<Refusal> TiffChunkProblem(TIFF* tiff, const TiffShape& shape, std::uint64_t fileSize);
