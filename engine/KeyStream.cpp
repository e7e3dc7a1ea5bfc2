#include "KeyStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <utility>

#include "SecureWipe.h"
#include "TileArithmetic.h"
#include "cHash.h"

namespace {

// The standard RC4 generator. The state is kept in 32-bit cells, which the
// processor updates faster than bytes; the values are the same. The state
// is wiped when the generator goes: with it, the stream can be drawn again.
class Rc4 {
public:
    Rc4(const std::uint8_t* key, std::int32_t keyLength)
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            s_[n] = n;
        }
        std::uint32_t j = 0;
        for (std::uint32_t n = 0; n < 256; ++n) {
            j = (j + s_[n] + key[n % static_cast<std::uint32_t>(keyLength)]) & 0xFF;
            std::swap(s_[n], s_[j]);
        }
    }
    ~Rc4() { SecureWipe(this, sizeof *this); }
    Rc4(const Rc4&) = delete;
    Rc4& operator=(const Rc4&) = delete;

    std::uint8_t Next()
    {
        i_ = (i_ + 1) & 0xFF;
        const std::uint32_t si = s_[i_];
        j_ = (j_ + si) & 0xFF;
        const std::uint32_t sj = s_[j_];
        s_[i_] = sj;
        s_[j_] = si;
        return static_cast<std::uint8_t>(s_[(si + sj) & 0xFF]);
    }

    // The next four bytes as one value, the first byte least significant.
    std::uint32_t Next32()
    {
        std::uint32_t value = Next();
        value |= std::uint32_t{Next()} << 8;
        value |= std::uint32_t{Next()} << 16;
        value |= std::uint32_t{Next()} << 24;
        return value;
    }

private:
    std::uint32_t s_[256];
    std::uint32_t i_ = 0;
    std::uint32_t j_ = 0;
};

// Draws the swap partners and turn codes of all tiles and applies the
// swaps in order. The key stream is the slower half, and the swaps read
// Vettras at random places: a second thread draws the next batch of
// partners while this one swaps, and the swaps fetch their targets ahead.
// The swaps keep their order, so the result is that of drawing and
// swapping one tile after the other.
void DrawPermutation(Rc4& stream, std::vector<std::int32_t>& Vettras, std::vector<std::uint8_t>& VetRotaz,
                     std::int32_t tileCount, std::int32_t modulus)
{
    constexpr std::int32_t Batch = 1 << 15;
    constexpr std::int32_t FetchAhead = 64;
    const auto batchCount = static_cast<std::int32_t>(CeilDiv(tileCount, Batch));
    const auto batchSize = [&](std::int32_t b) { return std::min(Batch, tileCount - b * Batch); };

    // Two buffers in turn: the drawing thread fills one while this one swaps with the other.
    std::vector<std::uint32_t> partners[2] = {std::vector<std::uint32_t>(Batch), std::vector<std::uint32_t>(Batch)};
    std::binary_semaphore filled[2] = {std::binary_semaphore(0), std::binary_semaphore(0)};
    std::binary_semaphore emptied[2] = {std::binary_semaphore(1), std::binary_semaphore(1)};

    std::jthread drawing([&] {
        for (std::int32_t b = 0; b < batchCount; ++b) {
            std::vector<std::uint32_t>& partner = partners[b % 2];
            emptied[b % 2].acquire();
            const std::int32_t base = b * Batch;
            for (std::int32_t t = 0; t < batchSize(b); ++t) {
                partner[t] = (stream.Next32() & 0x7FFFFFFFu) % static_cast<std::uint32_t>(modulus);
                VetRotaz[base + t] = stream.Next() & 3;
            }
            filled[b % 2].release();
        }
    });
    for (std::int32_t b = 0; b < batchCount; ++b) {
        const std::vector<std::uint32_t>& partner = partners[b % 2];
        filled[b % 2].acquire();
        const std::int32_t base = b * Batch;
        const std::int32_t count = batchSize(b);
        for (std::int32_t t = 0; t < count; ++t) {
            if (t + FetchAhead < count) {
                __builtin_prefetch(&Vettras[partner[t + FetchAhead]], 1);
            }
            std::swap(Vettras[base + t], Vettras[partner[t]]);
        }
        emptied[b % 2].release();
    }
}

// SHA-256 of the password's bytes: one byte per UTF-16 code unit, its low
// eight bits. Fed through in chunks so that a password of any length is
// hashed in full without a second copy of it. The chunk and the hash state
// hold the password and are wiped, however the call ends.
TSecret<TSHA256Bytes> PasswordKey(const std::u16string& Pw)
{
    constexpr std::size_t ChunkSize = 64 * 1024;  // a multiple of the 64-byte block
    TSecret<std::array<std::uint8_t, ChunkSize>> chunk;
    TSecret<TSHA256Digest> digest;
    SHA256InitDigest(digest.Value);
    std::size_t done = 0;
    std::size_t filled = 0;
    for (char16_t unit : Pw) {
        chunk.Value[filled++] = static_cast<std::uint8_t>(unit & 0xFF);
        if (filled == ChunkSize && done + filled < Pw.size()) {
            SHA256Buf(digest.Value, chunk.Value.data(), static_cast<std::int32_t>(filled));
            done += filled;
            filled = 0;
        }
    }
    const std::size_t whole = filled - filled % 64;
    SHA256Buf(digest.Value, chunk.Value.data(), static_cast<std::int32_t>(whole));
    SHA256FinalBuf(digest.Value, chunk.Value.data() + whole, static_cast<std::int32_t>(filled - whole),
                   static_cast<std::int64_t>(Pw.size()));
    TSecret<TSHA256Bytes> key;
    std::memcpy(key.Value.data(), digest.Value.data(), key.Value.size());
    return key;
}

}  // namespace

std::int32_t TileCount(std::int32_t Hg, std::int32_t Wg)
{
    const std::int64_t count = std::int64_t{Hg} * Wg;
    if (count > std::numeric_limits<std::int32_t>::max()) {
        throw std::length_error("the picture has too many tiles for this tile size");
    }
    return static_cast<std::int32_t>(count);
}

void GenStreamRC4(const std::uint8_t* key, std::int32_t keyLength, std::vector<std::int32_t>& Vettras,
                  std::vector<std::uint8_t>& VetRotaz, TMatImageIn& MatColorScrambling, std::int32_t DimBox,
                  std::int32_t tileCount, std::int32_t modulus, std::int32_t discard, bool FlagRotazione,
                  bool FlagColore)
{
    for (std::int32_t k = 0; k < tileCount; ++k) {
        Vettras[k] = k;
    }
    Rc4 stream(key, keyLength);
    for (std::int32_t n = 0; n < discard; ++n) {
        stream.Next();
    }
    DrawPermutation(stream, Vettras, VetRotaz, tileCount, modulus);
    if (FlagColore) {
        for (std::int32_t i = 0; i < DimBox; ++i) {
            std::uint32_t* row = MatColorScrambling[i];
            for (std::int32_t j = 0; j < DimBox; ++j) {
                std::uint32_t cell = stream.Next();
                cell |= std::uint32_t{stream.Next()} << 8;
                cell |= std::uint32_t{stream.Next()} << 16;
                row[j] = cell;
            }
        }
    }
    if (!FlagRotazione) {
        std::fill_n(VetRotaz.begin(), tileCount, std::uint8_t{0});
    }
}

void GenVettScrambling(std::vector<std::int32_t>& Vettras, std::vector<std::uint8_t>& VetRotaz,
                       TMatImageIn& MatColorScrambling, std::int32_t DimBox, std::int32_t Hg, std::int32_t Wg,
                       const std::u16string& Pw, bool FlagRotazione, bool FlagColore)
{
    const TSecret<TSHA256Bytes> key = PasswordKey(Pw);
    const std::int32_t tileCount = TileCount(Hg, Wg);
    GenStreamRC4(key.Value.data(), static_cast<std::int32_t>(key.Value.size()), Vettras, VetRotaz, MatColorScrambling,
                 DimBox, tileCount, tileCount, 256, FlagRotazione, FlagColore);
}
