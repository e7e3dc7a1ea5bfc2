#pragma once
// The reflected CRC-32 register (polynomial 0xEDB88320) without the final
// inversion: the picture header's checksum.

#include <cstdint>

std::uint32_t CRC32Any(const void* data, std::int32_t count, std::uint32_t start);
