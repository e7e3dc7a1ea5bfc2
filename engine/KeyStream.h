#pragma once
// The tile plan of a run, drawn from an RC4 key stream keyed with the
// SHA-256 digest of the password.

#include <cstdint>
#include <string>
#include <vector>

#include "PixelMatrix.h"

// The number of tiles of a grid of Hg rows and Wg columns. The plan numbers
// tiles with 32-bit integers: a grid of more raises std::length_error.
std::int32_t TileCount(std::int32_t Hg, std::int32_t Wg);

// Fills Vettras and VetRotaz (at least Hg * Wg entries each, sized by the
// caller) and, when FlagColore is on, the DimBox x DimBox colour key with the
// encoding plan. Decoding draws the same plan: the tile pass undoes it
// (PlanUse::Undo) and the colour key is negated (NegateColourKeys), so the
// inverse plan is never built.
void GenVettScrambling(std::vector<std::int32_t>& Vettras, std::vector<std::uint8_t>& VetRotaz,
                       TMatImageIn& MatColorScrambling, std::int32_t DimBox, std::int32_t Hg, std::int32_t Wg,
                       const std::u16string& Pw, bool FlagRotazione, bool FlagColore);

// The plan drawn from RC4 keyed with `key`: tileCount draws of five bytes
// (a swap partner modulo `modulus` and a turn code), then three bytes per
// colour-key cell, after `discard` bytes thrown away.
void GenStreamRC4(const std::uint8_t* key, std::int32_t keyLength, std::vector<std::int32_t>& Vettras,
                  std::vector<std::uint8_t>& VetRotaz, TMatImageIn& MatColorScrambling, std::int32_t DimBox,
                  std::int32_t tileCount, std::int32_t modulus, std::int32_t discard, bool FlagRotazione,
                  bool FlagColore);
