#pragma once
// The engine's view of a picture: a rectangle of 32-bit ARGB pixels
// (0xAARRGGBB: alpha in the top byte, then red, green, blue). Its pixels are
// reached through a scoped mapping: TReadMapping on a const picture,
// TWriteMapping on one that may change. The app adapts its bitmaps to this;
// the tests, benchmarks and fuzz targets use MemoryPicture.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Mapped pixels: row y starts Stride * y pixels after Bits. `Pixel` is const
// in a read mapping, so that only a write mapping can change them.
template <class Pixel>
struct TPixelRows {
    Pixel* Bits = nullptr;
    std::ptrdiff_t Stride = 0;
    int Width = 0;
    int Height = 0;

    Pixel* Row(int y) const { return Bits + Stride * y; }
};

using TBitmapData = TPixelRows<const std::uint32_t>;
using TWritableBitmapData = TPixelRows<std::uint32_t>;

template <bool ForWriting>
class TPictureMapping;

class Picture {
public:
    virtual ~Picture() = default;

    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    // Gives the picture a new size; the pixels' contents are then unspecified.
    virtual void SetSize(int width, int height) = 0;

protected:
    template <bool ForWriting>
    friend class TPictureMapping;

    // True when the pixels are available through `data`. The pictures here
    // map their own storage, so a mapping has nothing to hand back when it
    // ends.
    virtual bool Map(TBitmapData& data) const = 0;
    virtual bool Map(TWritableBitmapData& data) = 0;
};

// A picture's pixels for as long as this object lives: read from a const
// picture, written to one that may change. A picture may refuse them, which
// the object tells before its pixels are used.
template <bool ForWriting>
class TPictureMapping {
public:
    using Target = std::conditional_t<ForWriting, Picture, const Picture>;
    using Data = std::conditional_t<ForWriting, TWritableBitmapData, TBitmapData>;

    explicit TPictureMapping(Target& picture) : mapped_(picture.Map(data_)) {}
    TPictureMapping(const TPictureMapping&) = delete;
    TPictureMapping& operator=(const TPictureMapping&) = delete;

    explicit operator bool() const { return mapped_; }
    const Data& Pixels() const { return data_; }

private:
    Data data_;
    bool mapped_;
};

using TReadMapping = TPictureMapping<false>;
using TWriteMapping = TPictureMapping<true>;
