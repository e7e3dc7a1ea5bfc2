/*
 * Splits a tiled picture into parts that decode at once, and a one-tile picture into bands of
 * rows. Each part or band is given as left, top, right and bottom on the reference grid, clipped
 * to the picture. Jpeg2000PictureParts numbers its parts row by row over the tile grid, and
 * Jpeg2000Bands stacks full-width bands down the picture.
 */
#include "Jpeg2000PictureParts.h"

#include <algorithm>

Jpeg2000PictureParts::Jpeg2000PictureParts(const Jpeg2000Layout& layout) : layout_(layout)
{
    const std::int64_t tileSamples = std::min<std::int64_t>(layout.tileWidth, layout.Width()) *
                                     std::min<std::int64_t>(layout.tileHeight, layout.Height());
    const auto across = std::int64_t(layout.tilesAcross);
    const auto grid = std::int64_t(layout.Tiles());
    // Tiles per part: enough for MinSamplesPerPart, and enough that parts times grid tiles stays
    // within MaxTileHeadersRead. With 256 x 256 tiles the first term is 16; a grid of 1,024 tiles
    // makes the second 1,024² / 32,768 = 32.
    const std::int64_t tiles = std::max({std::int64_t{1}, (MinSamplesPerPart + tileSamples - 1) / tileSamples,
                                         (grid * grid + MaxTileHeadersRead - 1) / MaxTileHeadersRead});
    tilesAcrossPart_ = std::min(tiles, across);
    // A part longer than a row of tiles takes whole rows of tiles, so it spans the full width.
    rowsPerPart_ = tiles <= across ? 1 : (tiles + across - 1) / across;
    partsAcross_ = (across + tilesAcrossPart_ - 1) / tilesAcrossPart_;
    partsDown_ = (std::int64_t(layout.tilesDown) + rowsPerPart_ - 1) / rowsPerPart_;
}

Jpeg2000GridArea Jpeg2000PictureParts::Bounds(int index) const
{
    const std::int64_t firstColumn = index % partsAcross_ * tilesAcrossPart_;
    const std::int64_t firstRow = index / partsAcross_ * rowsPerPart_;
    // Edge of tile n, clamped because the first and last tiles may overhang the picture.
    const auto edge = [](std::int64_t origin, std::int64_t tile, std::int64_t n, std::int64_t low, std::int64_t high) {
        return std::clamp(origin + n * tile, low, high);
    };
    const Jpeg2000Layout& l = layout_;
    return {edge(l.tileLeft, l.tileWidth, firstColumn, l.left, l.right),
            edge(l.tileTop, l.tileHeight, firstRow, l.top, l.bottom),
            edge(l.tileLeft, l.tileWidth, firstColumn + tilesAcrossPart_, l.left, l.right),
            edge(l.tileTop, l.tileHeight, firstRow + rowsPerPart_, l.top, l.bottom)};
}

Jpeg2000Bands::Jpeg2000Bands(const Jpeg2000Layout& layout) : layout_(layout)
{
    const std::int64_t samplesPerRow =
        std::max<std::int64_t>(1, layout.Width() * std::int64_t(layout.components.size()));
    // The height is rounded down to a multiple of 64, and is at least 64. For 10,000 columns of
    // three components, 8,388,608 / 30,000 = 279 rows, which gives 256.
    rows_ = std::max(Alignment, BandSamples / samplesPerRow / Alignment * Alignment);
    firstBottom_ = (std::int64_t{layout.top} / rows_ + 1) * rows_;
}

int Jpeg2000Bands::Count() const
{
    const std::int64_t below = std::max<std::int64_t>(layout_.bottom - firstBottom_, 0);
    // The first band runs from top to firstBottom_, cut at bottom, and the others follow it. For
    // top 0, bottom 1000 and 256 rows: 1 + ceil(744 / 256) = 4 bands.
    return int((below + rows_ - 1) / rows_) + 1;
}

Jpeg2000GridArea Jpeg2000Bands::Bounds(int index) const
{
    const std::int64_t top = index == 0 ? layout_.top : firstBottom_ + (index - 1) * rows_;
    const std::int64_t bottom = std::min<std::int64_t>(firstBottom_ + index * rows_, layout_.bottom);
    return {layout_.left, top, layout_.right, bottom};
}
