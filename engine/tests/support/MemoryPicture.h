#pragma once
// A picture held in plain memory: rows of 32-bit ARGB pixels, one after the
// other. The engine's tests, benchmarks and fuzz targets use it in place of
// the app's bitmaps.

#include <cstdint>
#include <vector>

#include "Picture.h"
#include "PixelMatrix.h"

class MemoryPicture : public Picture {
public:
    MemoryPicture() = default;
    MemoryPicture(int width, int height, std::uint32_t fill = 0);
    // The top left width x height of a matrix, such as a run's output.
    MemoryPicture(const TMatImageIn& matrix, int width, int height);

    int GetHeight() const override { return height_; }
    int GetWidth() const override { return width_; }
    void SetSize(int width, int height) override;

    std::uint32_t Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int x, int y, std::uint32_t value) { pixels_[Index(x, y)] = value; }
    // A picture whose pixels cannot be mapped, as a failing bitmap would be.
    void SetMappable(bool mappable) { mappable_ = mappable; }

protected:
    bool Map(TBitmapData& data) const override;
    bool Map(TWritableBitmapData& data) override;

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    std::vector<std::uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool mappable_ = true;
};
