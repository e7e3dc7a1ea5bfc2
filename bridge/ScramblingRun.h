#pragma once
// The part of an Encoding or Decoding run that touches no window: the
// picture the engine works on and the picture the engine's run yields. The
// main window and the run-path benchmark go through these same functions
// around the engine's RunScrambling.

#include <QImage>
#include <QSize>

#include <cstdint>

#include "ImageScrambling.h"
#include "OutputSize.h"
#include "QImagePicture.h"

// The picture a run works on: the shown picture itself, shared, since the
// engine only reads it. Only an encoding to a reduced output size (one with
// a SizeLimit) that the picture does not fit gets a picture of its own,
// shrunk with the tile size.
QImagePicture WorkingPicture(const QImage& shown, char16_t operation, TOutputSize outputSize, std::int32_t tileSize);

// The size of the picture that decoding `work` yields, as its header
// records it; an empty size when the header is not one that decodes.
QSize DecodedSize(const Picture& work);

// The top left Hn x Wn of a run's output as a picture laid over the
// matrix's own block: nothing is copied. The matrix is left empty, and the
// picture frees the block when its last copy goes. An empty size gives an
// empty picture.
QImage ResultPicture(TScramblingResult& run);
