#pragma once
// The picture formats that the program opens and saves, one row each. The
// open rule, the dialogs' filter, the readers' and the writers' dispatch and
// the paste all read this one table, so that a file the program writes is
// one that it opens again.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

#include "PictureRefusal.h"

// The code that reads and writes a format's files (the dispatch in
// PictureFileReading.cpp and PictureFileWriting.cpp).
enum class PictureCodec : std::uint8_t { Jpeg, Jpeg2000, Png, Tiff, Bmp };

struct PictureFormat {
    // How a file name names the format: lower-case, the dot included.
    QStringView extension;
    PictureCodec codec;
    // How a clipboard offers a picture in the format.
    QStringView mimeType;
    // A save changes the pixels, so an encoded picture saved in the format
    // no longer decodes.
    bool lossy;
};

// Every row, in the order of the dialogs' filter: ".jpg", ".jp2", ".jpeg",
// ".png", ".tif", ".bmp". Nothing else is a picture file: not ".tiff", not
// ".gif", not a name without an extension.
std::span<const PictureFormat> PictureFormats();

// The row of an extension exactly as given (callers lower-case it first), or
// nullptr.
const PictureFormat* FindPictureFormat(QStringView extension);

// The row that the extension of `path`, lower-cased, names, or nullptr.
const PictureFormat* PictureFormatOf(const QString& path);

// The filter of the open and save dialogs:
// "All Images (*.jpg *.jp2 *.jpeg *.png *.tif *.bmp)".
QString PictureDialogFilter();

// Why `path` names no picture format, for a refused read or write: it has no
// extension (NoExtension), or its extension, as it is shown, is not one of
// the table (NotAPictureExtension).
Refusal NoPictureFormatRefusal(const QString& path);
