#pragma once
// The work that decoding a JPEG 2000 code stream asks for, judged from its
// layout before anything is decoded.

#include <QString>

#include <cstdint>

#include "Jpeg2000CodeStream.h"

// Components a picture may have: grey, grey and alpha, colour, colour and alpha.
inline constexpr int MaxJpeg2000Components = 4;
// Bits per sample: what photographs and scans use.
inline constexpr int MaxJpeg2000Precision = 16;
// The smallest code-block, in samples. OpenJPEG decodes each code-block as a
// task of its own, whose cost does not shrink with the block: at 100
// megapixels of one component it decodes 64 x 64 or 32 x 32 blocks in about
// 0.6 s, 16 x 16 in 1.5 s and 8 x 8 in 7 s on its threads. Encoders make
// 64 x 64 (OpenJPEG's, Kakadu's and JasPer's default) or 32 x 32 (the
// digital cinema profiles).
inline constexpr int MinJpeg2000BlockSamples = 32 * 32;
// Tile-components times their resolutions: each costs OpenJPEG a set of
// structures and a pass of its own, about 20 microseconds. A picture at the
// bound in 4 components and 256 x 256 tiles with 6 resolutions has 82,000.
inline constexpr std::int64_t MaxJpeg2000TileResolutions = std::int64_t{1} << 17;

// Empty when decoding the layout stays within the budgets; otherwise the
// reason: more than 4 components (after a JP2 palette), more than 16 bits per
// sample, code-blocks below 32 x 32 (also where precincts cut them), or too
// many tile-component resolutions. The picture's size is its caller's to judge.
QString Jpeg2000LayoutProblem(const Jpeg2000Layout& layout);
