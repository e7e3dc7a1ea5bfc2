#pragma once
// The colour key: a T x T matrix of keys, one for each place in a tile,
// whose blue, green and red bytes are added to a pixel's.

#include <cstdint>

#include "PixelMatrix.h"

// Adds a colour key to one pixel: each of blue, green and red modulo 256,
// alpha kept, the key's top byte ignored. Inline: the tile pass calls it
// for every pixel.
inline std::uint32_t ColoroScrambling(std::uint32_t pixel, std::uint32_t key)
{
    // Blue and red added together: each sum's overflow bit is masked off.
    const std::uint32_t blueRed = ((pixel & 0x00FF00FFu) + (key & 0x00FF00FFu)) & 0x00FF00FFu;
    const std::uint32_t green = ((pixel & 0x0000FF00u) + (key & 0x0000FF00u)) & 0x0000FF00u;
    return (pixel & 0xFF000000u) | blueRed | green;
}

// Turns an encoding colour key into the decoding one: every colour byte c
// of the DimBox x DimBox cells becomes (256 - c) mod 256.
void NegateColourKeys(TMatImageIn& MatColorScrambling, std::int32_t DimBox);
