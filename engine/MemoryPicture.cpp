/*
 * Holds a picture's pixels in one vector, row after row with no gaps. Map hands them out as a
 * pointer, a pitch of width × 4 bytes and the size, unless mappable_ is off. Clone copies the
 * whole object, pixels included.
 */
#include "MemoryPicture.h"

#include <algorithm>
#include <stdexcept>

MemoryPicture::MemoryPicture(int width, int height, std::uint32_t fill) {
    // SetSize zeroes the vector, then every pixel is overwritten with fill.
    SetSize(width, height);
    std::fill(pixels_.begin(), pixels_.end(), fill);
}

void MemoryPicture::SetSize(int width, int height) {
    // A refused size leaves the old pixels and size untouched.
    if (width < 0 || height < 0) {
        throw std::invalid_argument("a picture cannot have a negative size");
    }
    // Multiplying in size_t keeps large products exact: 50000 × 50000 overflows int.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    width_ = width;
    height_ = height;
}

bool MemoryPicture::Map(TMapAccess, TBitmapData& data) const {
    if (!mappable_) {
        return false;
    }
    data.Bits = reinterpret_cast<std::uint8_t*>(pixels_.data());
    data.Pitch = static_cast<std::ptrdiff_t>(width_) * 4;
    data.Width = width_;
    data.Height = height_;
    return true;
}

void MemoryPicture::Unmap(TBitmapData& data) const {
    // The pixels belong to the picture, so unmapping only clears the view.
    data = TBitmapData{};
}

std::unique_ptr<Picture> MemoryPicture::Clone() const {
    return std::make_unique<MemoryPicture>(*this);
}
