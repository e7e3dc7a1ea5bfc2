#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AreaScale.h"
#include "ImageScrambling.h"

namespace {

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) {
    return (a + b - 1) / b;
}

std::int32_t Padded(std::int32_t size, std::int32_t tile) {
    return CeilDiv(size, tile) * tile;
}

// The scale factor is held in single precision: its rounding decides the
// new size, so it is part of the result.
float ScaleFactor(std::int32_t longest, std::int32_t target) {
    return static_cast<float>(static_cast<double>(longest) / target);
}

std::int32_t Shrunk(std::int32_t size, float scale) {
    return static_cast<std::int32_t>(std::trunc(size / static_cast<double>(scale)));
}

}  // namespace

void SetMatPixelValue(std::int32_t& TileSizeMax, std::int32_t& TileSize, std::int32_t& TileSizeMin,
                      bool& FlagRotazione, std::int32_t height, std::int32_t width, std::int32_t MaxTileDivisor,
                      std::int32_t DefaultTileDivisor) {
    const std::int32_t shorter = std::min(height, width);
    TileSizeMax = CeilDiv(shorter, MaxTileDivisor);
    TileSize = CeilDiv(shorter, DefaultTileDivisor);
    TileSizeMin = 1;
    FlagRotazione = true;
}

void ResizeDownToMaxDimension(Picture& picture, std::int32_t MaxDim, std::int32_t DimBox) {
    if (DimBox < 1) {
        throw std::invalid_argument("the tile size must be at least 1");
    }
    const std::int32_t T = DimBox;
    const std::int32_t height = picture.GetHeight();
    const std::int32_t width = picture.GetWidth();
    if (std::max(Padded(height, T) + 2, Padded(width, T)) <= MaxDim) {
        return;
    }
    const std::int32_t longest = std::max(height, width);
    std::int32_t target = MaxDim / T * T;
    float scale = ScaleFactor(longest, target);
    std::int32_t newHeight = Shrunk(height, scale);
    if (Padded(newHeight, T) + 2 > target) {
        // The header rows do not fit below the padded height: aim lower once.
        target = (MaxDim - 2) / T * T;
        scale = ScaleFactor(longest, target);
        newHeight = Shrunk(height, scale);
    }
    const std::int32_t newWidth = Shrunk(width, scale);

    TBitmapData data;
    if (!picture.Map(TMapAccess::Read, data)) {
        return;
    }
    const std::vector<std::uint32_t> scaled = AreaAverageDownscale(data, newWidth, newHeight);
    picture.Unmap(data);

    picture.SetSize(newWidth, newHeight);
    if (newWidth > 0 && newHeight > 0 && picture.Map(TMapAccess::Write, data)) {
        for (int y = 0; y < newHeight; ++y) {
            std::copy_n(scaled.data() + static_cast<std::size_t>(y) * newWidth, newWidth, data.Row(y));
        }
        picture.Unmap(data);
    }
}
