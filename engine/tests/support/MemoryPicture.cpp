/*
 * Keeps a picture's pixels in one vector, row after row, sized by SetSize. Map hands that storage
 * out with the stride equal to the width, unless mapping was switched off.
 */
#include "MemoryPicture.h"

#include <algorithm>
#include <stdexcept>

MemoryPicture::MemoryPicture(int width, int height, std::uint32_t fill)
{
    SetSize(width, height);
    std::fill(pixels_.begin(), pixels_.end(), fill);
}

MemoryPicture::MemoryPicture(const TMatImageIn& matrix, int width, int height)
{
    // The copy reads width pixels from each of height rows, so a larger picture would read past
    // the matrix.
    if (height > matrix.Rows() || width > matrix.Cols()) {
        throw std::length_error("the picture is larger than the matrix");
    }
    SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::copy_n(matrix[y], width, pixels_.begin() + static_cast<std::ptrdiff_t>(Index(0, y)));
    }
}

void MemoryPicture::SetSize(int width, int height)
{
    if (width < 0 || height < 0) {
        throw std::invalid_argument("a picture cannot have a negative size");
    }
    // assign sets every pixel to 0, so a resized picture keeps none of its old pixels.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    width_ = width;
    height_ = height;
}

bool MemoryPicture::Map(TBitmapData& data) const
{
    if (!mappable_) {
        return false;
    }
    data = TBitmapData{pixels_.data(), width_, width_, height_};
    return true;
}

bool MemoryPicture::Map(TWritableBitmapData& data)
{
    if (!mappable_) {
        return false;
    }
    data = TWritableBitmapData{pixels_.data(), width_, width_, height_};
    return true;
}
