#pragma once
// TIFF files written through libtiff for the tests, of every layout that
// real files have: strips or tiles, one or separate planes, any compression
// that libtiff writes, grey, palette, colour, alpha of each kind, 1 to 16
// bits per sample, any orientation. Every sample has a value of its own
// (MadeTiffSample). And the pieces to craft what libtiff does not write:
// entries changed in place, old-style JPEG.

#include <QByteArray>

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <optional>

struct MadeTiff {
    int width = 40;
    int height = 30;
    std::uint16_t samples = 3;
    std::uint16_t bits = 8;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    // The kind of the sample after the colour ones, when there is one.
    std::optional<std::uint16_t> extraSample;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = PREDICTOR_NONE;
    std::uint32_t rowsPerStrip = 8;
    // Tiles instead of strips when not 0.
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    std::optional<std::uint16_t> orientation;  // the Orientation tag, when there is one
    // A palette whose every entry is below 256, as old writers wrote them.
    bool paletteOfEightBits = false;

    // The file, or nothing when libtiff refused to write it.
    QByteArray Bytes() const;
};

// The value of sample `sample` of pixel (x, y) in a file of `bits` bits per
// sample; alpha (the sample after the colour ones) runs from half to full.
std::uint32_t MadeTiffSample(int x, int y, int sample, int bits, bool alpha);

// Red, green and blue of palette entry `index` in a made palette picture.
std::array<std::uint16_t, 3> MadeTiffPaletteEntry(int index, bool ofEightBits);

// Sets value `index` of the entry for `tag` in the first directory of a
// classic little-endian TIFF file (as libtiff writes them here) to `value`;
// false when the directory has no such entry, or the entry no such value.
bool SetTiffEntryValue(QByteArray& file, std::uint16_t tag, std::uint32_t index, std::uint32_t value);

// An old-style JPEG TIFF (compression 6), as scanners and cameras wrote
// them, of a baseline JPEG file of 3 channels of 8 bits sampled 2x2
// (libjpeg's default): the directory names the JPEG file as the
// interchange format, and its coded data after the scan header as the one
// strip.
QByteArray OldStyleJpegTiff(const QByteArray& jpeg, int width, int height);
