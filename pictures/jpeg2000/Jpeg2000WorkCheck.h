#pragma once
// The work that decoding a JPEG 2000 code stream asks for, judged from its
// layout before anything is decoded.

#include <optional>

#include "Jpeg2000CodeStream.h"
#include "PictureRefusal.h"

// None when decoding the layout stays within the budgets of PictureLimits.h;
// otherwise the refusal: more than 4 components (after a JP2 palette), more
// than 16 bits per sample, too many tile-component resolutions, precincts of
// one sample above the lowest resolution, or more decoding work than
// MaxJpeg2000DecodingWork. The picture's size is its caller's to judge.
std::optional<Refusal> Jpeg2000LayoutProblem(const Jpeg2000Layout& layout);
