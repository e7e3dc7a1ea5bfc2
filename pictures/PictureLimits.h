#pragma once
// How large a picture the program takes: the same bound for a picture that is
// opened or pasted and for one that a decoding run would yield.
//
// A picture of at most 100 megapixels grows when it is encoded: it is padded
// to whole tiles and gains the two header rows. So that every encoded picture
// opens again, a larger picture is taken when it carries a valid header of
// this program whose recorded picture is within 100 megapixels; decoding it
// yields that recorded picture.

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

#include "PictureRefusal.h"

// The largest plain picture: 100 megapixels.
inline constexpr std::int64_t MaxPicturePixels = 100'000'000;
// The largest encoded form of a picture of at most MaxPicturePixels, at any
// tile size that the encoding dialog offers (up to half the shorter side,
// rounded up) and with the two header rows: a 9999 x 10001 picture at tile
// size 4999 is encoded as 14997 x 14999. Each padded side is below the side
// plus the tile size, so the bound is below 2.25 times 100 megapixels plus
// the rows; the tests check this exact value against the engine's sizing.
inline constexpr std::int64_t MaxEncodedPicturePixels = 224'940'003;
// The most memory a codec may need per pixel while decoding: 16 bits for
// each of four channels.
inline constexpr std::int64_t MaxDecodedBytesPerPixel = 8;
// The most decoded data that a picture file may ask for before it is turned
// into 32-bit pixels: the largest encoded picture at 16 bits for each of four
// channels, 1.8 GB.
inline constexpr std::int64_t MaxDecodedPictureBytes = MaxEncodedPicturePixels * MaxDecodedBytesPerPixel;
// The largest file that is read: 2 GiB. The largest picture that opens takes
// 1.8 GB uncompressed; the rest leaves room for metadata and for formats that
// store data worse than raw. Anything larger cannot be a picture that opens,
// and is refused before it is read.
inline constexpr std::int64_t MaxPictureFileBytes = std::int64_t{2} << 30;
static_assert(MaxPictureFileBytes > MaxDecodedPictureBytes);

// True when a picture of this size has more than maxPixels pixels.
bool ExceedsPictureLimit(qint64 width, qint64 height, qint64 maxPixels = MaxPicturePixels);

// The message for a picture that is too large to open (the text of
// RefusalReason::PictureTooLarge): it names the 100-megapixel bound, which is
// the one users meet.
QString PictureTooLargeMessage(qint64 width, qint64 height);

// None when the picture may be shown: at most MaxPicturePixels, or at most
// MaxEncodedPicturePixels with a valid header whose recorded picture is at
// most MaxPicturePixels. Otherwise RefusalReason::PictureTooLarge.
std::optional<Refusal> PictureSizeRefusal(const QImage& picture);

// PictureSizeRefusal for a picture of width x height of which only the two
// bottom rows are known, from its left edge on (at least the 240 columns that
// the header test reads, where the picture has them): a large picture can be
// refused before the rest of it is decoded.
std::optional<Refusal> PictureSizeRefusal(qint64 width, qint64 height, const QImage& bottomRows);

// The message of PictureSizeRefusal, empty when there is none, for the
// callers that still take refusals as text.
QString PictureSizeProblem(const QImage& picture);
QString PictureSizeProblem(qint64 width, qint64 height, const QImage& bottomRows);
