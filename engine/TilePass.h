#pragma once
// The tile pass of a run: every tile of the picture, padded to whole tiles,
// moved to the tile that the plan gives it and turned by its turn code, with
// the colour key added on the way when asked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Picture.h"
#include "PixelMatrix.h"

enum class ColourKeyUse {
    None,              // pixels move unchanged
    AtSourcePosition,  // encoding: the key of the pixel's place in its source tile
    AtTargetPosition,  // decoding: the key of the pixel's place in its destination tile
};

// How the plan is read. Scatter: source tile k goes to tile Vettras[k],
// turned by VetRotaz[k]. Undo: the plan is an encoding plan, and tile k
// takes back its pixels from tile Vettras[k], turned the other way; this
// restores what a scatter with the plan made, without inverting the plan.
enum class PlanUse { Scatter, Undo };

struct TilePlan {
    PlanUse Use;
    const std::vector<std::int32_t>& Vettras;
    const std::vector<std::uint8_t>& VetRotaz;
    std::int32_t TileSize;
    std::int32_t TileRows;
    std::int32_t TileCols;
};

// A place inside a tile: row and column from its top left corner.
struct TilePosition {
    std::int32_t Row;
    std::int32_t Col;
};

// The source position whose pixel lands at (i, j) of a tile of edge T
// turned by `code`: 0 none, 1 a quarter turn clockwise, 2 a half turn,
// 3 a quarter turn counter-clockwise.
constexpr TilePosition TurnedSource(int code, std::int32_t T, std::int32_t i, std::int32_t j)
{
    switch (code) {
    case 0:
        return {i, j};
    case 1:
        return {T - 1 - j, i};
    case 2:
        return {T - 1 - i, T - 1 - j};
    default:
        return {j, T - 1 - i};
    }
}

// Where (row, col) lies in a block whose rows are `stride` entries apart.
// In 64 bits: a tile or colour key of 65535 x 65535 holds more entries
// than an int counts.
constexpr std::ptrdiff_t BlockOffset(std::ptrdiff_t row, std::ptrdiff_t col, std::ptrdiff_t stride)
{
    return row * stride + col;
}

// Writes rows 0 .. TileRows * TileSize - 1 of `output` from the mapped
// picture `input`, read as if padded to TileRows x TileCols whole tiles:
// rows and columns beyond it repeat it from its top and left edges (column
// W + x is column x, row H + y is row y). The work is spread over threads; each destination
// pixel is written once, so the result does not depend on how it is spread.
void MoveTiles(const TBitmapData& input, TMatImageIn& output, const TilePlan& plan, const TMatImageIn& colourKey,
               ColourKeyUse colourUse);
