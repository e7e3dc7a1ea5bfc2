#pragma once
// Reading and writing picture files; the format follows the file name's
// extension. Failures raise ImageCodecError with the reason.

#include <QImage>
#include <QString>

#include "ImageCodecError.h"
#include "PictureLimits.h"
#include "SaveProgress.h"

// Prepares the codecs once at start (allocation limit for large pictures).
void InitImageCodecs();

// Reads a picture file; the result is in QImage::Format_ARGB32. Only a
// regular file of at most MaxPictureFileBytes is read, and a picture whose
// data ends early or is damaged is refused.
QImage LoadImageFile(const QString& path);

// Writes the picture in the format that the extension of `path` names. The
// picture is encoded in memory first; the bytes then go to a temporary file
// in the same folder, which replaces an existing file only once all of it is
// on the disk, so a failed save leaves the old file as it was and reports the
// system's reason. PNG, TIFF and JPEG 2000 files are encoded on every core;
// the calling thread waits and reports how far the save has come through
// `progress`.
void SaveImageFile(const QImage& image, const QString& path, const SaveProgress& progress = {});
