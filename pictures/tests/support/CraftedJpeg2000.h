#pragma once
// JPEG 2000 code streams written byte by byte, as a stranger's file could be:
// every packet is empty (one zero byte), so a picture of any size and coding
// takes a few hundred bytes, and decodes to black where it decodes at all.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

struct CraftedJpeg2000 {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    int components = 1;
    int precision = 8;
    // Tiles of tileWidth x tileHeight; 0 for one tile of the whole picture.
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    int levels = 5;
    int layers = 1;
    // Code-block sides as powers of two.
    int blockWidthExp = 6;
    int blockHeightExp = 6;
    // Precinct sides as powers of two at every resolution; none: the largest.
    std::optional<int> precinctExp;
    // A COD in the first tile-part's header with these code-block sides.
    std::optional<int> tileBlockExp;
    // The first tile-part names this tile instead of its own.
    std::optional<std::uint16_t> firstTileIndex;

    // The bare code stream (SOC, SIZ, COD, QCD, the tile-parts, EOC).
    QByteArray CodeStream() const;
};

// A JP2 file around a code stream: signature, file type, a header box with
// the picture's header and colour, and with `paletteChannels` > 0 a palette
// of that many channels of `paletteBits` bits that the first component
// indexes (with its component mapping).
QByteArray Jp2File(const QByteArray& codeStream, std::uint32_t width, std::uint32_t height, int components,
                   int paletteChannels = 0, int paletteBits = 8);
