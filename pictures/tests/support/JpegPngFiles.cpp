/*
 * Writes JPEG files through libjpeg into memory and PNG files through libpng into a QByteArray,
 * and builds the raw pieces used to alter such files. MakeJpeg turns a JpegShape into libjpeg
 * settings with the help of InputFor and fills the rows from JpegRow. LayoutOf walks a JPEG's
 * segments and steps over each scan's entropy-coded data, and JpegMarkers, LastScanDataStart,
 * WithBytesBeforeMarker and WithLastScanData all work from its positions. On the PNG side, MakePng
 * fills every row from PngSample; PngChunks, PngChunk and PngOf split and rejoin files; Deflated
 * and StoredStreamParts make zlib data; CameraExif writes a small little-endian TIFF.
 */
#include "JpegPngFiles.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// Little-endian, as the "II" TIFF header of CameraExif requires. PNG lengths and checksums use
// AppendBigEndian32 instead.
void Append16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void Append32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void AppendBigEndian32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

// One 12-byte IFD entry of one value.
void AppendEntry(QByteArray& tiff, quint16 tag, quint16 type, quint32 value)
{
    Append16(tiff, tag);
    Append16(tiff, type);
    Append32(tiff, 1);
    // A SHORT (type 3) fills only the first two of the four value bytes, and the rest is zero
    // padding. Any other type is written as a full 32-bit value.
    if (type == 3) {
        Append16(tiff, static_cast<quint16>(value));
        Append16(tiff, 0);
    } else {
        Append32(tiff, value);
    }
}

// inputSpace is what JpegRow produces and libjpeg reads. storedSpace is what libjpeg writes to the
// file, converting when the two differ.
struct JpegInput {
    J_COLOR_SPACE inputSpace = JCS_RGB;
    J_COLOR_SPACE storedSpace = JCS_YCbCr;
    int components = 3;
};

JpegInput InputFor(const JpegShape& shape)
{
    // A channel count overrides the colour choice. YCbCr falls through to the defaults: RGB rows
    // stored as YCbCr, with 3 components.
    if (shape.channels > 0)
        return {JCS_UNKNOWN, JCS_UNKNOWN, shape.channels};
    switch (shape.colour) {
    case JpegShape::Grey:
        return {JCS_GRAYSCALE, JCS_GRAYSCALE, 1};
    case JpegShape::Rgb:
        return {JCS_RGB, JCS_RGB, 3};
    case JpegShape::Cmyk:
        return {JCS_CMYK, JCS_CMYK, 4};
    case JpegShape::Ycck:
        return {JCS_CMYK, JCS_YCCK, 4};
    case JpegShape::YCbCr:
        break;
    }
    return {};
}

// The samples of one row: grey, RGB, or CMYK (stored inverted, as Adobe
// writes it) from the picture's colours; other channel counts from the
// colours in turn.
std::vector<JSAMPLE> JpegRow(const QImage& picture, int y, int components, J_COLOR_SPACE space)
{
    std::vector<JSAMPLE> row;
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb pixel = picture.pixel(x, y);
        const int rgb[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
        if (space == JCS_GRAYSCALE) {
            row.push_back(static_cast<JSAMPLE>(qGray(pixel)));
        } else if (space == JCS_CMYK) {
            // Pixel (100, 50, 0) gives k = 100 and the samples 255, 127, 0, 100. Black gives k =
            // 0, and every sample is 0 without dividing.
            const int k = std::max({rgb[0], rgb[1], rgb[2]});
            for (int c : rgb)
                row.push_back(static_cast<JSAMPLE>(k == 0 ? 0 : c * 255 / k));
            row.push_back(static_cast<JSAMPLE>(k));
        } else {
            // Channels past the third cycle through red, green and blue, XORed with 0x55 for each
            // further round: with 5 channels, channel 3 is red ^ 0x55 and channel 4 is green ^
            // 0x55.
            for (int c = 0; c < components; ++c)
                row.push_back(static_cast<JSAMPLE>(rgb[c % 3] ^ (c / 3 * 0x55)));
        }
    }
    return row;
}

}  // namespace

QByteArray MakeJpeg(const QImage& picture, const JpegShape& shape)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets size when compression finishes. The bytes are
    // copied out and the buffer freed below.
    jpeg_mem_dest(&info, &buffer, &size);
    const JpegInput input = InputFor(shape);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    // libjpeg needs the input space and component count before jpeg_set_defaults, which bases its
    // choices on them.
    info.input_components = input.components;
    info.in_color_space = input.inputSpace;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, input.storedSpace);
    jpeg_set_quality(&info, shape.quality, TRUE);
    // This comes after jpeg_set_colorspace, which resets every component's sampling factors. The
    // other components keep factor 1, so the luma factors set the subsampling.
    if (input.components > 1) {
        info.comp_info[0].h_samp_factor = shape.lumaWidthFactor;
        info.comp_info[0].v_samp_factor = shape.lumaHeightFactor;
    }
    info.optimize_coding = shape.optimiseCoding ? TRUE : FALSE;
    info.arith_code = shape.arithmeticCoding ? TRUE : FALSE;
    info.restart_in_rows = shape.restartRows;
    std::vector<jpeg_scan_info> script;
    for (const JpegShape::Scan& scan : shape.scans) {
        jpeg_scan_info entry{};
        entry.comps_in_scan = 1;
        entry.component_index[0] = scan.channel;
        entry.Ss = scan.first;
        entry.Se = scan.last;
        entry.Ah = scan.high;
        entry.Al = scan.low;
        script.push_back(entry);
    }
    // The script vector stays alive until the function ends, because libjpeg keeps using the
    // scan_info pointer through jpeg_finish_compress.
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (shape.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    // Markers must be written after jpeg_start_compress and before the first scanline. The
    // explicit length keeps both NUL bytes of the Exif prefix.
    if (!shape.exif.isEmpty()) {
        const QByteArray app1 = QByteArray("Exif\0\0", 6) + shape.exif;
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()),
                          static_cast<unsigned>(app1.size()));
    }
    if (!shape.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(shape.iccProfile.constData()),
                               static_cast<unsigned>(shape.iccProfile.size()));
    for (int y = 0; y < picture.height(); ++y) {
        std::vector<JSAMPLE> row = JpegRow(picture, y, input.components, input.inputSpace);
        JSAMPROW rows[1] = {row.data()};
        // One row per call, top to bottom, as libjpeg expects.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray CameraExif(const QByteArray& thumbnail, int orientation)
{
    // Little-endian TIFF: IFD0 (orientation) at 8, IFD1 (the thumbnail's
    // place and length) at 26, the thumbnail at 56.
    QByteArray tiff("II*\0", 4);
    // IFD0 at 8 holds a count, one 12-byte entry and a next-IFD offset: 2 + 12 + 4 = 18 bytes, so
    // IFD1 starts at 26. IFD1 holds two entries: 2 + 24 + 4 = 30 bytes, so the thumbnail starts at
    // 56. All offsets count from the start of the TIFF header.
    Append32(tiff, 8);
    Append16(tiff, 1);
    AppendEntry(tiff, 0x0112, 3, static_cast<quint32>(orientation));
    Append32(tiff, 26);
    Append16(tiff, 2);
    AppendEntry(tiff, 0x0201, 4, 56);
    AppendEntry(tiff, 0x0202, 4, static_cast<quint32>(thumbnail.size()));
    // A next-IFD offset of zero ends the chain after IFD1.
    Append32(tiff, 0);
    return tiff + thumbnail;
}

std::vector<JpegShape::Scan> LongGreyScanScript(int count)
{
    // The first scan always sends the DC coefficients at full precision.
    std::vector<JpegShape::Scan> scans{{0, 0, 0, 0, 0}};
    if (count <= 64) {
        // With a count of 3 the script is DC, then coefficient 1, then coefficients 2 to 63 in one
        // last scan.
        for (int k = 1; k < count; ++k)
            scans.push_back({0, k, k == count - 1 ? 63 : k, 0, 0});
        return scans;
    }
    constexpr int TopBit = 10;
    // Each AC coefficient first gets a scan at bit 10 (Ah 0, Al 10) and then refinements down to
    // bit 0, before the next coefficient starts. The loop stops once count scans exist, so the
    // script never exceeds 1 + 63 * 11 = 694 scans.
    for (int k = 1; k < 64; ++k)
        for (int low = TopBit; low >= 0 && static_cast<int>(scans.size()) < count; --low)
            scans.push_back({0, k, k, low == TopBit ? 0 : low + 1, low});
    return scans;
}

namespace {

// The markers of a JPEG file in order, each with where it starts, and where
// the entropy-coded data of each scan starts and ends. Bytes between
// segments are passed over, as decoders pass over them.
struct JpegLayout {
    QList<qsizetype> markers;  // where each marker starts
    // Where each scan's entropy-coded data starts, right after its SOS segment, and where it ends,
    // at the 0xFF of the next marker that is not a restart.
    QList<qsizetype> scanData;
    QList<qsizetype> scanDataEnds;
};

JpegLayout LayoutOf(const QByteArray& jpeg)
{
    const auto byte = [&jpeg](qsizetype at) { return static_cast<quint8>(jpeg.at(at)); };
    JpegLayout layout;
    // The walk starts at 2, after SOI.
    for (qsizetype at = 2; at + 2 <= jpeg.size();) {
        if (byte(at) != 0xFF || byte(at + 1) == 0xFF || byte(at + 1) == 0x00) {
            // In a run of 0xFF fill bytes, stepping one byte at a time makes the last 0xFF (the
            // one directly before the marker code) the recorded position.
            ++at;  // a stray byte, a stuffed zero, or a fill byte before a marker
            continue;
        }
        layout.markers << at;
        const quint8 marker = byte(at + 1);
        // The walk stops at EOI, or when the two length bytes do not fit.
        if (marker == 0xD9 || at + 4 > jpeg.size())
            break;
        const qsizetype length = byte(at + 2) << 8 | byte(at + 3);
        // The length counts its own two bytes, so a DQT with length 67 moves the walk 69 bytes,
        // from its 0xFF to the next marker.
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        layout.scanData << at;
        // Entropy-coded data: a 0xFF byte is followed by 0x00 or a restart marker.
        while (at + 1 < jpeg.size() &&
               !(byte(at) == 0xFF && byte(at + 1) != 0x00 && (byte(at + 1) < 0xD0 || byte(at + 1) > 0xD7)))
            ++at;
        layout.scanDataEnds << at;
    }
    return layout;
}

}  // namespace

qsizetype LastScanDataStart(const QByteArray& jpeg)
{
    const JpegLayout layout = LayoutOf(jpeg);
    // -1 when the file has no SOS.
    return layout.scanData.isEmpty() ? -1 : layout.scanData.back();
}

QList<qsizetype> JpegMarkers(const QByteArray& jpeg, quint8 marker)
{
    QList<qsizetype> found;
    for (qsizetype at : LayoutOf(jpeg).markers)
        if (static_cast<quint8>(jpeg.at(at + 1)) == marker)
            found << at;
    return found;
}

QByteArray WithBytesBeforeMarker(QByteArray jpeg, quint8 marker, const QByteArray& bytes, int occurrence)
{
    // The file must contain at least occurrence + 1 of these markers, because at() has no
    // fallback.
    return jpeg.insert(JpegMarkers(jpeg, marker).at(occurrence), bytes);
}

QByteArray JpegSegment(quint8 marker, const QByteArray& data)
{
    QByteArray segment("\xFF", 1);
    segment.append(static_cast<char>(marker));
    char length[2];
    // The length covers itself and the data: 3 data bytes give a length of 5. Only data up to
    // 65533 bytes fits the 16-bit field.
    qToBigEndian(static_cast<quint16>(data.size() + 2), length);
    return segment + QByteArray(length, 2) + data;
}

QByteArray WithLastScanData(const QByteArray& jpeg, const QByteArray& data)
{
    const JpegLayout layout = LayoutOf(jpeg);
    // Needs at least one scan. Everything between the last scan's data start and its end is
    // replaced, and any marker that followed is kept.
    return jpeg.left(layout.scanData.back()) + data + jpeg.mid(layout.scanDataEnds.back());
}

QByteArray WithJpegSides(QByteArray jpeg, int width, int height)
{
    // The walk uses only segment lengths, and the first SOF0, SOF1 or SOF2 found gets the new
    // sides. A frame header is FF Cn, its length, the precision byte, then height at +5 and width
    // at +7. If no such frame is found, the file comes back unchanged.
    for (qsizetype at = 2; at + 9 <= jpeg.size();) {
        const auto marker = static_cast<quint8>(jpeg.at(at + 1));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            qToBigEndian(static_cast<quint16>(height), jpeg.data() + at + 5);
            qToBigEndian(static_cast<quint16>(width), jpeg.data() + at + 7);
            return jpeg;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return jpeg;
}

namespace {

void WriteToBytes(png_structp png, png_bytep data, size_t length)
{
    // The I/O pointer is the QByteArray that MakePng passed to png_set_write_fn.
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Output goes straight into memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

int ChannelsOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    // RGB with alpha, and any other value.
    default:
        return 4;
    }
}

void AddMetadata(png_structp png, png_infop info)
{
    png_set_gAMA(png, info, 1 / 2.2);
    // These are the sRGB white point and primaries, matching the sRGB ICC profile below.
    png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
    const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    png_set_iCCP(png, info, "sRGB built in", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(profile.constData()), static_cast<png_uint_32>(profile.size()));
    // Static, mutable char arrays, because png_text's key and text fields are non-const char
    // pointers.
    static char keys[3][16] = {"Title", "Comment", "Description"};
    static char texts[3][64] = {"A test picture", "Written for the tests, compressed", "International text"};
    png_text entries[3]{};
    const int compressions[3] = {PNG_TEXT_COMPRESSION_NONE, PNG_TEXT_COMPRESSION_zTXt, PNG_ITXT_COMPRESSION_NONE};
    for (int i = 0; i < 3; ++i) {
        entries[i].compression = compressions[i];
        entries[i].key = keys[i];
        entries[i].text = texts[i];
    }
    png_set_text(png, info, entries, 3);
    // 3780 pixels per metre is about 96 per inch (3780 / 39.37).
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_time time{2024, 5, 17, 12, 30, 0};
    png_set_tIME(png, info, &time);
}

}  // namespace

quint32 PngSample(int x, int y, int channel, int bitDepth)
{
    if (bitDepth == 16)
        return (static_cast<quint32>(y * 256 + x) * (2 * channel + 1) + channel * 7919u) & 0xFFFF;
    // The result is masked to the bit depth: at 4 bits, (2, 1) in channel 0 gives 14 + 13 + 2 =
    // 29, which becomes 13.
    return static_cast<quint32>(x * 7 + y * 13 + channel * 50 + x * y) & ((1u << bitDepth) - 1);
}

QByteArray MakePng(int width, int height, const PngShape& shape)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, WriteToBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), shape.bitDepth,
                 shape.colourType, shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette holds 2, 4, 16 or 256 entries for depths 1, 2, 4 and 8.
    const int levels = 1 << std::min(shape.bitDepth, 8);
    if (shape.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        std::vector<png_byte> alpha;
        for (int i = 0; i < levels; ++i) {
            palette.push_back(
                {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 101)});
            alpha.push_back(static_cast<png_byte>(i * 53));
        }
        png_set_PLTE(png, info, palette.data(), levels);
        if (shape.transparency)  // fewer alpha values than colours: the rest are opaque
            png_set_tRNS(png, info, alpha.data(), levels > 2 ? levels - 2 : 1, nullptr);
    } else if (shape.transparency) {
        png_color_16 colour{};
        // The transparent colour is the sample at (1, 1), so at least that pixel comes out
        // transparent.
        colour.gray = static_cast<png_uint_16>(PngSample(1, 1, 0, shape.bitDepth));
        colour.red = colour.gray;
        colour.green = static_cast<png_uint_16>(PngSample(1, 1, 1, shape.bitDepth));
        colour.blue = static_cast<png_uint_16>(PngSample(1, 1, 2, shape.bitDepth));
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (shape.metadata)
        AddMetadata(png, info);
    png_write_info(png, info);
    // libpng requires png_write_info before these. With packing set, each sub-byte sample is given
    // in its own byte and libpng packs them.
    if (shape.bitDepth < 8)
        png_set_packing(png);
    // The count is 7 for Adam7 and 1 otherwise. Each pass gets the full rows, and libpng picks out
    // the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    const int channels = ChannelsOf(shape.colourType);
    const int sampleBytes = shape.bitDepth == 16 ? 2 : 1;
    std::vector<png_byte> row(static_cast<size_t>(width * channels * sampleBytes));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            size_t at = 0;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const quint32 value = PngSample(x, y, c, shape.bitDepth);
                    if (sampleBytes == 2)
                        row[at++] = static_cast<png_byte>(value >> 8);
                    row[at++] = static_cast<png_byte>(value);
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    AppendBigEndian32(chunk, static_cast<quint32>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    // The CRC covers the type and data but not the length.
    AppendBigEndian32(chunk, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                        static_cast<uInt>(body.size()))));
    return chunk;
}

QList<QByteArray> PngChunks(const QByteArray& png)
{
    QList<QByteArray> chunks;
    // The loop starts after the 8-byte signature, and each chunk takes 12 + length bytes. It stops
    // when fewer than 12 bytes remain. A length that runs past the end gives a shorter, cut chunk.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
        chunks << png.mid(at, 12 + length);
        at += 12 + length;
    }
    return chunks;
}

QByteArray PngOf(const QList<QByteArray>& chunks)
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunks.join();
}

QByteArray Deflated(const QByteArray& bytes)
{
    // compressBound is the largest possible output. The buffer is then cut to the size compress2
    // reports, and the result includes zlib's header and checksum.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QList<QByteArray> StoredStreamParts(const QList<QByteArray>& pieces)
{
    QList<QByteArray> parts;
    uLong checksum = adler32(0, nullptr, 0);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray& piece = pieces[i];
        const bool last = i + 1 == pieces.size();
        // The header bytes 0x78 0x01 form 0x7801 = 30721 = 31 * 991, which is a multiple of 31 as
        // zlib's header check requires.
        QByteArray part = i == 0 ? QByteArray("\x78\x01", 2) : QByteArray();  // deflate, 32 KiB window
        const auto length = static_cast<quint16>(piece.size());
        const auto complement = static_cast<quint16>(~length);
        // The header byte is BFINAL in bit 0 and type 00 for stored. A stored block then skips to
        // the byte boundary, so this whole byte is the block header.
        part += static_cast<char>(last ? 1 : 0);  // the last block or not, stored
        part += static_cast<char>(length & 0xFF);
        // LEN and then its complement NLEN, both little-endian: 300 bytes give 2C 01 and D3 FE.
        part += static_cast<char>(length >> 8);
        part += static_cast<char>(complement & 0xFF);
        part += static_cast<char>(complement >> 8);
        part += piece;
        checksum =
            adler32(checksum, reinterpret_cast<const Bytef*>(piece.constData()), static_cast<uInt>(piece.size()));
        if (last)
            AppendBigEndian32(part, static_cast<quint32>(checksum));
        parts << part;
    }
    return parts;
}
