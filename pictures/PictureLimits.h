#pragma once
// How large a picture the program takes: the same bound for a picture that is
// opened or pasted and for one that a decoding run would yield. With it, every
// bound on what a picture file may ask of the readers (pixels, bytes,
// components, bits, scans, chunks, strips, tiles, working memory), grouped by
// format: the readers hold files to these, and the refusals name them.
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

// Every picture.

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

// JPEG (libjpeg-turbo).

// The most scans that may carry data of one colour channel. A progressive
// file from a camera or an editor refines each channel in at most 6 scans
// (libjpeg's own progression; 18 scans in all for CMYK) and optimising tools
// use a few more; every scan passes over all the blocks of its channels, so
// a file of thousands of tiny scans would take minutes.
inline constexpr int MaxJpegScansPerComponent = 16;
// The most memory that libjpeg may take for one picture's coefficients: the
// bound for the decoded data of any picture that opens. A progressive or
// multi-scan file keeps every coefficient of every channel until its last
// scan: 2 bytes for each channel of each pixel.
inline constexpr std::int64_t MaxJpegWorkingBytes = MaxDecodedPictureBytes;
// What libjpeg may take besides the coefficients: its tables and a few rows
// of samples, at most 65500 pixels wide.
inline constexpr std::int64_t JpegBufferBytes = 64'000'000;
// The most blocks of an arithmetic-coded scan, decoded after its data ended,
// that may change from the block before them (more: the data was cut short).
// A whole file has some at most where its last few bytes are spread thin
// over cheap blocks; the decoder holds no more than three bytes when it
// meets the end of the data.
inline constexpr std::int64_t MaxChangingBlocksAfterScanData = 64;

// JPEG 2000 (OpenJPEG).

// Tiles of a code stream's grid: a tile-part names its tile in 16 bits, so a
// grid of more tiles cannot be whole (the format's own bound).
inline constexpr std::int64_t MaxJpeg2000Tiles = 65535;
// Components a picture may have (after a JP2 palette): grey, grey and alpha,
// colour, colour and alpha.
inline constexpr int MaxJpeg2000Components = 4;
// Bits per sample: what photographs and scans use.
inline constexpr int MaxJpeg2000Precision = 16;
// With 4 components of 16 bits the pixel bound keeps the decoded data within
// its own bound.
static_assert(MaxJpeg2000Components * MaxJpeg2000Precision / 8 <= MaxDecodedBytesPerPixel);
// The decoding work that a file may ask for, counted in code-blocks.
// OpenJPEG decodes each code-block as a task of its own whose cost hardly
// shrinks with the block (at 100 megapixels of one component: 64 x 64 or
// 32 x 32 blocks in about 0.6 s on its threads, 16 x 16 in 1.5 s, 8 x 8 in
// 7 s), and keeps structures for every precinct, so each code-block and each
// precinct counts as one; each quality layer adds a packet header's reading
// for every code-block and precinct, a sixteenth of that (a photograph in 64
// layers decodes as fast as in one). A picture at the bound for encoded
// pictures in 4 components of 64 x 64 blocks asks for about 300,000; 100
// megapixels in 3 components of 32 x 32 blocks and 16 layers for 800,000;
// 100 megapixels of one component in 16 x 16 blocks, 1.5 s, for 530,000.
// A file of a few hundred bytes that codes a large picture in 4 x 4 blocks
// asks for millions, and a tiny picture coded in small blocks for hundreds.
inline constexpr std::int64_t MaxJpeg2000DecodingWork = std::int64_t{1} << 20;
// Tile-components times their resolutions: each costs OpenJPEG a set of
// structures and a pass of its own, about 20 microseconds. A picture at the
// bound in 4 components and 256 x 256 tiles with 6 resolutions has 82,000.
inline constexpr std::int64_t MaxJpeg2000TileResolutions = std::int64_t{1} << 17;

// PNG (libpng).

// The longest chunk: the format's own bound (a length of 31 bits).
inline constexpr qint64 MaxPngChunkLength = 0x7FFFFFFF;
// A side, at most a million pixels: libpng's own limit, kept.
inline constexpr quint32 MaxPngSide = 1'000'000;
// Ancillary chunks (text, colour profiles, ...), kept or skipped: libpng's
// own limit of 1000, held for every chunk the walk meets.
inline constexpr int MaxPngAncillaryChunks = 1000;
// One ancillary chunk's bytes: libpng's own limit of 8,000,000.
inline constexpr qint64 MaxPngAncillaryChunkBytes = 8'000'000;
// IDAT chunks: one for every row of the picture (some writers flush each
// row), PngIdatChunksPerKiB for every KiB of compressed data, and
// PngSpareIdatChunks more; each chunk costs libpng a read and a CRC of its own.
inline constexpr qint64 PngIdatChunksPerKiB = 1;
inline constexpr qint64 PngSpareIdatChunks = 64;
// The most data that libpng may read, once the picture's last row is done,
// to reach the end of the compressed stream: a writer leaves only the end of
// its stream (a few bytes) and the CRC of its chunk. Compressed data can
// stand for a thousand times its size, so a stream that goes on is neither
// read nor inflated further. What follows the stream's end (more IDAT chunks,
// metadata) is only read, chunk by chunk, and checked against its CRC.
inline constexpr qint64 MaxPngDataAfterRows = 4 * 1024;

// TIFF (libtiff).

// Samples a pixel may have: grey, grey and alpha, colour, colour and alpha
// (or CMYK).
inline constexpr int MaxTiffSamples = 4;
// Bits a sample may have: what photographs and scans use; the reader scales
// every depth up to it to 8 bits.
inline constexpr int MaxTiffBits = 16;
// Strips or tiles, every plane counted: each costs libtiff a read and a
// codec start of its own. A picture of 65535 rows of one strip each, in four
// planes, has 262,140.
inline constexpr std::uint64_t MaxTiffChunks = std::uint64_t{1} << 20;
// Decoded strips or tiles beyond twice the picture: tiles reach past its
// right and bottom edges, a strip past its last row, by this much at most.
inline constexpr std::uint64_t TiffChunkSlackBytes = std::uint64_t{64} << 20;
// libtiff's largest single allocation (a strip's or tile's buffer, the
// arrays of offsets): what the largest picture that opens decodes to.
inline constexpr std::int64_t MaxTiffAllocationBytes = MaxDecodedPictureBytes;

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
