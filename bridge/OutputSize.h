#pragma once
// The output sizes that the encoding dialog offers: the picture as it is, or
// shrunk so that its encoded form fits a limit on its longest side.

#include <cstdint>
#include <optional>

enum class TOutputSize : std::uint8_t {
    FullSize,      // "Full Size": the picture as it is
    FacebookSize,  // "Facebook Size": at most 950 pixels
    WhatsAppSize,  // "WhatsApp Size": at most 1200 pixels
};

// The longest side, in pixels, that the encoded picture may have at `size`;
// none at full size.
constexpr std::optional<std::int32_t> SizeLimit(TOutputSize size)
{
    switch (size) {
    case TOutputSize::FacebookSize:
        return 950;
    case TOutputSize::WhatsAppSize:
        return 1200;
    case TOutputSize::FullSize:
        break;
    }
    return std::nullopt;
}
