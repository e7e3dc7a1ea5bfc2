#include "MadeTiff.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <vector>

#include "TestFiles.h"

namespace {

bool IsAlpha(const MadeTiff& tiff, int sample)
{
    const int colours = tiff.photometric == PHOTOMETRIC_RGB || tiff.photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
    return tiff.extraSample && sample == colours;
}

// Packs the samples of `count` pixels from pixel (x, y) on, most significant
// bit first, into whole bytes; `first` and `step` pick the samples (all of
// them, or one plane's).
void PackSamples(const MadeTiff& tiff, int x, int y, int count, int first, int step, std::vector<std::uint8_t>& out)
{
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
        const int entries = 1 << tiff.bits;
        std::vector<std::uint16_t> red(static_cast<std::size_t>(entries));
        std::vector<std::uint16_t> green = red;
        std::vector<std::uint16_t> blue = red;
        for (int i = 0; i < entries; ++i) {
            red[std::size_t(i)] = std::uint16_t(i * 7919 & 0xFFFF);
            green[std::size_t(i)] = std::uint16_t(i * 104729 & 0xFFFF);
            blue[std::size_t(i)] = std::uint16_t(0xFFFF - i * 257);
        }
        ok = ok && TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (tiff.tileWidth)
        return ok && TIFFSetField(tif, TIFFTAG_TILEWIDTH, tiff.tileWidth) &&
               TIFFSetField(tif, TIFFTAG_TILELENGTH, tiff.tileHeight);
    return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tiff.rowsPerStrip);
}

}  // namespace

std::uint32_t MadeTiffSample(int x, int y, int sample, int bits, bool alpha)
{
    const std::uint32_t top = (1u << bits) - 1;
    if (alpha)  // from half to full, never below the colour samples' range
        return top - std::uint32_t((x * 5 + y * 3) % 97) * top / 194;
    const std::uint32_t spread = std::uint32_t(x * 7919 + y * 104729 + sample * 31337);
    return (spread ^ (spread >> 7)) & top;
}

QByteArray MadeTiff::Bytes() const
{
    QTemporaryDir dir;
    const QString path = dir.filePath("made.tif");
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    const int planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const int perPlane = planar == PLANARCONFIG_SEPARATE ? 1 : samples;
    const bool written = WriteFields(tif, *this) && (tileWidth ? WriteTiles(tif, *this, planes, perPlane)
                                                               : WriteStrips(tif, *this, planes, perPlane));
    TIFFClose(tif);
    return written ? FileBytes(path) : QByteArray();
}
