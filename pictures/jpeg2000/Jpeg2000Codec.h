#pragma once
// JPEG 2000 (.jp2) through OpenJPEG, which Qt has no plugin for. Both calls
// raise ImageCodecError with OpenJPEG's reason when they fail.

#include <QIODevice>
#include <QImage>
#include <cstdint>

#include "SaveProgress.h"

// Decodes the JP2 file (or bare J2K code stream) that `device` holds, read
// from its start, into Format_ARGB32. A picture with more than maxPixels
// pixels is refused before decoding; a code stream that ends early, lacks
// data for a tile or is broken is refused.
QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels);

// A picture of one tile is decoded whole when it has at most this many
// samples (over all components), else in bands of rows that bound the
// memory. Whole, OpenJPEG holds every sample at 32 bits beside the picture
// (1.2 GB for 100 megapixels in colour); in bands about 450 MB whatever the
// picture, but it takes half as long again or more (its wavelet runs on one
// thread, and each band reads the tile's packet headers anew). Up to this
// bound (44 megapixels in colour, 33 with alpha) a whole decoding stays
// within about 0.8 GB with the picture and keeps its speed; above it the
// bands keep the peak below 1 GB.
inline constexpr std::int64_t MostJpeg2000SamplesDecodedWhole = std::int64_t{1} << 27;

// DecodeJpeg2000 with another bound for decoding a tile whole: tests and
// fuzzing reach the bands with small pictures.
QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels, std::int64_t mostSamplesDecodedWhole);

// Encodes losslessly as a JP2 file: RGB, plus alpha when a pixel is not
// fully opaque. Writes to `output` (which must allow seeks) with checked
// writes; `progress` follows the tiles written.
void EncodeJpeg2000(const QImage& image, QIODevice& output, const SaveProgress& progress = {});
