#pragma once
// Takes values from the front of a fuzzer's input, so that a target can
// build structured cases (sizes, options, a password, pixels) from bytes. An
// input that runs out gives zeros.

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    // Two bytes, the first the more significant.
    std::uint16_t Word()
    {
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }

    // A length byte (up to `longest`), then that many UTF-16 units of two bytes each.
    std::u16string Text(std::size_t longest)
    {
        std::u16string text(Byte() % (longest + 1), u'\0');
        for (char16_t& unit : text)
            unit = Word();
        return text;
    }

    // Pixel number `index` of a picture filled from what is left of the
    // input: the remaining bytes, repeated as often as needed, mixed with the
    // index so that neighbouring pixels differ even when the bytes repeat.
    std::uint32_t Pixel(std::size_t index) const
    {
        std::uint32_t value = static_cast<std::uint32_t>(index) * 0x9E3779B9u;
        const std::size_t left = size_ - at_;
        if (left > 0) {
            for (std::size_t byte = 0; byte < 4; ++byte)
                value ^= std::uint32_t{data_[at_ + (index * 4 + byte) % left]} << (8 * byte);
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
