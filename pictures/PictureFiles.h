#pragma once
// The front of the picture files library: opening, decoding and saving
// pictures in the formats of the format table (PictureFormats.h); the format
// follows the file name's extension. Failures raise ImageCodecError with the
// reason. Everything else the program uses of this library is the bounds
// (PictureLimits.h), the rules for names and paths (PicturePaths.h,
// FileNameBytes.h) and the progress of a save (SaveProgress.h).

#include <QImage>
#include <QString>

#include "ImageCodecError.h"
#include "PictureFormats.h"
#include "PictureLimits.h"
#include "SaveProgress.h"

// Prepares the codecs once at start (allocation limit for large pictures).
void InitImageCodecs();

// Reads a picture file in the format that its extension names, one of
// PictureFormats(); the result is in QImage::Format_ARGB32. Only a regular
// file of at most MaxPictureFileBytes is read, and a picture whose data ends
// early or is damaged is refused.
QImage LoadImageFile(const QString& path);

// Decodes a picture held in memory (a pasted picture's data) with the reader
// of `format` and its checks: a picture above the bound for encoded pictures
// is refused before it is decoded, damaged data is refused. The result is in
// QImage::Format_ARGB32; whether it may be shown (PictureSizeRefusal) is the
// caller's to judge. Raises ImageCodecError with the reason alone.
QImage DecodePictureData(QIODevice& device, const PictureFormat& format);

// Writes the picture in the format that the extension of `path` names. The
// bytes go to a temporary file in the same folder as they are encoded (BMP
// is encoded in memory first), which replaces an existing file only once all
// of it is on the disk, so a failed save leaves the old file as it was and
// reports the system's reason. PNG, TIFF and JPEG 2000 files are encoded on every core;
// the calling thread waits and reports how far the save has come through
// `progress`. Only the formats of PictureFormats() are written: another
// extension is refused before anything is written.
void SaveImageFile(const QImage& image, const QString& path, const SaveProgress& progress = {});
