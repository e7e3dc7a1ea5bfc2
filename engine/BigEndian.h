/*
 * Reads and writes 16-bit and 32-bit unsigned values at a byte pointer. The 32-bit writer stores
 * the high half at p and the low half at p + 2.
 */
#pragma once
// Numbers stored most significant byte first, as the picture header and
// SHA-256 keep them.

#include <cstdint>

constexpr std::uint16_t ReadBigEndian16(const std::uint8_t* p)
{
    // Bytes 0x12, 0x34 give 0x1234. Each byte is promoted to int before the shift, so nothing is
    // lost above bit 7.
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

constexpr std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    // Each byte is widened to 32 bits before shifting, so 0x80 << 24 cannot overflow a signed int.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

constexpr void WriteBigEndian16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

constexpr void WriteBigEndian32(std::uint8_t* p, std::uint32_t value)
{
    WriteBigEndian16(p, static_cast<std::uint16_t>(value >> 16));
    WriteBigEndian16(p + 2, static_cast<std::uint16_t>(value));
}
