/*
 * Replaces each colour-key cell with its byte-wise additive inverse, so adding it to an encoded
 * pixel restores the colours.
 */
#include "ColourKey.h"

namespace {

// Each colour byte c becomes (256 - c) mod 256, without carries between bytes.
std::uint32_t NegateColourKey(std::uint32_t key)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // c = 0x30 gives 0xD0, since 0x30 + 0xD0 wraps to 0; c = 0 stays 0. The top byte of the
        // result is always 0.
        const std::uint32_t channel = (0x100u - ((key >> shift) & 0xFF)) & 0xFF;
        result |= channel << shift;
    }
    return result;
}

}  // namespace

void NegateColourKeys(TMatImageIn& MatColorScrambling, std::int32_t DimBox)
{
    for (std::int32_t i = 0; i < DimBox; ++i) {
        std::uint32_t* row = MatColorScrambling[i];
        for (std::int32_t j = 0; j < DimBox; ++j) {
            row[j] = NegateColourKey(row[j]);
        }
    }
}
