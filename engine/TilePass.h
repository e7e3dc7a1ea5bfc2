#pragma once
// The tile pass of a run: every tile of the padded input moved to the tile
// that the plan gives it and turned by its turn code, with the colour key
// added on the way when asked.

#include <cstdint>
#include <vector>

#include "PixelMatrix.h"

enum class ColourKeyUse {
    None,               // pixels move unchanged
    AtSourcePosition,   // encoding: the key of the pixel's place in its source tile
    AtTargetPosition,   // decoding: the key of the pixel's place in its destination tile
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

// Writes rows 0 .. TileRows * TileSize - 1 of `output` from `input`. The
// work is spread over threads; each destination pixel is written once, so
// the result does not depend on how it is spread.
void MoveTiles(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, const TMatImageIn& colourKey,
               ColourKeyUse colourUse);
