#pragma once
// The layout of a JPEG 2000 file as its marker segments and boxes declare
// it, read without decoding anything: the picture and its tile grid (SIZ),
// the components, the coding of every tile-component (COD and COC, in the
// main header and in tile-part headers), which tiles have data, and from a
// JP2 file's header the channels of its palette and its colour space. The
// checks before decoding judge a file by it, and the reader shows its
// colours by it.

#include <QIODevice>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "PictureRefusal.h"

struct Jpeg2000Component {
    int precision = 0;  // bits per sample
    int dx = 1;         // sampling step on the reference grid
    int dy = 1;
};

// How a tile-component is coded (COD or COC).
struct Jpeg2000Coding {
    int layers = 1;  // quality layers (from the COD that governs a COC too)
    int levels = 0;  // decomposition levels: the resolutions less one
    // Code-block sides as powers of two.
    int blockWidthExp = 0;
    int blockHeightExp = 0;
    // Precinct sides as powers of two, per resolution from the lowest.
    std::array<std::uint8_t, 33> precinctWidthExp{};
    std::array<std::uint8_t, 33> precinctHeightExp{};
};

// The coding that a tile's own headers give, over the main header's.
struct Jpeg2000TileCoding {
    std::optional<Jpeg2000Coding> all;          // the tile's COD
    std::map<int, Jpeg2000Coding> byComponent;  // the tile's COC
};

// The enumerated colour spaces of a JP2 file's colour box (`colr`) that
// the reader knows; any other value is refused by its number.
enum Jpeg2000ColourSpace : int {
    NoEnumeratedColourSpace = -1,  // a bare code stream, or colours given by an ICC profile
    Jpeg2000Cmyk = 12,
    Jpeg2000Srgb = 16,
    Jpeg2000Greyscale = 17,
    Jpeg2000Sycc = 18,
    Jpeg2000ExtendedSycc = 24,
};

struct Jpeg2000Layout {
    // The reference grid: the picture from (left, top) to (right, bottom),
    // tiles of tileWidth x tileHeight from (tileLeft, tileTop).
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    std::uint32_t tileLeft = 0;
    std::uint32_t tileTop = 0;
    std::uint64_t tilesAcross = 0;
    std::uint64_t tilesDown = 0;
    std::vector<Jpeg2000Component> components;

    // The main header's coding for each component (COD, then its COC).
    std::vector<Jpeg2000Coding> mainCoding;
    // Tiles whose own headers change the coding.
    std::map<int, Jpeg2000TileCoding> tileCoding;

    // A JP2 palette turns one component into paletteChannels channels of up
    // to palettePrecision bits; 0 without a palette.
    int paletteChannels = 0;
    int palettePrecision = 0;
    // The enumerated colour space of the first colour box (`colr`) (a
    // reader ignores the others), or NoEnumeratedColourSpace.
    int colourSpace = NoEnumeratedColourSpace;
    // Whether a JP2 header has a colour box (`colr`): without one (a
    // bare code stream) the components alone tell the colours.
    bool colourSpecified = false;

    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    std::uint64_t Tiles() const { return tilesAcross * tilesDown; }
    // The coding of component `component` in tile `tile`.
    const Jpeg2000Coding& CodingOf(int tile, int component) const;
    // The channels that decoding gives: the components, with a palette's
    // channels in place of the component it indexes.
    int Channels() const;
};

struct Jpeg2000Survey {
    // False when the device holds no code stream whose main header could be
    // read: no JPEG 2000 file, or one too broken to judge.
    bool readable = false;
    Jpeg2000Layout layout;
    // What is wrong with the data, when something is: a tile-part that names
    // a tile outside the grid, a grid of more tiles than a tile-part can
    // name, tile-parts that run past the end of the file, a code stream that
    // stops before its end, tiles without data.
    std::optional<Refusal> dataProblem;
};

// Reads the layout from the device's start; the device's position is kept.
Jpeg2000Survey SurveyJpeg2000(QIODevice& device);
