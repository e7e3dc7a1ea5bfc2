#pragma once
// The rounding that the tile grid is measured with. In 64 bits: a side of
// up to 2^31 - 1 pixels plus a tile less one does not fit in an int.

#include <cstdint>

// Ceil(a / b) for a >= 0 and b > 0: how many tiles of edge b cover a.
constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return (a + b - 1) / b;
}

// `size` padded to whole tiles of edge `tile`.
constexpr std::int64_t PaddedToTiles(std::int64_t size, std::int64_t tile)
{
    return CeilDiv(size, tile) * tile;
}
