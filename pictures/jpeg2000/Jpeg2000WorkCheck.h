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
// The decoding work that a file may ask for, counted in code-blocks.
// OpenJPEG decodes each code-block as a task of its own whose cost hardly
// shrinks with the block (at 100 megapixels of one component: 64 x 64 or
// 32 x 32 blocks in about 0.6 s on its threads, 16 x 16 in 1.5 s, 8 x 8 in
// 7 s), and keeps structures for every precinct, so each code-block and each
// precinct counts as one; each quality layer adds a packet header's reading
// for every code-block and precinct, a sixteenth of that (a photograph in 64
// layers decodes as fast as in one). A picture at the bound for encoded
// pictures in 4 components of 64 x 64 blocks asks for about 300,000; 100
// megapixels in 3 components of 32 x 32 blocks and 16 layers for 800,000;
// 100 megapixels of one component in 16 x 16 blocks, 1.5 s, for 530,000.
// A file of a few hundred bytes that codes a large picture in 4 x 4 blocks
// asks for millions, and a tiny picture coded in small blocks for hundreds.
inline constexpr std::int64_t MaxJpeg2000DecodingWork = std::int64_t{1} << 20;
// Tile-components times their resolutions: each costs OpenJPEG a set of
// structures and a pass of its own, about 20 microseconds. A picture at the
// bound in 4 components and 256 x 256 tiles with 6 resolutions has 82,000.
inline constexpr std::int64_t MaxJpeg2000TileResolutions = std::int64_t{1} << 17;

// Empty when decoding the layout stays within the budgets; otherwise the
// reason: more than 4 components (after a JP2 palette), more than 16 bits per
// sample, too many tile-component resolutions, precincts of one sample above
// the lowest resolution, or more decoding work than MaxJpeg2000DecodingWork.
// The picture's size is its caller's to judge.
QString Jpeg2000LayoutProblem(const Jpeg2000Layout& layout);
