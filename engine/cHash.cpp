/*
 * Computes SHA-256 of a buffer held whole in memory. The eight digest words start from the initial
 * hash, and each whole 64-byte block is compressed into them. The final tail, under 64 bytes, is
 * padded into one or two last blocks, and then the words are put into output byte order in place.
 * After that step the digest takes no further blocks.
 */
#include "cHash.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "BigEndian.h"
#include "SecureWipe.h"

namespace {

// SHA256InitDigest copies these in, so every hash starts from these words.
constexpr TSHA256Digest InitialHash = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Throws std::logic_error with the message when the rule fails; the block routines check their
// size rules with it.
void Require(bool condition, const char* message)
{
    if (!condition) {
        throw std::logic_error(message);
    }
}

}  // namespace

std::uint32_t RotateRightBits(std::uint32_t value, std::uint8_t bits)
{
    // The remainder keeps the count below 32, so 39 rotates as 7.
    return std::rotr(value, bits % 32);
}

std::uint32_t SHA256Transform1(std::uint32_t x)
{
    return RotateRightBits(x, 7) ^ RotateRightBits(x, 18) ^ (x >> 3);
}

std::uint32_t SHA256Transform2(std::uint32_t x)
{
    return RotateRightBits(x, 17) ^ RotateRightBits(x, 19) ^ (x >> 10);
}

std::uint32_t SHA256Transform3(std::uint32_t x)
{
    return RotateRightBits(x, 2) ^ RotateRightBits(x, 13) ^ RotateRightBits(x, 22);
}

std::uint32_t SHA256Transform4(std::uint32_t x)
{
    return RotateRightBits(x, 6) ^ RotateRightBits(x, 11) ^ RotateRightBits(x, 25);
}

std::uint32_t SwapEndian(std::uint32_t value)
{
    // Mirrors the four bytes: 0x11223344 becomes 0x44332211.
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

void SwapEndianBuf(std::uint32_t* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = SwapEndian(words[i]);
    }
}

void ReverseMem(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // i and j meet in the middle, so sizes 0 and 1 change nothing and eight bytes take four swaps.
    for (std::size_t i = 0, j = size; i + 1 < j; ++i) {
        --j;
        std::swap(bytes[i], bytes[j]);
    }
}

void SecureClear(void* buffer, std::ptrdiff_t size)
{
    // A zero or negative size wipes nothing, rather than turning into a huge unsigned count.
    if (size > 0) {
        SecureWipe(buffer, static_cast<std::size_t>(size));
    }
}

void SecureClear512(std::uint8_t (&block)[64])
{
    SecureClear(block, 64);
}

void SHA256InitDigest(TSHA256Digest& digest)
{
    digest = InitialHash;
}

void TransformSHA256Buffer(TSHA256Digest& digest, const std::uint8_t* block)
{
    std::uint32_t w[64];
    // The block is read as big-endian words, whatever the host byte order.
    for (int t = 0; t < 16; ++t) {
        w[t] = ReadBigEndian32(block + 4 * t);
    }
    for (int t = 16; t < 64; ++t) {
        w[t] = SHA256Transform2(w[t - 2]) + w[t - 7] + SHA256Transform1(w[t - 15]) + w[t - 16];
    }
    std::uint32_t a = digest[0], b = digest[1], c = digest[2], d = digest[3];
    std::uint32_t e = digest[4], f = digest[5], g = digest[6], h = digest[7];
    for (int t = 0; t < 64; ++t) {
        // choice takes f's bit where e has 1 and g's bit where e has 0; majority takes the bit
        // held by at least two of a, b and c.
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t1 = h + SHA256Transform4(e) + choice + RoundConstants[t] + w[t];
        const std::uint32_t t2 = SHA256Transform3(a) + majority;
        // Going from h down to b, each variable takes its neighbour's old value before that value
        // is overwritten; only e and a get new sums.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding onto the incoming words, wrapping modulo 2^32, chains the blocks: each compression
    // starts from the digest the previous one left.
    digest[0] += a;
    digest[1] += b;
    digest[2] += c;
    digest[3] += d;
    digest[4] += e;
    digest[5] += f;
    digest[6] += g;
    digest[7] += h;
    // The schedule's first sixteen words are the block itself: the password,
    // when the block is one of its bytes.
    SecureWipe(w, sizeof w);
}

void SHA256Buf(TSHA256Digest& digest, const void* Buf, std::int32_t BufSize)
{
    // A size of zero or below leaves the digest as it is; any other size that is not whole blocks
    // throws before any block is compressed.
    if (BufSize <= 0) {
        return;
    }
    Require(BufSize % 64 == 0, "BufSize must be multiple of 64 bytes");
    const auto* bytes = static_cast<const std::uint8_t*>(Buf);
    for (std::int32_t offset = 0; offset < BufSize; offset += 64) {
        TransformSHA256Buffer(digest, bytes + offset);
    }
}

void StdFinalBuf512(const void* Buf, std::int32_t BufSize, std::int64_t TotalSize, std::uint8_t (&block1)[64],
                    std::uint8_t (&block2)[64], int& blocksUsed, bool swapLength)
{
    Require(BufSize < 64, "Final BufSize must be less than 64 bytes");
    Require(TotalSize >= BufSize, "TotalSize >= BufSize");
    std::memset(block1, 0, 64);
    std::memset(block2, 0, 64);
    if (BufSize > 0) {
        std::memcpy(block1, Buf, static_cast<std::size_t>(BufSize));
    }
    block1[BufSize] = 0x80;

    // The length counts the bits of the whole message, not of the tail: TotalSize 3 gives 24.
    std::uint64_t bitLength = static_cast<std::uint64_t>(TotalSize) * 8;
    std::uint8_t lengthField[8];
    std::memcpy(lengthField, &bitLength, 8);
    // The field is big-endian; a native little-endian value is reversed.
    if (swapLength && std::endian::native == std::endian::little) {
        ReverseMem(lengthField, 8);
    }
    // With a 55-byte tail, 0x80 sits at 55 and the length at 56 to 63, so one block is used. A
    // 56-byte tail leaves no room after 0x80, so the length ends block2 and both blocks are
    // compressed.
    if (BufSize < 56) {
        std::memcpy(block1 + 56, lengthField, 8);
        blocksUsed = 1;
    } else {
        std::memcpy(block2 + 56, lengthField, 8);
        blocksUsed = 2;
    }
}

void SHA256FinalBuf(TSHA256Digest& digest, const void* Buf, std::int32_t BufSize, std::int64_t TotalSize)
{
    std::uint8_t block1[64];
    std::uint8_t block2[64];
    int blocksUsed = 0;
    StdFinalBuf512(Buf, BufSize, TotalSize, block1, block2, blocksUsed, true);
    TransformSHA256Buffer(digest, block1);
    if (blocksUsed == 2) {
        TransformSHA256Buffer(digest, block2);
    }
    // Afterwards the words, read as bytes in memory, give H0's top byte first, which CalcSHA256
    // copies out as is.
    if constexpr (std::endian::native == std::endian::little) {
        SwapEndianBuf(digest.data(), digest.size());
    }
    SecureClear512(block1);
    SecureClear512(block2);
}

TSHA256Bytes CalcSHA256(const void* Buf, std::int32_t BufSize)
{
    TSecret<TSHA256Digest> digest;
    SHA256InitDigest(digest.Value);
    const std::int32_t length = BufSize < 0 ? 0 : BufSize;
    // whole rounds down to a multiple of 64: 130 bytes give 128 in whole blocks and a 2-byte tail.
    const std::int32_t whole = length - length % 64;
    if (whole > 0) {
        SHA256Buf(digest.Value, Buf, whole);
    }
    SHA256FinalBuf(digest.Value, static_cast<const std::uint8_t*>(Buf) + whole, length - whole, BufSize);
    TSHA256Bytes result;
    std::memcpy(result.data(), digest.Value.data(), result.size());
    return result;
}
