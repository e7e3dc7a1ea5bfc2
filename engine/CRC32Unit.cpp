/*
 * Computes reflected CRC-32 one byte at a time from a 256-entry table built at compile time. The
 * register passes in and out unchanged, without inversion, so calls can be chained over pieces.
 */
#include "CRC32Unit.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit) {
            // Eight steps: shift right, and XOR in the polynomial whenever the bit shifted out was
            // 1.
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[n] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = MakeTable();

}  // namespace

std::uint32_t CRC32Any(const void* data, std::int32_t count, std::uint32_t start)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t crc = start;
    // A count of zero or less returns start unchanged.
    for (std::int32_t i = 0; i < count; ++i) {
        crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}
