#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "AreaScale.h"
#include "ImageScrambling.h"
#include "TileArithmetic.h"

namespace {

// The scale factor is held in single precision: its rounding decides the
// new size, so it is part of the result.
float ScaleFactor(std::int32_t longest, std::int32_t target)
{
    return static_cast<float>(static_cast<double>(longest) / target);
}

std::int32_t Shrunk(std::int32_t size, float scale)
{
    return static_cast<std::int32_t>(std::trunc(size / static_cast<double>(scale)));
}

// The picture's pixels scaled to the new size; none when they cannot be read.
std::optional<std::vector<std::uint32_t>> Downscaled(const Picture& picture, int newWidth, int newHeight)
{
    const TReadMapping source(picture);
    if (!source) {
        return std::nullopt;
    }
    return AreaAverageDownscale(source.Pixels(), newWidth, newHeight);
}

// Gives the picture the new size and the scaled pixels, row by row.
void TakeScaled(Picture& picture, const std::vector<std::uint32_t>& scaled, int width, int height)
{
    picture.SetSize(width, height);
    if (width <= 0 || height <= 0) {
        return;
    }
    const TWriteMapping pixels(picture);
    if (!pixels) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::copy_n(scaled.data() + static_cast<std::size_t>(y) * width, width, pixels.Pixels().Row(y));
    }
}

}  // namespace

void SetMatPixelValue(std::int32_t& TileSizeMax, std::int32_t& TileSize, std::int32_t& TileSizeMin, bool& FlagRotazione,
                      std::int32_t height, std::int32_t width, std::int32_t MaxTileDivisor,
                      std::int32_t DefaultTileDivisor)
{
    const std::int32_t shorter = std::min(height, width);
    TileSizeMax = static_cast<std::int32_t>(CeilDiv(shorter, MaxTileDivisor));
    TileSize = static_cast<std::int32_t>(CeilDiv(shorter, DefaultTileDivisor));
    TileSizeMin = 1;
    FlagRotazione = true;
}

void ResizeDownToMaxDimension(Picture& picture, std::int32_t MaxDim, std::int32_t DimBox)
{
    if (DimBox < 1) {
        throw std::invalid_argument("the tile size must be at least 1");
    }
    const std::int32_t T = DimBox;
    const std::int32_t height = picture.GetHeight();
    const std::int32_t width = picture.GetWidth();
    if (std::max(PaddedToTiles(height, T) + 2, PaddedToTiles(width, T)) <= MaxDim) {
        return;
    }
    const std::int32_t longest = std::max(height, width);
    std::int32_t target = MaxDim / T * T;
    float scale = ScaleFactor(longest, target);
    std::int32_t newHeight = Shrunk(height, scale);
    if (PaddedToTiles(newHeight, T) + 2 > target) {
        // The header rows do not fit below the padded height: aim lower once.
        target = (MaxDim - 2) / T * T;
        scale = ScaleFactor(longest, target);
        newHeight = Shrunk(height, scale);
    }
    const std::int32_t newWidth = Shrunk(width, scale);

    const std::optional<std::vector<std::uint32_t>> scaled = Downscaled(picture, newWidth, newHeight);
    if (scaled) {
        TakeScaled(picture, *scaled, newWidth, newHeight);
    }
}
