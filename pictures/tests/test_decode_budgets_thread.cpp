// Pictures from strangers: a small file that asks for more work or memory
// than a picture that opens needs is refused from its header, with the
// reason, before anything is decoded; files as real encoders make them still
// open, with every pixel.

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "CraftedJpeg2000.h"
#include "EncodedJpeg2000.h"
#include "PictureFiles.h"
#include "MadeTiff.h"
#include "PictureDataChecks.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "TestFiles.h"
#include "TestPicture.h"

namespace {

CraftedJpeg2000 Crafted(std::uint32_t width, std::uint32_t height, int components = 1)
{
    CraftedJpeg2000 crafted;
    crafted.width = width;
    crafted.height = height;
    crafted.components = components;
    return crafted;
}

CraftedJpeg2000 WithBlocks(CraftedJpeg2000 crafted, int widthExp, int heightExp)
{
    crafted.blockWidthExp = widthExp;
    crafted.blockHeightExp = heightExp;
    return crafted;
}

CraftedJpeg2000 WithTiles(CraftedJpeg2000 crafted, std::uint32_t side, int levels)
{
    crafted.tileWidth = crafted.tileHeight = side;
    crafted.levels = levels;
    return crafted;
}

CraftedJpeg2000 WithPrecision(CraftedJpeg2000 crafted, int precision)
{
    crafted.precision = precision;
    return crafted;
}

CraftedJpeg2000 WithPrecincts(CraftedJpeg2000 crafted, int exponent)
{
    crafted.precinctExp = exponent;
    return crafted;
}

CraftedJpeg2000 WithLayers(CraftedJpeg2000 crafted, int layers)
{
    crafted.layers = layers;
    return crafted;
}

// A TIFF file of one directory whose entries are given as they are: tag,
// type (3 short, 4 long), count and value. Arrays it names need not be there.
QByteArray HandMadeTiff(QList<std::array<quint32, 4>> entries)
{
    // Entries are sorted before writing because TIFF requires a directory's tags in ascending
    // order; std::array compares element by element, so the tag decides and callers may list
    // entries in any order.
    std::sort(entries.begin(), entries.end());
    // The entry count is appended right after these 8 header bytes, so the directory starts at
    // byte 8.
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    char raw[4];
    qToLittleEndian(quint16(entries.size()), raw);
    bytes.append(raw, 2);
    for (const auto& [tag, type, count, value] : entries) {
        qToLittleEndian(quint16(tag), raw);
        bytes.append(raw, 2);
        qToLittleEndian(quint16(type), raw);
        bytes.append(raw, 2);
        qToLittleEndian(count, raw);
        bytes.append(raw, 4);
        // A short (type 3) sits in the first two bytes of the 4-byte value field; masking to 16
        // bits leaves the other two bytes zero in little-endian order.
        qToLittleEndian(type == 3 ? value & 0xFFFF : value, raw);
        bytes.append(raw, 4);
    }
    // Four zero bytes end the directory with no next directory; the 16 more zero bytes are
    // padding, and everything the entries point to, such as strip offsets at 200, lies past the
    // end of this short buffer.
    return bytes + QByteArray(4 + 16, '\0');
}

// A grey picture of one strip per row: width x rows.
QByteArray TiffOfRows(quint32 width, quint32 rows)
{
    // Both strip arrays have one entry per row and point past the end of the file, so a buffer of
    // about 130 bytes claims as many strips as rows; with rows = 2^20 + 1 the refusal reports
    // 1048577.
    return HandMadeTiff({{256, 4, 1, width},
                         {257, 4, 1, rows},
                         {258, 3, 1, 8},
                         {259, 3, 1, 1},
                         {262, 3, 1, 1},
                         {273, 4, rows, 4096},
                         {277, 3, 1, 1},
                         {278, 4, 1, 1},
                         {279, 4, rows, 8192}});
}

// A JPEG-compressed colour TIFF whose first strip has damaged bytes in the
// middle of its coded data.
QByteArray DamagedJpegTiff()
{
    // An encoded 64 x 64 picture in one strip, so the first strip is the only strip.
    MadeTiff tiff;
    tiff.width = 64;
    tiff.height = 64;
    tiff.rowsPerStrip = 64;
    tiff.compression = COMPRESSION_JPEG;
    QByteArray bytes = tiff.Bytes();
    // The coded data follow the last marker segment (SOS) of the strip.
    const qsizetype scan = bytes.indexOf("\xFF\xDA");
    // Every third byte from 40 to 118 bytes past the marker is inverted: 27 bytes, well inside the
    // coded data of a 64 x 64 strip.
    for (qsizetype at = scan + 40; at < scan + 120; at += 3)
        bytes[at] = char(0xFF ^ bytes[at]);
    return bytes;
}

}  // namespace

// Each bound is tested from both sides: the refusal tests feed files just past a bound and expect
// that exact reason and number, atTheBound feeds files exactly at it to the work checks alone, and
// realFileOpens checks that encoder-made files of varied layouts still decode to the source
// picture.
class TestDecodeBudgets : public QObject {
    Q_OBJECT
private slots:
    void craftedJpeg2000IsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        // Every JPEG 2000 refusal here is tagged with its codec; number defaults to 0 for reasons
        // that carry no count, such as one-sample precincts.
        const auto jpeg2000 = [](RefusalReason why, qint64 number = 0) {
            return Refusal(why, number).By(RefusalCodec::Jpeg2000);
        };
        const auto components = [&](int count) { return jpeg2000(RefusalReason::TooManyComponents, count); };
        const auto work = [&](qint64 blocks) { return jpeg2000(RefusalReason::CodeBlockWork, blocks); };
        // clang-format off
        QTest::newRow("jp2, 10000 x 10000 in 64 components") << "c64.jp2"
            << Crafted(10000, 10000, 64).CodeStream() << components(64);
        // Tiling does not lift the component bound: 256 components are refused even though each
        // tile is small.
        QTest::newRow("jp2, 256 components in tiles") << "c256.jp2"
            << WithTiles(Crafted(2000, 2000, 256), 500, 5).CodeStream() << components(256);
        QTest::newRow("jp2, 16 components at 100 megapixels") << "c16.jp2"
            << Crafted(10000, 10000, 16).CodeStream() << components(16);
        // 5 components fail while atTheBound accepts 4, so the component bound is 4.
        QTest::newRow("jp2, 5 components") << "c5.jp2" << Crafted(64, 48, 5).CodeStream() << components(5);
        QTest::newRow("jp2, a palette of 5 channels") << "p5.jp2"
            << Jp2File(Crafted(64, 48).CodeStream(), 64, 48, 1, 5) << components(5);
        // 17 bits fail and 16 bits pass in atTheBound, so the precision bound is 16 bits.
        QTest::newRow("jp2, 17 bits") << "b17.jp2" << WithPrecision(Crafted(64, 48), 17).CodeStream()
            << jpeg2000(RefusalReason::ComponentBitsBeyondBound, 17);
        QTest::newRow("jp2, a palette of 24 bits") << "p24.jp2"
            << Jp2File(Crafted(64, 48).CodeStream(), 64, 48, 1, 3, 24)
            << jpeg2000(RefusalReason::ComponentBitsBeyondBound, 24);
        // A file of 90 bytes.
        QTest::newRow("jp2, 4 x 4 code-blocks at 100 megapixels") << "b4.jp2"
            << WithBlocks(Crafted(10000, 10000), 2, 2).CodeStream() << work(6642626);
        // 3970 x 3970 in 4 x 4 blocks fails while 3968 x 3968 passes, so the code-block bound lies
        // between 1049794 blocks and the count for 3968.
        QTest::newRow("jp2, 4 x 4 code-blocks just above the bound") << "b4.jp2"
            << WithBlocks(Crafted(3970, 3970), 2, 2).CodeStream() << work(1049794);
        // The main header keeps default blocks and only the tile-part sets 4 x 4, so the work
        // check must read tile-part headers as well.
        CraftedJpeg2000 tileCoding = WithTiles(Crafted(10000, 10000), 5000, 5);
        tileCoding.tileBlockExp = 2;
        QTest::newRow("jp2, a tile-part that codes its tile in 4 x 4 blocks") << "t4.jp2"
            << tileCoding.CodeStream() << work(1683068);
        // Layers multiply the work: 65535 layers on a 1000 x 1000 picture are refused, while 64
        // layers on 100 megapixels pass in atTheBound.
        QTest::newRow("jp2, 65535 layers") << "layers.jp2"
            << WithLayers(Crafted(1000, 1000), 65535).CodeStream() << work(1085688);
        QTest::newRow("jp2, precincts of one sample") << "p0.jp2" << WithPrecincts(Crafted(64, 48), 0).CodeStream()
            << jpeg2000(RefusalReason::OneSamplePrecincts);
        // 171 x 256 tiles of 3 resolutions: 131,328 parts.
        QTest::newRow("jp2, too many tile resolutions") << "tiles.jp2"
            << WithTiles(Crafted(684, 1024), 4, 2).CodeStream()
            << jpeg2000(RefusalReason::TooManyTileResolutions, 131328);
        // 14998 x 14999 = 224,955,002 pixels fails while 14997 x 14999 = 224,940,003 passes, so
        // MaxEncodedPicturePixels lies in that range; both numbers are reported.
        QTest::newRow("jp2, above the bound") << "huge.jp2" << Crafted(14998, 14999).CodeStream()
            << Refusal(RefusalReason::PictureTooLarge, 14998, 14999);
        // clang-format on
    }
    void craftedJpeg2000IsRefused() { CheckRowFileRefusedFor(); }

    void craftedTiffIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        // Unused numbers default to 0, so a refusal with one count compares equal to one built
        // with just that count.
        const auto tiff = [](RefusalReason why, qint64 first = 0, qint64 second = 0, qint64 third = 0) {
            return Refusal(why, first, second, third).By(RefusalCodec::Tiff);
        };
        // clang-format off
        QTest::newRow("tif, 5 samples") << "s5.tif"
            << HandMadeTiff({{256, 4, 1, 16}, {257, 4, 1, 16}, {258, 3, 1, 8}, {262, 3, 1, 2}, {273, 4, 1, 200},
                             {277, 3, 1, 5}, {278, 4, 1, 16}, {279, 4, 1, 1280}, {338, 3, 1, 2}})
            << tiff(RefusalReason::TooManySamples, 5);
        QTest::newRow("tif, 32 bits") << "b32.tif"
            << HandMadeTiff({{256, 4, 1, 16}, {257, 4, 1, 16}, {258, 3, 1, 32}, {262, 3, 1, 1}, {273, 4, 1, 200},
                             {277, 3, 1, 1}, {278, 4, 1, 16}, {279, 4, 1, 1024}})
            << tiff(RefusalReason::SampleBitsBeyondBound, 32);
        QTest::newRow("tif, floating-point samples") << "float.tif"
            << HandMadeTiff({{256, 4, 1, 16}, {257, 4, 1, 16}, {258, 3, 1, 16}, {262, 3, 1, 1}, {273, 4, 1, 200},
                             {277, 3, 1, 1}, {278, 4, 1, 16}, {279, 4, 1, 512}, {339, 3, 1, 3}})
            << tiff(RefusalReason::FloatingPointSamples);
        QTest::newRow("tif, 2^20 + 1 strips") << "rows.tif" << TiffOfRows(1, (1 << 20) + 1)
            << tiff(RefusalReason::TooManyStripsOrTiles, 1048577);
        // Tags 322 to 325 describe one 65536 x 65536 tile for a 16 x 16 picture; the refusal
        // reports 4294967296 samples in the tile, 1 tile and 256 picture pixels.
        QTest::newRow("tif, a tile far larger than its picture") << "tile.tif"
            << HandMadeTiff({{256, 4, 1, 16}, {257, 4, 1, 16}, {258, 3, 1, 8}, {262, 3, 1, 1}, {277, 3, 1, 1},
                             {322, 4, 1, 65536}, {323, 4, 1, 65536}, {324, 4, 1, 200}, {325, 4, 1, 1}})
            << tiff(RefusalReason::StripsBeyondPicture, 4294967296, 1, 256);
        // A picture one pixel wide in 128 tiles of 65536 x 16: 1 MiB each,
        // within the budget of one tile, 128 MiB for 2 KiB of picture.
        QTest::newRow("tif, many tiles far larger than their picture") << "tiles.tif"
            << HandMadeTiff({{256, 4, 1, 1}, {257, 4, 1, 2048}, {258, 3, 1, 8}, {262, 3, 1, 1}, {277, 3, 1, 1},
                             {322, 4, 1, 65536}, {323, 4, 1, 16}, {324, 4, 128, 200}, {325, 4, 128, 200}})
            << tiff(RefusalReason::StripsBeyondPicture, 1048576, 128, 2048);
        // 15000 x 15000 is refused for size alone; the strip's byte count matches the picture so
        // nothing else is wrong with it.
        QTest::newRow("tif, above the bound") << "huge.tif"
            << HandMadeTiff({{256, 4, 1, 15000}, {257, 4, 1, 15000}, {258, 3, 1, 8}, {262, 3, 1, 1},
                             {273, 4, 1, 200}, {277, 3, 1, 1}, {278, 4, 1, 15000}, {279, 4, 1, 225000000}})
            << Refusal(RefusalReason::PictureTooLarge, 15000, 15000);
        // This file passes every header bound, so it is refused only once the damaged coded data
        // reach the decoder, with the decoder's message as the reason.
        QTest::newRow("tif, damaged JPEG data") << "jpeg.tif" << DamagedJpegTiff()
            << Refusal(RefusalReason::Undecodable, "Corrupt JPEG data…").By(RefusalCodec::Tiff);
        // clang-format on
    }
    // Shares its check with craftedJpeg2000IsRefused; both data functions set the same three
    // columns.
    void craftedTiffIsRefused() { CheckRowFileRefusedFor(); }

    // The other side of each bound: at the bound, a file is not refused for it.
    void atTheBound_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Chooses which work check runs, since these rows have no file name to go by.
        QTest::addColumn<bool>("tiff");
        // clang-format off
        QTest::newRow("jp2, 4 components") << Crafted(64, 48, 4).CodeStream() << false;
        QTest::newRow("jp2, a palette of 4 channels") << Jp2File(Crafted(64, 48).CodeStream(), 64, 48, 1, 4) << false;
        QTest::newRow("jp2, 16 bits") << WithPrecision(Crafted(64, 48), 16).CodeStream() << false;
        QTest::newRow("jp2, 4 x 4 code-blocks just within the bound")
            << WithBlocks(Crafted(3968, 3968), 2, 2).CodeStream() << false;
        QTest::newRow("jp2, 32 x 16 code-blocks") << WithBlocks(Crafted(640, 480), 5, 4).CodeStream() << false;
        QTest::newRow("jp2, precincts that cut code-blocks to 16 x 16")
            << WithPrecincts(Crafted(640, 480), 5).CodeStream() << false;
        QTest::newRow("jp2, 64 layers at 100 megapixels") << WithLayers(Crafted(10000, 10000), 64).CodeStream()
            << false;
        // 170 x 257 tiles of 3 resolutions: 131,070 parts.
        QTest::newRow("jp2, tile resolutions within the budget")
            << WithTiles(Crafted(680, 1028), 4, 2).CodeStream() << false;
        QTest::newRow("jp2, the bound") << Crafted(14997, 14999).CodeStream() << false;
        QTest::newRow("tif, 2^20 strips") << TiffOfRows(1, 1 << 20) << true;
        // 224940003 is 14997 x 14999 x 1 byte in one strip, the largest pixel count that passes.
        QTest::newRow("tif, the bound")
            << HandMadeTiff({{256, 4, 1, 14997}, {257, 4, 1, 14999}, {258, 3, 1, 8}, {262, 3, 1, 1},
                             {273, 4, 1, 200}, {277, 3, 1, 1}, {278, 4, 1, 14999}, {279, 4, 1, 224940003}})
            << true;
        // clang-format on
    }
    void atTheBound()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, tiff);
        QBuffer file(&content);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The work checks run alone here, with the same pixel bound used for real files, so a pass
        // means none of their bounds tripped, whatever decoding would do.
        const std::optional<Refusal> problem =
            tiff ? TiffWorkProblem(file, MaxEncodedPicturePixels) : Jpeg2000WorkProblem(file, MaxEncodedPicturePixels);
        // The refusal text is built only when there is one, so a failure shows which bound
        // tripped.
        QVERIFY2(!problem, problem ? qPrintable(RefusalText(*problem)) : "");
        // A check must leave the device at its start, or a decoder reading after it would miss the
        // header.
        QCOMPARE(file.pos(), qint64(0));
    }

    // Files as real encoders make them open, with every pixel.
    void realFileOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QImage>("picture");
        const QImage colour = TestPicture(300, 200);
        const QImage translucent = SmoothPicture(300, 200, true);
        // Converted back to ARGB32 so it has the same format as the other pictures while holding
        // only grey values.
        const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        // Positional choices are given in the order of Jpeg2000Choices' fields; the later rows
        // name fields to set only the ones they need.
        auto jp2 = [](const QImage& picture, Jpeg2000Choices choices) { return EncodedJpeg2000(picture, choices); };
        // clang-format off
        QTest::newRow("jp2, one tile, 6 resolutions") << "one.jp2" << jp2(colour, {}) << colour;
        QTest::newRow("jp2, tiles of 64, 6 resolutions") << "tiles.jp2" << jp2(colour, {3, 8, 64}) << colour;
        QTest::newRow("jp2, tiles in tile-parts by resolution") << "parts.jp2"
            << jp2(colour, {3, 8, 96, true}) << colour;
        QTest::newRow("jp2, 32 x 32 code-blocks and precincts") << "cinema.jp2"
            << jp2(colour, {3, 8, 0, false, 6, 32, 2048}) << colour;
        QTest::newRow("jp2, colour and alpha in tiles") << "alpha.jp2"
            << jp2(translucent, {4, 8, 128}) << translucent;
        QTest::newRow("jp2, grey") << "grey.jp2" << jp2(grey, {1}) << grey;
        QTest::newRow("jp2, 16 bits") << "deep.jp2" << jp2(colour, {3, 16, 0, false, 5}) << colour;
        QTest::newRow("bare code stream, tiles") << "bare.jp2"
            << jp2(colour, {3, 8, 100, false, 6, 64, 0, true}) << colour;
        // Small code-blocks on a small picture, as given or as precincts cut
        // them: opj_compress -b 16,16 and so on, -c [128,128] (the lower
        // resolutions' precincts halved, down to 4 x 4 blocks), -c [256,4]
        // with two resolutions (blocks of 64 x 2 above the lowest).
        QTest::newRow("jp2, 16 x 16 code-blocks") << "b16.jp2" << jp2(colour, {.blockSide = 16}) << colour;
        QTest::newRow("jp2, 16 x 32 code-blocks") << "b16.jp2"
            << jp2(colour, {.blockSide = 16, .blockHeight = 32}) << colour;
        QTest::newRow("jp2, 8 x 16 code-blocks") << "b8.jp2"
            << jp2(colour, {.blockSide = 8, .blockHeight = 16}) << colour;
        QTest::newRow("jp2, precincts of 256 x 4: code-blocks of 64 x 2") << "p4.jp2"
            << jp2(colour, {.resolutions = 2, .precinctSide = 256, .precinctHeight = 4}) << colour;
        QTest::newRow("jp2, one precinct size for six resolutions") << "p128.jp2"
            << jp2(translucent, {.components = 4, .precinctSide = 128}) << translucent;
        // clang-format on
    }
    void realFileOpens()
    {
        QFETCH(QImage, picture);
        QTemporaryDir dir;
        const QString path = WriteRowFile(dir);
        QVERIFY(!path.isEmpty());
        // QCOMPARE on QImage needs every pixel equal, so each encoding must reproduce the source
        // picture exactly.
        QCOMPARE(LoadImageFile(path), picture);
    }
};

QM_PICTURES_TEST_MAIN(TestDecodeBudgets)
#include "test_decode_budgets_thread.moc"
