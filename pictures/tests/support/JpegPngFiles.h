#pragma once
// JPEG and PNG files made for the tests through libjpeg-turbo and libpng,
// shaped as cameras, phones and editors write them, and the pieces to craft
// damaged or costly ones.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <vector>

// How a JPEG file is written.
struct JpegShape {
    enum Colour { Grey, YCbCr, Rgb, Cmyk, Ycck };
    Colour colour = YCbCr;
    // Sampling of the first channel against the others: 2x2 is 4:2:0, 2x1
    // 4:2:2, 1x1 4:4:4.
    int lumaWidthFactor = 2;
    int lumaHeightFactor = 2;
    int quality = 90;
    bool progressive = false;  // libjpeg's own progression
    bool optimiseCoding = false;
    bool arithmeticCoding = false;
    int restartRows = 0;  // a restart marker every that many rows of blocks
    // A scan script of single-channel scans (channel, first and last
    // coefficient, successive approximation high and low bits); replaces
    // the progression above.
    struct Scan {
        int channel, first, last, high, low;
    };
    std::vector<Scan> scans;
    QByteArray exif;  // APP1 content after "Exif\0\0"
    QByteArray iccProfile;
    int channels = 0;  // a number of channels of unknown colour instead of the above
};

// The JPEG file that libjpeg writes of `picture` (taken as opaque) in `shape`.
QByteArray MakeJpeg(const QImage& picture, const JpegShape& shape);

// EXIF data as a camera writes it: the orientation and a JPEG thumbnail with
// its own markers and end marker.
QByteArray CameraExif(const QByteArray& thumbnail, int orientation);

// A scan script of `count` scans for a grey picture: the DC coefficients,
// then single coefficients in order. Up to 64 scans, the last one carries
// all the coefficients left, so that the picture is complete; more refine
// the coefficients bit by bit once each has been sent at every step (a valid
// progression, however long).
std::vector<JpegShape::Scan> LongGreyScanScript(int count);

// Where the entropy-coded data of the last scan starts in a JPEG file.
qsizetype LastScanDataStart(const QByteArray& jpeg);

// Where each marker `marker` (0xDB for DQT, 0xDA for SOS, 0xD9 for EOI, ...)
// of a JPEG file starts, in order; the walk goes by the segments' lengths and
// over the entropy-coded data of each scan.
QList<qsizetype> JpegMarkers(const QByteArray& jpeg, quint8 marker);

// A JPEG file with `bytes` put in ahead of the `occurrence`th (from 0)
// marker `marker`.
QByteArray WithBytesBeforeMarker(QByteArray jpeg, quint8 marker, const QByteArray& bytes, int occurrence = 0);

// One segment of a JPEG file: its marker, its length and `data`.
QByteArray JpegSegment(quint8 marker, const QByteArray& data);

// A JPEG file whose last scan holds `data` as its entropy-coded data.
QByteArray WithLastScanData(const QByteArray& jpeg, const QByteArray& data);

// A JPEG file whose frame header claims other sides.
QByteArray WithJpegSides(QByteArray jpeg, int width, int height);

// How a PNG file is written.
struct PngShape {
    int colourType = 2;  // libpng's PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;  // tRNS: alpha for palette entries, or one transparent colour
    bool metadata = false;      // gAMA, cHRM, iCCP, tEXt, zTXt, iTXt, pHYs and a time
};

// The PNG file that libpng writes in `shape`, with the samples of PngSample.
QByteArray MakePng(int width, int height, const PngShape& shape);

// The sample of `channel` at (x, y) in the files of MakePng: it varies in
// every channel across the picture, and at 16 bits each channel of a
// 256 x 256 picture takes every value once.
quint32 PngSample(int x, int y, int channel, int bitDepth);

// One chunk: length, type, data and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data);

// The chunks of a PNG file after its signature, each whole.
QList<QByteArray> PngChunks(const QByteArray& png);

// A PNG file of these chunks.
QByteArray PngOf(const QList<QByteArray>& chunks);

// A deflate stream (zlib) of `bytes`.
QByteArray Deflated(const QByteArray& bytes);

// A zlib stream of `pieces` (each of at most 65535 bytes) uncompressed, in
// one stored block each, cut after each block: the first part starts with
// the stream's header, the last ends with its checksum.
QList<QByteArray> StoredStreamParts(const QList<QByteArray>& pieces);
