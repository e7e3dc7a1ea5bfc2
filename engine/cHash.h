#pragma once
// SHA-256 (FIPS 180-4). CalcSHA256 is the entry point; the block routines
// are exposed for the tests of the padding and the bit operations.

#include <array>
#include <cstddef>
#include <cstdint>

// The eight working hash words H0..H7 while blocks are compressed.
using TSHA256Digest = std::array<std::uint32_t, 8>;
// The finished digest: the standard's 32 output bytes, H0's top byte first.
using TSHA256Bytes = std::array<std::uint8_t, 32>;

TSHA256Bytes CalcSHA256(const void* Buf, std::int32_t BufSize);

void SHA256InitDigest(TSHA256Digest& digest);
// Compresses BufSize / 64 whole blocks; BufSize must be a multiple of 64.
void SHA256Buf(TSHA256Digest& digest, const void* Buf, std::int32_t BufSize);
void TransformSHA256Buffer(TSHA256Digest& digest, const std::uint8_t* block);
// Pads the tail (under 64 bytes), compresses the final block(s) and turns
// the words into big-endian byte order in place.
void SHA256FinalBuf(TSHA256Digest& digest, const void* Buf, std::int32_t BufSize, std::int64_t TotalSize);
// Builds the one or two final blocks: tail, 0x80, zeros, bit length.
void StdFinalBuf512(const void* Buf, std::int32_t BufSize, std::int64_t TotalSize, std::uint8_t (&block1)[64],
                    std::uint8_t (&block2)[64], int& blocksUsed, bool swapLength);

std::uint32_t SHA256Transform1(std::uint32_t x);  // sigma0
std::uint32_t SHA256Transform2(std::uint32_t x);  // sigma1
std::uint32_t SHA256Transform3(std::uint32_t x);  // Sigma0
std::uint32_t SHA256Transform4(std::uint32_t x);  // Sigma1
std::uint32_t RotateRightBits(std::uint32_t value, std::uint8_t bits);
std::uint32_t SwapEndian(std::uint32_t value);
void SwapEndianBuf(std::uint32_t* words, std::size_t count);
void ReverseMem(void* buffer, std::size_t size);
void SecureClear(void* buffer, std::ptrdiff_t size);
void SecureClear512(std::uint8_t (&block)[64]);
