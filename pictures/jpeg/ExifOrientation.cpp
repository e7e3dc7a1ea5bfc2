// Only what finds the Orientation tag is read: the byte order, the offset of
// the first directory, and its entries until the tag is met.

#include "ExifOrientation.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ShortType = 3;
constexpr std::uint64_t EntryBytes = 12;

// Numbers of the structure in its own byte order, read only inside it.
class TiffNumbers {
public:
    TiffNumbers(std::span<const unsigned char> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<std::uint16_t> Read16(std::uint64_t at) const
    {
        const auto value = Read(at, 2);
        return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
    }

    std::optional<std::uint32_t> Read32(std::uint64_t at) const { return Read(at, 4); }

private:
    std::optional<std::uint32_t> Read(std::uint64_t at, std::uint64_t count) const
    {
        if (at > bytes_.size() || bytes_.size() - at < count)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t byte = bytes_[at + (bigEndian_ ? i : count - 1 - i)];
            value = value << 8 | byte;
        }
        return value;
    }

    std::span<const unsigned char> bytes_;
    bool bigEndian_;
};

}  // namespace

bool StartsAsExif(std::span<const unsigned char> segment)
{
    constexpr unsigned char Prefix[ExifPrefixBytes] = {'E', 'x', 'i', 'f', 0, 0};
    return segment.size() >= ExifPrefixBytes && std::equal(std::begin(Prefix), std::end(Prefix), segment.begin());
}

int ExifOrientation(std::span<const unsigned char> tiff)
{
    if (tiff.size() < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
        return 0;
    const TiffNumbers numbers(tiff, tiff[0] == 'M');
    const auto magic = numbers.Read16(2);
    const auto directory = numbers.Read32(4);
    if (magic != 42 || !directory)
        return 0;
    const auto entries = numbers.Read16(*directory);
    if (!entries)
        return 0;
    for (std::uint64_t i = 0; i < *entries; ++i) {
        const std::uint64_t at = std::uint64_t{*directory} + 2 + i * EntryBytes;
        const auto tag = numbers.Read16(at);
        const auto type = numbers.Read16(at + 2);
        const auto count = numbers.Read32(at + 4);
        const auto value = numbers.Read16(at + 8);
        if (!tag || !type || !count || !value)
            return 0;  // the directory runs past the structure's end
        if (*tag != OrientationTag)
            continue;
        // The first Orientation tag decides, as in other readers; it holds
        // one SHORT.
        if (*type != ShortType || *count != 1 || *value < 1 || *value > 8)
            return 0;
        return *value;
    }
    return 0;
}
