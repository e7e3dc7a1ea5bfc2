/*
 * Writes TIFF files through libtiff from the settings of a MadeTiff and builds or patches TIFF
 * bytes by hand. MadeTiff::Bytes sets the fields in WriteFields, then writes strips or tiles whose
 * bytes PackSamples fills from MadeTiffSample. It writes into a temporary file and reads it back
 * after TIFFClose. SetTiffEntryValue rewrites one value of an entry in the first directory of a
 * little-endian file. OldStyleJpegTiff wraps a whole JPEG file in an old-style JPEG TIFF, pointing
 * the strip at the JPEG's last scan.
 */
#include "MadeTiff.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

#include "JpegPngFiles.h"
#include "TestFiles.h"

namespace {

bool IsAlpha(const MadeTiff& tiff, int sample)
{
    // With an extra sample, the alpha is the sample right after the colours: sample 3 for RGB,
    // sample 1 for grey.
    const int colours = tiff.photometric == PHOTOMETRIC_RGB || tiff.photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
    return tiff.extraSample && sample == colours;
}

// Packs the samples of `count` pixels from pixel (x, y) on, most significant
// bit first, into whole bytes; `first` and `step` pick the samples (all of
// them, or one plane's).
void PackSamples(const MadeTiff& tiff, int x, int y, int count, int first, int step, std::vector<std::uint8_t>& out)
{
    // out must start zeroed, because samples below 16 bits are only ORed in. At 4 bits, samples
    // 0xA and 0x3 pack into 0xA3.
    std::uint64_t bit = 0;
    for (int i = 0; i < count; ++i) {
        for (int s = first; s < first + step; ++s) {
            const std::uint32_t value = MadeTiffSample(x + i, y, s, tiff.bits, IsAlpha(tiff, s));
            if (tiff.bits == 16) {
                const auto wide = std::uint16_t(value);
                std::memcpy(out.data() + bit / 8, &wide, 2);  // libtiff takes samples in the machine's order
            } else {
                for (int b = tiff.bits - 1; b >= 0; --b, ++bit)
                    if (value >> b & 1)
                        out[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
                continue;
            }
            bit += 16;
        }
    }
}

bool WriteStrips(TIFF* tif, const MadeTiff& tiff, int planes, int perPlane)
{
    for (int plane = 0; plane < planes; ++plane) {
        for (int y = 0; y < tiff.height; ++y) {
            // A fresh zeroed row each time, with 8 spare bytes past the scanline size. With
            // separate planes each plane writes all its rows, using the plane number as both the
            // sample index and libtiff's sample argument.
            std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize64(tif)) + 8, 0);
            PackSamples(tiff, 0, y, tiff.width, plane, perPlane, row);
            if (TIFFWriteScanline(tif, row.data(), std::uint32_t(y), std::uint16_t(plane)) < 0)
                return false;
        }
    }
    return true;
}

bool WriteTiles(TIFF* tif, const MadeTiff& tiff, int planes, int perPlane)
{
    const std::uint64_t rowBytes = TIFFTileRowSize64(tif);
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t y = 0; y < std::uint32_t(tiff.height); y += tiff.tileHeight) {
            for (std::uint32_t x = 0; x < std::uint32_t(tiff.width); x += tiff.tileWidth) {
                // Edge tiles stay zero beyond the picture. With width 100 and tiles 64 wide, the
                // second tile packs 36 pixels per row, and rows below the picture's height are
                // never filled.
                std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize64(tif)), 0);
                for (std::uint32_t r = 0; r < tiff.tileHeight && y + r < std::uint32_t(tiff.height); ++r) {
                    std::vector<std::uint8_t> row(std::size_t(rowBytes) + 8, 0);
                    const int count = int(std::min<std::uint32_t>(tiff.tileWidth, std::uint32_t(tiff.width) - x));
                    PackSamples(tiff, int(x), int(y + r), count, plane, perPlane, row);
                    std::memcpy(tile.data() + r * rowBytes, row.data(), std::size_t(rowBytes));
                }
                if (TIFFWriteTile(tif, tile.data(), x, y, 0, std::uint16_t(plane)) < 0)
                    return false;
            }
        }
    }
    return true;
}

bool WriteFields(TIFF* tif, const MadeTiff& tiff)
{
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(tiff.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(tiff.height)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, tiff.samples) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, tiff.bits) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, tiff.planar) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, tiff.compression);
    if (tiff.compression == COMPRESSION_JPEG && tiff.photometric == PHOTOMETRIC_RGB) {
        // As JPEG-compressed colour files are: stored as YCbCr, given as RGB.
        ok = ok && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) &&
             TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        ok = ok && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, tiff.photometric);
    }
    if (tiff.predictor != PREDICTOR_NONE)
        ok = ok && TIFFSetField(tif, TIFFTAG_PREDICTOR, tiff.predictor);
    if (tiff.extraSample) {
        const std::uint16_t kind = *tiff.extraSample;
        ok = ok && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (tiff.photometric == PHOTOMETRIC_PALETTE) {
        // One colour map entry per possible index: 2 to the power of the bit depth.
        const int entries = 1 << tiff.bits;
        std::vector<std::uint16_t> red(static_cast<std::size_t>(entries));
        std::vector<std::uint16_t> green = red;
        std::vector<std::uint16_t> blue = red;
        for (int i = 0; i < entries; ++i) {
            const std::array<std::uint16_t, 3> entry = MadeTiffPaletteEntry(i, tiff.paletteOfEightBits);
            red[std::size_t(i)] = entry[0];
            green[std::size_t(i)] = entry[1];
            blue[std::size_t(i)] = entry[2];
        }
        ok = ok && TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (tiff.orientation)
        ok = ok && TIFFSetField(tif, TIFFTAG_ORIENTATION, *tiff.orientation);
    // The tile size when tiles are used, otherwise rows per strip.
    if (tiff.tileWidth)
        return ok && TIFFSetField(tif, TIFFTAG_TILEWIDTH, tiff.tileWidth) &&
               TIFFSetField(tif, TIFFTAG_TILELENGTH, tiff.tileHeight);
    return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tiff.rowsPerStrip);
}

}  // namespace

std::uint32_t MadeTiffSample(int x, int y, int sample, int bits, bool alpha)
{
    const std::uint32_t top = (1u << bits) - 1;
    // (x * 5 + y * 3) % 97 is at most 96, so less than half of top is subtracted. At 8 bits, (1,
    // 0) gives 255 - 5 * 255 / 194 = 255 - 6 = 249.
    if (alpha)  // from half to full, never below the colour samples' range
        return top - std::uint32_t((x * 5 + y * 3) % 97) * top / 194;
    const std::uint32_t spread = std::uint32_t(x * 7919 + y * 104729 + sample * 31337);
    return (spread ^ (spread >> 7)) & top;
}

std::array<std::uint16_t, 3> MadeTiffPaletteEntry(int index, bool ofEightBits)
{
    // With ofEightBits each value is masked to 0..255 inside its 16-bit field. Blue falls by 257
    // per index: index 1 gives 0xFEFE, or 0xFE masked.
    const std::uint32_t top = ofEightBits ? 0xFF : 0xFFFF;
    const auto i = std::uint32_t(index);
    return {std::uint16_t(i * 7919 & top), std::uint16_t(i * 104729 & top), std::uint16_t((0xFFFF - i * 257) & top)};
}

QByteArray MadeTiff::Bytes() const
{
    QTemporaryDir dir;
    const QString path = dir.filePath("made.tif");
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    // Separate planes write one sample per plane. Contiguous data writes all the samples in one
    // plane.
    const int planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const int perPlane = planar == PLANARCONFIG_SEPARATE ? 1 : samples;
    const bool written = WriteFields(tif, *this) && (tileWidth ? WriteTiles(tif, *this, planes, perPlane)
                                                               : WriteStrips(tif, *this, planes, perPlane));
    TIFFClose(tif);
    // TIFFClose has already flushed the file. Any failing step, or a failed TIFFOpen above, gives
    // an empty result.
    return written ? FileBytes(path) : QByteArray();
}

bool SetTiffEntryValue(QByteArray& file, std::uint16_t tag, std::uint32_t index, std::uint32_t value)
{
    auto* bytes = reinterpret_cast<uchar*>(file.data());
    auto within = [&](std::uint64_t at, std::uint64_t size) { return at + size <= std::uint64_t(file.size()); };
    // Only little-endian files are handled, and only their first directory.
    if (!within(0, 8) || !file.startsWith("II*"))
        return false;
    const std::uint32_t directory = qFromLittleEndian<quint32>(bytes + 4);
    if (!within(directory, 2))
        return false;
    const int entries = qFromLittleEndian<quint16>(bytes + directory);
    for (int i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t(i);
        if (!within(entry, 12) || qFromLittleEndian<quint16>(bytes + entry) != tag)
            continue;
        const int type = qFromLittleEndian<quint16>(bytes + entry + 2);
        const std::uint32_t count = qFromLittleEndian<quint32>(bytes + entry + 4);
        const int size = type == TIFF_SHORT ? 2 : type == TIFF_LONG ? 4 : 0;
        if (size == 0 || index >= count)
            return false;
        // Values are inline when they fit in 4 bytes. Compression, one SHORT, sits at entry + 8,
        // while three BitsPerSample SHORTs (6 bytes) sit at the offset stored there. Only the
        // first entry with the tag is changed, and a missing tag returns false.
        const std::uint64_t values =
            std::uint64_t(count) * size <= 4 ? entry + 8 : qFromLittleEndian<quint32>(bytes + entry + 8);
        const std::uint64_t at = values + std::uint64_t(index) * size;
        if (!within(at, size))
            return false;
        if (size == 2)
            qToLittleEndian(quint16(value), bytes + at);
        else
            qToLittleEndian(quint32(value), bytes + at);
        return true;
    }
    return false;
}

QByteArray OldStyleJpegTiff(const QByteArray& jpeg, int width, int height)
{
    // The header, the JPEG file, the bits of the three samples, the directory.
    const quint32 jpegAt = 8;
    // A 1000-byte JPEG puts the bits at 1008 and the directory at 1014. The strip covers the JPEG
    // from its last scan's data to its end, and the interchange format (513, 514) covers the
    // headers before that data.
    const quint32 scanData = quint32(LastScanDataStart(jpeg));
    const quint32 bitsAt = jpegAt + quint32(jpeg.size());
    const quint32 directoryAt = bitsAt + 6;
    // Tag, type, count, value (two shorts packed in one, the first lowest).
    const quint32 entries[][4] = {{256, TIFF_LONG, 1, quint32(width)},
                                  {257, TIFF_LONG, 1, quint32(height)},
                                  {258, TIFF_SHORT, 3, bitsAt},
                                  {259, TIFF_SHORT, 1, COMPRESSION_OJPEG},
                                  {262, TIFF_SHORT, 1, PHOTOMETRIC_YCBCR},
                                  {273, TIFF_LONG, 1, jpegAt + scanData},
                                  {277, TIFF_SHORT, 1, 3},
                                  {278, TIFF_LONG, 1, quint32(height)},
                                  {279, TIFF_LONG, 1, quint32(jpeg.size()) - scanData},
                                  {284, TIFF_SHORT, 1, PLANARCONFIG_CONTIG},
                                  {513, TIFF_LONG, 1, jpegAt},
                                  {514, TIFF_LONG, 1, scanData},
                                  {530, TIFF_SHORT, 2, 2 | 2 << 16}};
    QByteArray file("II*\0", 4);
    uchar raw[4];
    auto append16 = [&](quint32 value) {
        qToLittleEndian(quint16(value), raw);
        file.append(reinterpret_cast<const char*>(raw), 2);
    };
    auto append32 = [&](quint32 value) {
        qToLittleEndian(value, raw);
        file.append(reinterpret_cast<const char*>(raw), 4);
    };
    append32(directoryAt);
    file += jpeg;
    for (int sample = 0; sample < 3; ++sample)
        append16(8);
    // 13 entries, in ascending tag order as TIFF directories require. BitsPerSample's three SHORTs
    // take 6 bytes, so its value is the offset of the three 8s written above.
    append16(std::size(entries));
    for (const auto& [tag, type, count, value] : entries) {
        append16(tag);
        append16(type);
        append32(count);
        append32(value);
    }
    // A next-directory offset of zero ends the file's single directory.
    append32(0);
    return file;
}
