// Damaged picture files: a file whose data ends before its picture does, or
// whose data is broken, is refused with the reason, never shown with a black,
// grey or noisy remainder; whole files of the same kinds still load.

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "PictureFiles.h"
#include "CraftedJpeg2000.h"
#include "EncodedJpeg2000.h"
#include "Jpeg2000Codec.h"
#include "JpegPngFiles.h"
#include "MadeTiff.h"
#include "PictureDataChecks.h"
#include "TestFiles.h"

namespace {

const Refusal CutShortRefusal(RefusalReason::CutShort);
const Refusal DamagedRunsRefusal(RefusalReason::CompressedDataDamaged);
const Refusal Jpeg2000Refusal = Refusal(RefusalReason::Undecodable, "…").By(RefusalCodec::Jpeg2000);
const Refusal Jpeg2000CutShort = CutShortRefusal.By(RefusalCodec::Jpeg2000);
const Refusal Jpeg2000NoDataForPart = Refusal(RefusalReason::NoDataForPart).By(RefusalCodec::Jpeg2000);

// libtiff's or a decoder's words, as far as they are given.
Refusal TiffUndecodable(const QString& words)
{
    return Refusal(RefusalReason::Undecodable, words).By(RefusalCodec::Tiff);
}

// Distinct colours, so that a wrong row would show.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 9) & 0xFF, (y * 13) & 0xFF, ((x ^ y) * 5) & 0xFF));
    return image;
}

// The file that Qt's own writer makes of the picture.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QByteArray Cut(const QByteArray& bytes, int percent)
{
    return bytes.left(bytes.size() * percent / 100);
}

void Put16(QByteArray& bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void Put32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// A BMP file with a Windows header, a grey palette for up to 8 bits per pixel,
// and `data` as its pixel data.
QByteArray Bmp(qint32 width, qint32 height, int bitsPerPixel, quint32 compression, const QByteArray& data)
{
    const int colours = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    const int offset = 54 + 4 * colours;
    QByteArray bytes(offset, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<quint32>(offset + data.size()));
    Put32(bytes, 10, static_cast<quint32>(offset));
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<quint32>(width));
    Put32(bytes, 22, static_cast<quint32>(height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, static_cast<quint16>(bitsPerPixel));
    Put32(bytes, 30, compression);
    Put32(bytes, 34, static_cast<quint32>(data.size()));
    Put32(bytes, 46, static_cast<quint32>(colours));
    for (int i = 0; i < colours; ++i) {
        const char grey = static_cast<char>(i * 255 / (colours - 1));
        bytes[54 + 4 * i] = bytes[55 + 4 * i] = bytes[56 + 4 * i] = grey;
    }
    return bytes + data;
}

// Run-length data (RLE8 or RLE4) for a picture of the given size: the bottom
// row starts with a move of two pixels to the right, then one run fills it;
// every other row has a run of half its pixels and the rest as they are;
// every row ends with its end mark, the picture with its own.
QByteArray RunLengthData(int width, int height, bool fourBits)
{
    QByteArray data;
    auto add = [&data](std::initializer_list<int> bytes) {
        for (int byte : bytes)
            data.append(static_cast<char>(byte));
    };
    add({0, 2, 2, 0, width - 2, 0x77, 0, 0});
    for (int y = 1; y < height; ++y) {
        const int run = width / 2;
        const int literal = width - run;
        add({run, fourBits ? 0x12 : y, 0, literal});
        const int bytes = fourBits ? (literal + 1) / 2 : literal;
        for (int i = 0; i < bytes + bytes % 2; ++i)
            add({(y + i) & 0xFF});
        add({0, 0});
    }
    add({0, 1});
    return data;
}

QByteArray Rle8Bmp(int width, int height)
{
    return Bmp(width, height, 8, 1, RunLengthData(width, height, false));
}

QByteArray Rle4Bmp(int width, int height)
{
    return Bmp(width, height, 4, 2, RunLengthData(width, height, true));
}

// Bytes that follow no rule.
QByteArray Junk(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 2024;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

// A grey TIFF with its directory ahead of the pixel data, as many writers
// other than Qt's lay it out: cutting its end leaves the directory whole.
QByteArray TiffWithDirectoryFirst(int width, int height)
{
    const int entries = 9;
    const int dataStart = 8 + 2 + entries * 12 + 4;
    QByteArray bytes(dataStart, '\0');
    bytes[0] = bytes[1] = 'I';
    Put16(bytes, 2, 42);
    Put32(bytes, 4, 8);
    Put16(bytes, 8, entries);
    // Tag, type (3 short, 4 long), value; the photometric tag 262 says black is zero.
    const quint32 fields[entries][3] = {{256, 4, quint32(width)},
                                        {257, 4, quint32(height)},
                                        {258, 3, 8},
                                        {259, 3, 1},
                                        {262, 3, 1},
                                        {273, 4, quint32(dataStart)},
                                        {277, 3, 1},
                                        {278, 4, quint32(height)},
                                        {279, 4, quint32(width * height)}};
    for (int i = 0; i < entries; ++i) {
        const int at = 10 + 12 * i;
        Put16(bytes, at, static_cast<quint16>(fields[i][0]));
        Put16(bytes, at + 2, static_cast<quint16>(fields[i][1]));
        Put32(bytes, at + 4, 1);
        if (fields[i][1] == 3)
            Put16(bytes, at + 8, static_cast<quint16>(fields[i][2]));
        else
            Put32(bytes, at + 8, fields[i][2]);
    }
    for (int i = 0; i < width * height; ++i)
        bytes.append(static_cast<char>(i * 7));
    return bytes;
}

// A JP2 file whose header and code stream claim other sides; with
// `tilesToo` the one tile claims them as well.
QByteArray WithJpeg2000Sides(QByteArray jp2, quint32 width, quint32 height, bool tilesToo)
{
    const qsizetype header = jp2.indexOf("ihdr");
    qToBigEndian(height, jp2.data() + header + 4);
    qToBigEndian(width, jp2.data() + header + 8);
    const qsizetype siz = jp2.indexOf("\xFF\x51");
    qToBigEndian(width, jp2.data() + siz + 6);
    qToBigEndian(height, jp2.data() + siz + 10);
    if (tilesToo) {
        qToBigEndian(width, jp2.data() + siz + 22);
        qToBigEndian(height, jp2.data() + siz + 26);
    }
    return jp2;
}

// A grey JP2 file cut into square tiles of 3 resolutions, as other writers
// make them; with `partsByResolution` each tile comes in one tile-part per
// resolution.
QByteArray TiledJpeg2000(int width, int height, int tileSide, bool partsByResolution)
{
    Jpeg2000Choices choices;
    choices.components = 1;
    choices.tileSide = tileSide;
    choices.partsByResolution = partsByResolution;
    choices.resolutions = 3;
    return EncodedJpeg2000(Picture(width, height), choices);
}

// A code stream without the tile-part that starts at the `index`th SOT mark.
QByteArray WithoutTilePart(const QByteArray& codeStream, int index)
{
    qsizetype at = -1;
    for (int i = 0; i <= index; ++i)
        at = codeStream.indexOf("\xFF\x90\x00\x0A", at + 1);
    const auto length = qFromBigEndian<quint32>(codeStream.constData() + at + 6);
    return codeStream.left(at) + codeStream.mid(at + length);
}

// The code stream without its end mark (EOC), after the tile-part that
// starts at the `tiles`th SOT mark (all of them when 0); with
// `partCountsOpen` every tile-part leaves the count of its tile's parts
// open (TNsot 0).
QByteArray UnendedCodeStream(QByteArray codeStream, int tiles, bool partCountsOpen)
{
    qsizetype at = codeStream.indexOf("\xFF\x90\x00\x0A");
    for (int i = 0; at >= 0 && codeStream.mid(at, 2) == "\xFF\x90" && (tiles == 0 || i < tiles); ++i) {
        if (partCountsOpen)
            codeStream[at + 11] = 0;
        at += qFromBigEndian<quint32>(codeStream.constData() + at + 6);
    }
    return codeStream.left(at);
}

// The bare code stream inside a JP2 file.
QByteArray CodeStreamOf(const QByteArray& jp2)
{
    return jp2.mid(jp2.indexOf("\xFF\x4F\xFF\x51"));
}

// A TIFF file made through libtiff, with value `index` of the entry for
// `tag` set to `value` afterwards.
QByteArray MadeTiffWith(const MadeTiff& tiff, std::uint16_t tag, std::uint32_t index, std::uint32_t value)
{
    QByteArray bytes = tiff.Bytes();
    return SetTiffEntryValue(bytes, tag, index, value) ? bytes : QByteArray();
}

// A grey TIFF of 40 x 30 pixels.
MadeTiff GreyTiff(std::uint16_t bits, std::uint16_t photometric, std::uint16_t compression)
{
    MadeTiff tiff;
    tiff.samples = 1;
    tiff.bits = bits;
    tiff.photometric = photometric;
    tiff.compression = compression;
    return tiff;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    return WriteFileBytes(path, content) ? path : QString();
}

}  // namespace

class TestDamagedPictures : public QObject {
    Q_OBJECT
private slots:
    void damagedBmpIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");

        const QByteArray bmp = Encoded(Picture(64, 48), "bmp");
        for (int percent : {25, 50, 75, 90})
            QTest::addRow("bmp cut at %d %%", percent) << "cut.bmp" << Cut(bmp, percent) << CutShortRefusal;
        QTest::newRow("bmp without its last byte") << "cut.bmp" << bmp.left(bmp.size() - 1) << CutShortRefusal;
        const QByteArray indexed = Encoded(Picture(64, 48).convertToFormat(QImage::Format_Indexed8), "bmp");
        QTest::newRow("indexed bmp cut at 60 %") << "cut.bmp" << Cut(indexed, 60) << CutShortRefusal;
        const QByteArray tinyClaim = Bmp(10000, 10000, 4, 0, {});
        QTest::newRow("118-byte bmp claiming 10000 x 10000") << "claim.bmp" << tinyClaim << CutShortRefusal;
        const QByteArray rle8 = Rle8Bmp(40, 30);
        QTest::newRow("rle8 bmp cut at 50 %") << "cut.bmp" << Cut(rle8, 50) << CutShortRefusal;
        QTest::newRow("rle8 bmp without its end mark") << "open.bmp" << rle8.left(rle8.size() - 2) << CutShortRefusal;
        QTest::newRow("rle8 bmp of junk") << "junk.bmp" << Bmp(40, 30, 8, 1, Junk(600)) << DamagedRunsRefusal;
        QTest::newRow("rle8 bmp whose runs leave the picture")
            << "wide.bmp" << Bmp(40, 30, 8, 1, QByteArray("\x29\x05\x00\x01", 4)) << DamagedRunsRefusal;
        const QByteArray rle4 = Rle4Bmp(40, 30);
        QTest::newRow("rle4 bmp cut at 70 %") << "cut.bmp" << Cut(rle4, 70) << CutShortRefusal;
        QTest::newRow("rle4 bmp of junk") << "junk.bmp" << Bmp(40, 30, 4, 2, Junk(600)) << DamagedRunsRefusal;
    }
    void damagedBmpIsRefused() { CheckRowFileRefusedFor(); }

    // Damage that only one check of the data stands against: each of these
    // fails when its check is taken away.
    void guardedBmpDamageIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        // Rows of 63 pixels at 24 bits are padded from 189 to 192 bytes: the
        // padding of 100 rows is more than one row.
        const QByteArray padded = Encoded(Picture(63, 100), "bmp");
        QTest::newRow("bmp of padded rows without its last row")
            << "cut.bmp" << padded.left(padded.size() - 192) << CutShortRefusal;
        // A negative height: the rows, from the top, are as many as it says.
        QByteArray topDown = Encoded(Picture(64, 48), "bmp");
        Put32(topDown, 22, static_cast<quint32>(-48));
        QTest::newRow("bmp with rows from the top cut at 60 %") << "cut.bmp" << Cut(topDown, 60) << CutShortRefusal;
        QByteArray beyond;
        for (int y = 0; y < 30; ++y)
            beyond.append(QByteArray("\x28\x07\x00\x00", 4));  // a row: 40 pixels of one value, its end
        beyond.append(QByteArray("\x05\x07\x00\x01", 4));      // a run past the last row, the end of the picture
        QTest::newRow("rle8 bmp whose runs go past its last row")
            << "beyond.bmp" << Bmp(40, 30, 8, 1, beyond) << DamagedRunsRefusal;
    }
    void guardedBmpDamageIsRefused() { CheckRowFileRefusedFor(); }

    void damagedJpeg2000IsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        const QByteArray jp2 = SavedJpeg2000(Picture(64, 48));
        QTest::newRow("jp2 claiming 10000 x 10000")
            << "claim.jp2" << WithJpeg2000Sides(jp2, 10000, 10000, false) << Jpeg2000NoDataForPart;
        QTest::newRow("jp2 claiming 10000 x 10000 in its one tile")
            << "claim.jp2" << WithJpeg2000Sides(jp2, 10000, 10000, true) << Jpeg2000Refusal;
        for (int percent : {50, 90, 99})
            QTest::addRow("jp2 cut at %d %%", percent) << "cut.jp2" << Cut(jp2, percent) << Jpeg2000CutShort;
        QTest::newRow("jp2 without its end mark") << "cut.jp2" << jp2.left(jp2.size() - 2) << Jpeg2000CutShort;
        QTest::newRow("bare code stream cut at 80 %") << "cut.jp2" << Cut(CodeStreamOf(jp2), 80) << Jpeg2000CutShort;
        // A code stream may stop without its end mark only after its last
        // tile, in a tile-part that leaves the count of its tile's parts open.
        QTest::newRow("bare code stream without its end mark, its tile-parts counted")
            << "cut.jp2" << UnendedCodeStream(CodeStreamOf(jp2), 0, false) << Jpeg2000CutShort;
        QTest::newRow("code stream of six tiles stopping after the fourth, its tile-parts not counted")
            << "cut.jp2" << UnendedCodeStream(CodeStreamOf(TiledJpeg2000(70, 40, 25, false)), 4, true)
            << Jpeg2000CutShort;
        QTest::newRow("code stream without its second tile")
            << "gap.jp2" << WithoutTilePart(CodeStreamOf(TiledJpeg2000(64, 48, 32, false)), 1) << Jpeg2000NoDataForPart;
        // A tile-part that names the tile after the last: only the check
        // of the data stands against it.
        CraftedJpeg2000 tiles;
        tiles.width = 96;
        tiles.height = 64;
        tiles.tileWidth = tiles.tileHeight = 32;
        tiles.firstTileIndex = 6;
        QTest::newRow("jp2 whose tile-part names the tile after the last")
            << "index.jp2" << tiles.CodeStream()
            << Refusal(RefusalReason::TilePartBeyondGrid, 6, 6).By(RefusalCodec::Jpeg2000);
    }
    void damagedJpeg2000IsRefused() { CheckRowFileRefusedFor(); }

    void damagedFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        const QByteArray png = Encoded(Picture(64, 48), "png");
        for (int percent : {50, 90})
            QTest::addRow("png cut at %d %%", percent) << "cut.png" << Cut(png, percent) << CutShortRefusal;
        QTest::newRow("png without its last 20 bytes") << "cut.png" << png.left(png.size() - 20) << CutShortRefusal;
        // Qt's writer puts the directory last: a cut file has none.
        const QByteArray tif = Encoded(Picture(64, 48), "tif");
        for (int percent : {50, 90})
            QTest::addRow("tif cut at %d %%", percent)
                << "cut.tif" << Cut(tif, percent)
                << Refusal(RefusalReason::NotReadableFile, "…").By(RefusalCodec::Tiff);
        const QByteArray tifDirectoryFirst = TiffWithDirectoryFirst(64, 48);
        for (int percent : {60, 99})
            QTest::addRow("tif with its directory first, cut at %d %%", percent)
                << "cut.tif" << Cut(tifDirectoryFirst, percent) << CutShortRefusal.By(RefusalCodec::Tiff);
        // The fax decoder stops where its data ends and leaves the rows
        // after it as they were, with a warning.
        MadeTiff fax = GreyTiff(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
        fax.rowsPerStrip = 30;
        QTest::newRow("tif of fax data cut short")
            << "fax.tif" << MadeTiffWith(fax, TIFFTAG_STRIPBYTECOUNTS, 0, 40) << TiffUndecodable("Premature EOF…");
        QByteArray oldStyleJpeg = OldStyleJpegTiff(MakeJpeg(Picture(64, 48), JpegShape()), 64, 48);
        const qsizetype scan = oldStyleJpeg.indexOf("\xFF\xDA");
        for (qsizetype at = scan + 40; at < scan + 160; at += 3)
            oldStyleJpeg[at] = char(0xFF ^ oldStyleJpeg[at]);
        QTest::newRow("old-style JPEG tif with damaged data")
            << "old.tif" << oldStyleJpeg << TiffUndecodable("Corrupt JPEG data…");
    }
    void damagedFileIsRefused() { CheckRowFileRefusedFor(); }

    // Camera JPEGs carry an EXIF thumbnail with its own end marker, ahead of
    // the picture: cut anywhere in the picture, with or without an end
    // marker put back, the file is refused all the same.
    void cutCameraJpegIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        JpegShape shape;
        shape.lumaHeightFactor = 1;
        shape.restartRows = 2;
        shape.exif = CameraExif(MakeJpeg(Picture(40, 30), JpegShape()), 1);
        const QByteArray camera = MakeJpeg(Picture(160, 120), shape);
        const qsizetype data = LastScanDataStart(camera);
        const Refusal damaged(RefusalReason::JpegDataDamaged, "Corrupt JPEG data…");
        for (int percent : {1, 50, 99}) {
            const QByteArray cut = camera.left(data + (camera.size() - data) * percent / 100);
            QTest::addRow("camera jpeg cut at %d %% of its picture", percent) << "cut.jpg" << cut << CutShortRefusal;
            QTest::addRow("camera jpeg cut at %d %% of its picture, end marker put back", percent)
                << "cut.jpg" << cut + "\xFF\xD9" << damaged;
        }
        QTest::newRow("camera jpeg cut in its thumbnail") << "cut.jpg" << camera.left(data / 2) << CutShortRefusal;
    }
    void cutCameraJpegIsRefused() { CheckRowFileRefusedFor(); }

    // Damage that only one check of the data stands against: each of these
    // fails when its check is taken away.
    void guardedDamageIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        // libtiff reads as many bytes as an uncompressed strip's rows take
        // from where it starts, whatever its byte count says: past a short
        // strip into the next, or, where RowsPerStrip claims more rows than
        // the strips hold, into the other planes' strips, as colour bands.
        const Refusal shortData = Refusal(RefusalReason::PartShortOfData).By(RefusalCodec::Tiff);
        MadeTiff planes;
        planes.planar = PLANARCONFIG_SEPARATE;
        QTest::newRow("tif of separate planes whose RowsPerStrip passes its height")
            << "rows.tif" << MadeTiffWith(planes, TIFFTAG_ROWSPERSTRIP, 0, 1000) << shortData;
        QTest::newRow("tif whose second strip is short")
            << "short.tif"
            << MadeTiffWith(GreyTiff(8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE), TIFFTAG_STRIPBYTECOUNTS, 1, 300)
            << shortData;
        MadeTiff tiled = GreyTiff(12, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE);
        tiled.tileWidth = tiled.tileHeight = 16;
        QTest::newRow("tif whose last tile is short")
            << "tile.tif" << MadeTiffWith(tiled, TIFFTAG_TILEBYTECOUNTS, 3, 380) << shortData;
        QTest::newRow("tif with a strip of no data")
            << "empty.tif"
            << MadeTiffWith(GreyTiff(8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), TIFFTAG_STRIPBYTECOUNTS, 2, 0)
            << Refusal(RefusalReason::NoDataForPart).By(RefusalCodec::Tiff);
    }
    void guardedDamageIsRefused() { CheckRowFileRefusedFor(); }

    // A SIZ segment that lays out more tiles than a tile-part can name.
    void jpeg2000GridBeyondTileNames()
    {
        QByteArray stream = CodeStreamOf(SavedJpeg2000(Picture(640, 480)));
        const qsizetype siz = stream.indexOf("\xFF\x51");
        qToBigEndian(quint32(1), stream.data() + siz + 22);  // tiles of 1 x 1
        qToBigEndian(quint32(1), stream.data() + siz + 26);
        QBuffer file(&stream);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Refusal> problem = Jpeg2000DataProblem(file);
        QVERIFY(problem);
        QCOMPARE(*problem, Refusal(RefusalReason::TilesBeyondNames, 307200));
    }

    // A code stream whose tile-parts leave the count of their tile's parts
    // open, and that stops after its last tile without its end mark (EOC),
    // as some writers make them, holds all the picture.
    void jpeg2000WithoutEndMarkOpens()
    {
        const QByteArray stream = CodeStreamOf(TiledJpeg2000(70, 40, 25, false));
        QTemporaryDir dir;
        const QImage whole = LoadImageFile(WriteFile(dir, "whole.jp2", stream));
        QCOMPARE(LoadImageFile(WriteFile(dir, "unended.jp2", UnendedCodeStream(stream, 0, true))), whole);
    }

    // The checks refuse nothing whole: every BMP layout, run-length data with
    // moves and a row of pixels as they are, bytes after the data.
    void wholeFileLoads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("size");
        const QImage picture = Picture(64, 48);
        QTest::newRow("bmp, 24 bits") << "whole.bmp" << Encoded(picture, "bmp") << QSize(64, 48);
        QTest::newRow("bmp, 256 colours")
            << "whole.bmp" << Encoded(picture.convertToFormat(QImage::Format_Indexed8), "bmp") << QSize(64, 48);
        QVector<QRgb> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << qRgb(i * 17, i * 17, 255 - i * 17);
        QTest::newRow("bmp, 16 colours") << "whole.bmp"
                                         << Encoded(picture.convertToFormat(QImage::Format_Indexed8, sixteen), "bmp")
                                         << QSize(64, 48);
        QTest::newRow("bmp, 1 bit") << "whole.bmp" << Encoded(picture.convertToFormat(QImage::Format_Mono), "bmp")
                                    << QSize(64, 48);
        QByteArray topDown = Encoded(picture, "bmp");
        Put32(topDown, 22, static_cast<quint32>(-48));
        QTest::newRow("bmp, rows from the top") << "whole.bmp" << topDown << QSize(64, 48);
        QTest::newRow("bmp with bytes after its data")
            << "whole.bmp" << Encoded(picture, "bmp") + QByteArray(100, 'x') << QSize(64, 48);
        QTest::newRow("rle8 bmp") << "whole.bmp" << Rle8Bmp(40, 30) << QSize(40, 30);
        QTest::newRow("rle4 bmp") << "whole.bmp" << Rle4Bmp(40, 30) << QSize(40, 30);
        QTest::newRow("tif with its directory first") << "whole.tif" << TiffWithDirectoryFirst(64, 48) << QSize(64, 48);
        const QByteArray jp2 = SavedJpeg2000(picture);
        QTest::newRow("jp2") << "whole.jp2" << jp2 << QSize(64, 48);
        QTest::newRow("bare code stream") << "whole.jp2" << CodeStreamOf(jp2) << QSize(64, 48);
        QTest::newRow("jp2 of six tiles") << "whole.jp2" << TiledJpeg2000(70, 40, 25, false) << QSize(70, 40);
        QTest::newRow("jp2 of six tiles in tile-parts")
            << "whole.jp2" << TiledJpeg2000(70, 40, 25, true) << QSize(70, 40);
    }
    void wholeFileLoads()
    {
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString path = WriteRowFile(dir);
        QVERIFY(!path.isEmpty());
        QCOMPARE(LoadImageFile(path).size(), size);
    }

    // What the run-length data says arrives: the moved row, a run, and
    // pixels as they are.
    void runLengthPixels()
    {
        QTemporaryDir dir;
        const QImage rle8 = LoadImageFile(WriteFile(dir, "rle8.bmp", Rle8Bmp(40, 30)));
        QCOMPARE(rle8.pixel(39, 29), qRgb(0x77, 0x77, 0x77));  // the bottom row's run
        QCOMPARE(rle8.pixel(0, 28), qRgb(1, 1, 1));            // the next row's run
        QCOMPARE(rle8.pixel(20, 28), qRgb(1, 1, 1));           // its first pixel as it is
        QCOMPARE(rle8.pixel(21, 28), qRgb(2, 2, 2));
        const QImage rle4 = LoadImageFile(WriteFile(dir, "rle4.bmp", Rle4Bmp(40, 30)));
        QCOMPARE(rle4.pixel(0, 28), qRgb(17, 17, 17));  // a run alternates the two values
        QCOMPARE(rle4.pixel(1, 28), qRgb(34, 34, 34));
    }
};

QM_PICTURES_TEST_MAIN(TestDamagedPictures)
#include "test_damaged_pictures.moc"
