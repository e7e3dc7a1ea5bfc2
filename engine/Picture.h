#pragma once
// The engine's view of a picture: a rectangle of 32-bit ARGB pixels
// (0xAARRGGBB: alpha in the top byte, then red, green, blue), reached
// through one mapping at a time. The app adapts its bitmaps to this; the
// tests and benchmarks use MemoryPicture.

#include <cstddef>
#include <cstdint>
#include <memory>

enum class TMapAccess { Read, Write };

// Mapped pixels: row y starts Pitch * y bytes after Bits. Pitch is a whole
// number of pixels.
struct TBitmapData {
    std::uint8_t* Bits = nullptr;
    std::ptrdiff_t Pitch = 0;
    int Width = 0;
    int Height = 0;

    std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(Bits + Pitch * y); }
    std::uint32_t GetPixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, std::uint32_t color) const { Row(y)[x] = color; }
};

class Picture {
public:
    virtual ~Picture() = default;

    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    // Gives the picture a new size; the pixels' contents are then unspecified.
    virtual void SetSize(int width, int height) = 0;
    // True when the pixels are available through `data` until Unmap.
    virtual bool Map(TMapAccess access, TBitmapData& data) const = 0;
    // Ends a mapping; ending one that was never obtained does nothing.
    virtual void Unmap(TBitmapData& data) const = 0;
    // A new picture of the same size and pixels.
    virtual std::unique_ptr<Picture> Clone() const = 0;
};
