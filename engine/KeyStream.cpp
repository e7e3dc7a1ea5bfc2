#include "KeyStream.h"

#include <cstring>
#include <utility>

#include "cHash.h"

namespace {

// The standard RC4 generator.
class Rc4 {
public:
    Rc4(const std::uint8_t* key, std::int32_t keyLength) {
        for (int n = 0; n < 256; ++n) {
            s_[n] = static_cast<std::uint8_t>(n);
        }
        std::uint8_t j = 0;
        for (int n = 0; n < 256; ++n) {
            j = static_cast<std::uint8_t>(j + s_[n] + key[n % keyLength]);
            std::swap(s_[n], s_[j]);
        }
    }

    std::uint8_t Next() {
        i_ = static_cast<std::uint8_t>(i_ + 1);
        j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        return s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])];
    }

private:
    std::uint8_t s_[256];
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

// Each colour byte c becomes (256 - c) mod 256, without carries between bytes.
std::uint32_t NegateColourKey(std::uint32_t key) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t channel = (0x100u - ((key >> shift) & 0xFF)) & 0xFF;
        result |= channel << shift;
    }
    return result;
}

void InvertPlan(std::vector<std::int32_t>& Vettras, std::vector<std::uint8_t>& VetRotaz, std::int32_t tileCount) {
    std::vector<std::int32_t> inverse(static_cast<std::size_t>(tileCount));
    std::vector<std::uint8_t> inverseTurn(static_cast<std::size_t>(tileCount));
    for (std::int32_t k = 0; k < tileCount; ++k) {
        inverse[Vettras[k]] = k;
        inverseTurn[Vettras[k]] = VetRotaz[k];
    }
    for (std::int32_t d = 0; d < tileCount; ++d) {
        Vettras[d] = inverse[d];
        VetRotaz[d] = static_cast<std::uint8_t>((4 - inverseTurn[d]) & 3);
    }
}

// SHA-256 of the password's bytes: one byte per UTF-16 code unit, its low
// eight bits. Fed through in chunks so that a password of any length is
// hashed in full without a second copy of it.
TSHA256Bytes PasswordKey(const std::u16string& Pw) {
    constexpr std::size_t ChunkSize = 64 * 1024;  // a multiple of the 64-byte block
    std::uint8_t chunk[ChunkSize];
    TSHA256Digest digest;
    SHA256InitDigest(digest);
    std::size_t done = 0;
    std::size_t filled = 0;
    for (char16_t unit : Pw) {
        chunk[filled++] = static_cast<std::uint8_t>(unit & 0xFF);
        if (filled == ChunkSize && done + filled < Pw.size()) {
            SHA256Buf(digest, chunk, static_cast<std::int32_t>(filled));
            done += filled;
            filled = 0;
        }
    }
    const std::size_t whole = filled - filled % 64;
    SHA256Buf(digest, chunk, static_cast<std::int32_t>(whole));
    SHA256FinalBuf(digest, chunk + whole, static_cast<std::int32_t>(filled - whole),
                   static_cast<std::int64_t>(Pw.size()));
    SecureClear(chunk, static_cast<std::ptrdiff_t>(ChunkSize));
    TSHA256Bytes key;
    std::memcpy(key.data(), digest.data(), key.size());
    return key;
}

}  // namespace

void GenStreamRC4(const std::uint8_t* key, std::int32_t keyLength, std::vector<std::int32_t>& Vettras,
                  std::vector<std::uint8_t>& VetRotaz, TMatImageIn& MatColorScrambling, std::int32_t DimBox,
                  std::int32_t tileCount, std::int32_t modulus, std::int32_t discard, char16_t Op,
                  bool FlagRotazione, bool FlagColore) {
    for (std::int32_t k = 0; k < tileCount; ++k) {
        Vettras[k] = k;
    }
    Rc4 stream(key, keyLength);
    for (std::int32_t n = 0; n < discard; ++n) {
        stream.Next();
    }
    for (std::int32_t k = 0; k < tileCount; ++k) {
        std::uint32_t r = stream.Next();
        r |= std::uint32_t{stream.Next()} << 8;
        r |= std::uint32_t{stream.Next()} << 16;
        r |= std::uint32_t{stream.Next()} << 24;
        r = (r & 0x7FFFFFFFu) % static_cast<std::uint32_t>(modulus);
        std::swap(Vettras[k], Vettras[r]);
        VetRotaz[k] = stream.Next() & 3;
    }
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
    if (Op == u'D') {
        InvertPlan(Vettras, VetRotaz, tileCount);
        if (FlagColore) {
            for (std::int32_t i = 0; i < DimBox; ++i) {
                std::uint32_t* row = MatColorScrambling[i];
                for (std::int32_t j = 0; j < DimBox; ++j) {
                    row[j] = NegateColourKey(row[j]);
                }
            }
        }
    }
    if (!FlagRotazione) {
        std::fill_n(VetRotaz.begin(), tileCount, std::uint8_t{0});
    }
}

void GenVettScrambling(std::vector<std::int32_t>& Vettras, std::vector<std::uint8_t>& VetRotaz,
                       TMatImageIn& MatColorScrambling, std::int32_t DimBox, std::int32_t Hg, std::int32_t Wg,
                       const std::u16string& Pw, char16_t Op, bool FlagRotazione, bool FlagColore) {
    const TSHA256Bytes key = PasswordKey(Pw);
    const std::int32_t tileCount = Hg * Wg;
    GenStreamRC4(key.data(), static_cast<std::int32_t>(key.size()), Vettras, VetRotaz, MatColorScrambling, DimBox,
                 tileCount, tileCount, 256, Op, FlagRotazione, FlagColore);
}
