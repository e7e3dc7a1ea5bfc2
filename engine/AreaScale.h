#pragma once
// Smooth downscaling by area averaging: each new pixel is the mean of the
// part of the old picture that it covers, colours weighted by their alpha.

#include <cstdint>
#include <vector>

#include "Picture.h"

// The pixels of the mapped picture scaled to newWidth x newHeight, row by
// row. The new size must not exceed the old one.
std::vector<std::uint32_t> AreaAverageDownscale(const TBitmapData& source, int newWidth, int newHeight);
