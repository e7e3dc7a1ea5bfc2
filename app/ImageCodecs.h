#pragma once
// Reading and writing picture files; the format follows the file name's
// extension. Failures raise ImageCodecError with the reason.

#include <QImage>
#include <QString>
#include <cstdint>

#include "ImageCodecError.h"

// The largest picture that is loaded: 100 megapixels.
inline constexpr std::int64_t MaxPicturePixels = 100'000'000;

// Prepares the codecs once at start (allocation limit for large pictures).
void InitImageCodecs();

// True when every pixel of the picture has alpha 255.
bool IsOpaque(const QImage& image);

// Reads a picture file; the result is in QImage::Format_ARGB32.
QImage LoadImageFile(const QString& path);

// Writes the picture with quality 100 in the format that the extension of
// `path` names. The new picture goes to a temporary file in the same folder
// that replaces an existing file only once it is complete, so a failed save
// leaves the old file as it was.
void SaveImageFile(const QImage& image, const QString& path);
