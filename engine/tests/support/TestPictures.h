#pragma once
// Pictures and header bytes that the engine tests build their cases from.

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CRC32Unit.h"
#include "ImageScrambling.h"
#include "MemoryPicture.h"
#include "PictureHeader.h"

// Option values as the test messages show them.
inline void PrintTo(const TScramblingOptions& o, std::ostream* out)
{
    *out << "{tile " << o.DimBox << ", rotation " << o.FlagRotazione << ", colour " << o.FlagColore << ", no-save "
         << o.NoSave << ", time limit " << o.TimeLimitOn << ", " << int{o.TimeLimitSeconds} << " s}";
}

namespace testing_pictures {

// Every pixel different from its neighbours, alpha included, so that a
// moved, turned or recoloured pixel shows.
inline MemoryPicture Patterned(int width, int height, std::uint32_t seed = 1)
{
    MemoryPicture picture(width, height);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.SetPixel(x, y, state ^ (static_cast<std::uint32_t>(x) << 16) ^ static_cast<std::uint32_t>(y));
        }
    }
    return picture;
}

// A picture that is a window onto a larger block of pixels: the width x
// height of the block whose top left corner is at (left, top), its rows as
// far apart as the block is wide. The rest of the block lies beyond the
// picture's edges and holds whatever the test put there, so that a read
// past an edge lands in memory the test owns and shows in what is read, in
// every build, instead of reaching memory that nobody owns.
class WindowPicture : public Picture {
public:
    WindowPicture(MemoryPicture block, int left, int top, int width, int height)
        : block_(std::move(block)), left_(left), top_(top), width_(width), height_(height)
    {
        if (left < 0 || top < 0 || left + width > block_.GetWidth() || top + height > block_.GetHeight()) {
            throw std::logic_error("a window lies inside its block");
        }
    }

    int GetHeight() const override { return height_; }
    int GetWidth() const override { return width_; }
    void SetSize(int, int) override { throw std::logic_error("a window keeps its size"); }

protected:
    bool Map(TBitmapData& data) const override
    {
        // The block maps its own storage, which lives as long as this window.
        const TReadMapping block(block_);
        if (!block) {
            return false;
        }
        data = TBitmapData{block.Pixels().Row(top_) + left_, block.Pixels().Stride, width_, height_};
        return true;
    }
    bool Map(TWritableBitmapData&) override { throw std::logic_error("a window is only read"); }

private:
    MemoryPicture block_;
    int left_;
    int top_;
    int width_;
    int height_;
};

// The picture with `right` columns and `below` rows of `fill` beyond its
// edges.
inline WindowPicture WithMargins(const MemoryPicture& picture, int right, int below, std::uint32_t fill = 0xDEADBEEFu)
{
    MemoryPicture block(picture.GetWidth() + right, picture.GetHeight() + below, fill);
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            block.SetPixel(x, y, picture.Pixel(x, y));
        }
    }
    return WindowPicture(std::move(block), 0, 0, picture.GetWidth(), picture.GetHeight());
}

// The header test with the option values it hands back in one place.
inline bool HeaderTest(const Picture& picture, TScramblingOptions& options)
{
    return ImgScramblingIsEncoded(picture, options.DimBox, options.FlagRotazione, options.FlagColore, options.NoSave,
                                  options.TimeLimitOn, options.TimeLimitSeconds);
}

using HeaderBytes = std::array<std::uint8_t, HeaderLen>;

struct HeaderFields {
    std::uint8_t flags = HeaderLayoutCurrent;
    std::uint16_t width = 240;
    std::uint16_t height = 2;
    std::uint16_t tileSize = 1;
    std::uint8_t major = 1;
    std::uint8_t minor = 0;
    std::uint8_t release = 5;
    std::uint8_t seconds = 0;
};

// The stored form with a matching checksum, in the layout that bits 3-0 of
// the flags name (1: nine bytes checked, checksum at 10; otherwise ten
// bytes checked, checksum at 11).
inline HeaderBytes Stored(const HeaderFields& f)
{
    HeaderBytes b{};
    b[0] = f.flags;
    b[1] = static_cast<std::uint8_t>(f.width >> 8);
    b[2] = static_cast<std::uint8_t>(f.width);
    b[3] = static_cast<std::uint8_t>(f.height >> 8);
    b[4] = static_cast<std::uint8_t>(f.height);
    b[5] = static_cast<std::uint8_t>(f.tileSize >> 8);
    b[6] = static_cast<std::uint8_t>(f.tileSize);
    b[7] = f.major;
    b[8] = f.minor;
    b[9] = f.release;
    const bool oldLayout = (f.flags & 0x0F) == HeaderLayoutOld;
    const int checked = oldLayout ? 9 : 10;
    if (!oldLayout) {
        b[10] = f.seconds;
    }
    const std::uint32_t crc = CRC32Any(b.data(), checked, 0xFFFFFFFFu);
    for (int n = 0; n < 4; ++n) {
        b[checked + 1 + n] = static_cast<std::uint8_t>(crc >> (24 - 8 * n));
    }
    return b;
}

// A picture whose two bottom rows carry `bytes` as 2 x 2 blocks.
inline MemoryPicture WithHeader(const HeaderBytes& bytes, int width = 240, int height = 4)
{
    MemoryPicture picture(width, height, 0xFF808080u);
    for (int k = 0; k < HeaderLen * 8; ++k) {
        const bool bit = (bytes[k / 8] >> (7 - k % 8)) & 1;
        const std::uint32_t pixel = bit ? HeaderWhite : HeaderBlack;
        for (int dy = 1; dy <= 2; ++dy) {
            picture.SetPixel(2 * k, height - dy, pixel);
            picture.SetPixel(2 * k + 1, height - dy, pixel);
        }
    }
    return picture;
}

// A picture with a correct checksum whose header no encoding can have
// written: its tile grid does not fit inside the picture, or it is empty.
struct ForgedHeader {
    const char* name;
    MemoryPicture picture;
};

inline std::vector<ForgedHeader> ForgedHeaders()
{
    const auto forged = [](std::uint16_t width, std::uint16_t height, std::uint16_t tileSize, std::uint8_t flags,
                           int pictureWidth, int pictureHeight) {
        HeaderFields f;
        f.flags = flags;
        f.width = width;
        f.height = height;
        f.tileSize = tileSize;
        return WithHeader(Stored(f), pictureWidth, pictureHeight);
    };
    constexpr std::uint8_t plain = HeaderLayoutCurrent;
    constexpr std::uint8_t colour = HeaderBitColour | HeaderLayoutCurrent;
    return {
        {"20000 x 20000 at tile 65535", forged(20000, 20000, 65535, plain, 240, 3)},
        {"65535 x 65535 at tile 50000 with the colour key", forged(65535, 65535, 50000, colour, 240, 4)},
        {"65535 x 65535 at tile 65535 with the colour key", forged(65535, 65535, 65535, colour, 240, 4)},
        {"grid one column wider than the picture", forged(239, 7, 7, plain, 244, 9)},  // 239 pads to 245
        {"grid one row taller than the picture", forged(239, 7, 7, plain, 245, 8)},    // 7 rows + 2
        {"width 0", forged(0, 2, 1, plain, 240, 4)},
        {"height 0", forged(240, 0, 1, plain, 240, 4)},
        {"tile size 0", forged(240, 2, 0, plain, 240, 4)},
    };
}

// The stored bytes that a set of header pixels stands for.
inline HeaderBytes BytesOf(const TVetImgIn& pixels)
{
    HeaderBytes b{};
    for (int k = 0; k < HeaderLen * 8; ++k) {
        if (pixels[static_cast<std::size_t>(k)] == HeaderWhite) {
            b[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
        }
    }
    return b;
}

}  // namespace testing_pictures
