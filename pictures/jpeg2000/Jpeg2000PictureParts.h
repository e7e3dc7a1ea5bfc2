#pragma once

#include <array>
#include <cstdint>

#include "Jpeg2000CodeStream.h"

// A part of the picture on the reference grid: left, top, right, bottom.
using Jpeg2000GridArea = std::array<std::int64_t, 4>;

// The parts of a tiled picture that are decoded on the cores at once, each
// by a decoder of its own over the file's bytes: runs of whole tiles along a
// row of tiles, or bands of whole rows of tiles, of at least
// MinSamplesPerPart samples where the tiles allow, and few enough that all
// their decoders together read at most MaxTileHeadersRead tiles' headers.
class Jpeg2000PictureParts {
public:
    explicit Jpeg2000PictureParts(const Jpeg2000Layout& layout);

    int Count() const { return int(partsAcross_ * partsDown_); }

    // Part `index` on the reference grid (left, top, right, bottom), within the picture.
    Jpeg2000GridArea Bounds(int index) const;

private:
    // A decoder of its own reads the headers and walks past the tiles before
    // its part: worth it for a part of a megapixel or more.
    static constexpr std::int64_t MinSamplesPerPart = 1024 * 1024;
    // Each decoder keeps about 10 KB for every tile of the grid, whose
    // headers it reads up to its part: for a grid of 62,500 tiles that is
    // 600 MB a decoder, and a decoder for each megapixel of such a picture
    // would take seconds and gigabytes. This bound keeps what all the parts'
    // decoders keep within the 330 MB that one decoder keeps for 32,768
    // tiles; a grid of about that many tiles or more is decoded whole.
    static constexpr std::int64_t MaxTileHeadersRead = std::int64_t{1} << 15;

    const Jpeg2000Layout& layout_;
    std::int64_t tilesAcrossPart_ = 1;
    std::int64_t rowsPerPart_ = 1;
    std::int64_t partsAcross_ = 1;
    std::int64_t partsDown_ = 1;
};

// The bands of whole rows in which a large picture of one tile is decoded,
// one after the other by one decoder that keeps the tile's coded data
// between them (MostJpeg2000SamplesDecodedWhole tells when). Each band
// costs a reading of the tile's packet headers and decodes again the
// wavelet margins that it shares with its neighbours. The bands start and
// end on multiples of their height on the reference grid, but for the
// picture's own edges.
class Jpeg2000Bands {
public:
    explicit Jpeg2000Bands(const Jpeg2000Layout& layout);

    int Count() const;
    Jpeg2000GridArea Bounds(int index) const;

private:
    // The samples of a band, over all components. OpenJPEG holds about 17
    // bytes for each sample of the band it decodes, beside the tile's coded
    // data and its structures: at 100 megapixels in colour, bands of 256 rows
    // keep it within 450 MB (with 160 MB of a photograph's coded data), and
    // with alpha within 540 MB, so that with the picture the decoding stays
    // within 1 GB. Bands twice as high save a tenth of the time, and with
    // alpha pass 1 GB.
    static constexpr std::int64_t BandSamples = std::int64_t{1} << 23;
    // Band heights are whole code-blocks of the full resolution.
    static constexpr std::int64_t Alignment = 64;

    const Jpeg2000Layout& layout_;
    std::int64_t rows_ = Alignment;
    std::int64_t firstBottom_ = 0;
};
