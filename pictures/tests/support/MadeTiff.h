#pragma once
// TIFF files written through libtiff for the tests, of every layout that
// real files have: strips or tiles, one or separate planes, any compression
// that libtiff writes, grey, palette, colour, alpha of each kind, 1 to 16
// bits per sample. Every sample has a value of its own (MadeTiffSample).

#include <QByteArray>

#include <tiffio.h>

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

    // The file, or nothing when libtiff refused to write it.
    QByteArray Bytes() const;
};

// The value of sample `sample` of pixel (x, y) in a file of `bits` bits per
// sample; alpha (the sample after the colour ones) runs from half to full.
std::uint32_t MadeTiffSample(int x, int y, int sample, int bits, bool alpha);
