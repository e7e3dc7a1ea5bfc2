#include "Jpeg2000PictureParts.h"

#include <algorithm>

Jpeg2000PictureParts::Jpeg2000PictureParts(const Jpeg2000Layout& layout) : layout_(layout)
{
    const std::int64_t tileSamples = std::min<std::int64_t>(layout.tileWidth, layout.Width()) *
                                     std::min<std::int64_t>(layout.tileHeight, layout.Height());
    const auto across = std::int64_t(layout.tilesAcross);
    const auto grid = std::int64_t(layout.Tiles());
    const std::int64_t tiles = std::max({std::int64_t{1}, (MinSamplesPerPart + tileSamples - 1) / tileSamples,
                                         (grid * grid + MaxTileHeadersRead - 1) / MaxTileHeadersRead});
    tilesAcrossPart_ = std::min(tiles, across);
    rowsPerPart_ = tiles <= across ? 1 : (tiles + across - 1) / across;
    partsAcross_ = (across + tilesAcrossPart_ - 1) / tilesAcrossPart_;
    partsDown_ = (std::int64_t(layout.tilesDown) + rowsPerPart_ - 1) / rowsPerPart_;
}

std::array<std::int64_t, 4> Jpeg2000PictureParts::Bounds(int index) const
{
    const std::int64_t firstColumn = index % partsAcross_ * tilesAcrossPart_;
    const std::int64_t firstRow = index / partsAcross_ * rowsPerPart_;
    const auto edge = [](std::int64_t origin, std::int64_t tile, std::int64_t n, std::int64_t low, std::int64_t high) {
        return std::clamp(origin + n * tile, low, high);
    };
    const Jpeg2000Layout& l = layout_;
    return {edge(l.tileLeft, l.tileWidth, firstColumn, l.left, l.right),
            edge(l.tileTop, l.tileHeight, firstRow, l.top, l.bottom),
            edge(l.tileLeft, l.tileWidth, firstColumn + tilesAcrossPart_, l.left, l.right),
            edge(l.tileTop, l.tileHeight, firstRow + rowsPerPart_, l.top, l.bottom)};
}
