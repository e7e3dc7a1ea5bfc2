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

// Encodes losslessly as a JP2 file: RGB, plus alpha when a pixel is not
// fully opaque. Writes to `output` (which must allow seeks) with checked
// writes; `progress` follows the tiles written.
void EncodeJpeg2000(const QImage& image, QIODevice& output, const SaveProgress& progress = {});
