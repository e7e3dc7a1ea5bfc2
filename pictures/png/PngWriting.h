#pragma once
// Writing PNG files on every core: 8-bit RGB for an opaque picture (its alpha
// would hold nothing but 255), 8-bit RGBA otherwise.

#include <QIODevice>
#include <QImage>

#include "SaveProgress.h"

// Writes the whole PNG file to `output` with checked writes. Rows get
// libpng's adaptive filter choice; bands of rows are compressed on all cores
// and written as they are done, joined into the one zlib stream of the file.
// `progress` follows the bands written.
void EncodePng(const QImage& image, QIODevice& output, const SaveProgress& progress = {});
