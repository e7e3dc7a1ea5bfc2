#pragma once
// Writing TIFF files on every core, compressed without loss: 8-bit RGB for an
// opaque picture (its alpha would hold nothing but 255), otherwise RGBA with
// unassociated alpha at 16 bits a channel, which Qt's reader takes as it is.

#include <QIODevice>
#include <QImage>

#include "SaveProgress.h"

// Writes the whole TIFF file to `output` (which must allow seeks) with
// checked writes: strips of rows with the horizontal predictor and deflate,
// compressed on all cores and written by libtiff as they are done.
// `progress` follows the strips written.
void EncodeTiff(const QImage& image, QIODevice& output, const SaveProgress& progress = {});
