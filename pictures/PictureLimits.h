#pragma once
// How large a picture the program takes: the same bound for a picture that is
// opened and for one that a decoding run would yield.

#include <QString>
#include <QtGlobal>
#include <cstdint>

// The largest picture: 100 megapixels.
inline constexpr std::int64_t MaxPicturePixels = 100'000'000;
// The most memory a codec may need per pixel while decoding: 16 bits for
// each of four channels.
inline constexpr std::int64_t MaxDecodedBytesPerPixel = 8;
// The largest file that is read: 1 GiB. The largest picture that opens takes
// 800 MB uncompressed (100 megapixels at 16 bits for each of four channels);
// the rest leaves room for metadata and for formats that store data worse
// than raw. Anything larger cannot be a picture that opens, and is refused
// before it is read.
inline constexpr std::int64_t MaxPictureFileBytes = std::int64_t{1} << 30;
static_assert(MaxPictureFileBytes > MaxPicturePixels * MaxDecodedBytesPerPixel);

// True when a picture of this size has more than maxPixels pixels.
bool ExceedsPictureLimit(qint64 width, qint64 height, qint64 maxPixels = MaxPicturePixels);

// The reason given for a picture above the limit.
QString PictureTooLargeMessage(qint64 width, qint64 height, qint64 maxPixels = MaxPicturePixels);
