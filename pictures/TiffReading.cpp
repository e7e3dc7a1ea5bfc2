// Reading TIFF files through libtiff, strip by strip or tile row by tile
// row, each band turned into 32-bit pixels as soon as it is decoded.

#include "TiffCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ImageCodecError.h"
#include "PictureLimits.h"
#include "TiffSupport.h"

namespace {

const QString UndecodableData = QStringLiteral("the picture data cannot be decoded");

// How the samples become pixels: as Qt's reader does, in the QImage format
// that it picks, apart from the kinds whose pixels it loses.
enum class TiffPixels {
    Direct,       // samples as they are in `format` (grey, palette, 16-bit colour)
    Rgb48,        // 16-bit colour without alpha, widened to Format_RGBX64
    Rgba8,        // 8-bit colour in the Format_RGBA8888 family
    GreyAlpha,    // grey and alpha at 8 or 16 bits, widened to 64-bit colour
    ThroughRgba,  // libtiff's RGBA interface, for everything else
};

struct TiffReading {
    TiffPixels pixels = TiffPixels::ThroughRgba;
    QImage::Format format = QImage::Format_RGB32;
};

TiffReading ReadingFor(const TiffShape& shape)
{
    const std::uint16_t photometric = shape.photometric;
    const int bits = shape.bitsPerSample;
    const int samples = shape.samplesPerPixel;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool associated = shape.hasExtraSamples && shape.firstExtraSample == EXTRASAMPLE_ASSOCALPHA;
    if (grey && bits == 1 && samples == 1)
        return {TiffPixels::Direct, QImage::Format_Mono};
    if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1 && (bits == 8 || bits == 16))
        return {TiffPixels::Direct, bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16};
    if ((grey || photometric == PHOTOMETRIC_PALETTE) && bits == 8 && samples == 1)
        return {TiffPixels::Direct, QImage::Format_Indexed8};
    if (photometric == PHOTOMETRIC_MINISBLACK && samples == 2 && (bits == 8 || bits == 16))
        return {TiffPixels::GreyAlpha, associated ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64};
    if (photometric == PHOTOMETRIC_RGB && bits == 16 && samples == 3)
        return {TiffPixels::Rgb48, QImage::Format_RGBX64};
    // libtiff's RGBA interface fails on 8-bit planes in tiles.
    if (photometric == PHOTOMETRIC_RGB && bits == 8 && shape.Planes() > 1 && samples == 3)
        return {TiffPixels::Rgba8, QImage::Format_RGBX8888};
    if (samples < 4)
        return {TiffPixels::ThroughRgba, QImage::Format_RGB32};
    // Alpha whose kind is not given is taken as it stands.
    const bool premultiplied = shape.hasExtraSamples && shape.firstExtraSample != EXTRASAMPLE_UNSPECIFIED &&
                               shape.firstExtraSample != EXTRASAMPLE_UNASSALPHA;
    if (photometric == PHOTOMETRIC_RGB && bits == 16)
        return {TiffPixels::Direct, premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64};
    const bool unassociated = shape.hasExtraSamples && shape.firstExtraSample == EXTRASAMPLE_UNASSALPHA;
    if (photometric == PHOTOMETRIC_RGB && bits == 8 && (unassociated || shape.Planes() > 1))
        return {TiffPixels::Rgba8, premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888};
    return {TiffPixels::ThroughRgba, premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32};
}

// Rows of pixels in `format` become rows of the result, through Qt's own
// conversion, a slice at a time.
void StoreRows(const QImage& rows, QImage& result, int firstRow)
{
    const QImage converted = rows.convertToFormat(QImage::Format_ARGB32);
    if (converted.isNull())
        throw ImageCodecError("TIFF: not enough memory for the picture");
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(result.scanLine(firstRow + y), converted.constScanLine(y), std::size_t(converted.bytesPerLine()));
}

// The colours that Qt's reader gives a one-bit or eight-bit picture.
void SetColourTable(TIFF* tiff, const TiffShape& shape, QImage& rows)
{
    if (rows.format() == QImage::Format_Mono) {
        const bool blackIsZero = shape.photometric == PHOTOMETRIC_MINISBLACK;
        rows.setColorTable({blackIsZero ? 0xFF000000u : 0xFFFFFFFFu, blackIsZero ? 0xFFFFFFFFu : 0xFF000000u});
        return;
    }
    if (rows.format() != QImage::Format_Indexed8)
        return;
    QList<QRgb> table(256);
    if (shape.photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            FailTiff("the palette is missing");
        // As libtiff does for a 16-bit colour map: the high byte.
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(red[i] >> 8, green[i] >> 8, blue[i] >> 8);
    } else {
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(255 - i, 255 - i, 255 - i);
    }
    rows.setColorTable(table);
}

// A band of decoded rows: each plane's samples, one row after the other.
class SampleBand {
public:
    SampleBand(const TiffShape& shape, std::uint64_t rowBytes, std::uint32_t rows)
        : planes_(shape.Planes()), samples_(shape.samplesPerPixel), rowBytes_(rowBytes),
          planeData_(std::size_t(planes_))
    {
        for (std::vector<std::uint8_t>& plane : planeData_)
            plane.resize(std::size_t(rowBytes * rows));
    }

    std::uint8_t* Plane(int plane, std::uint32_t row) { return planeData_[plane].data() + row * rowBytes_; }
    const std::uint8_t* Plane(int plane, std::uint32_t row) const { return planeData_[plane].data() + row * rowBytes_; }
    std::uint64_t RowBytes() const { return rowBytes_; }

    // Sample `sample` of pixel x in row `row`, in its own width.
    template <typename Sample>
    Sample At(std::uint32_t row, std::uint32_t x, int sample) const
    {
        const auto* samples = reinterpret_cast<const Sample*>(Plane(planes_ == 1 ? 0 : sample, row));
        return planes_ == 1 ? samples[std::size_t(x) * samples_ + sample] : samples[x];
    }

private:
    int planes_;
    int samples_;
    std::uint64_t rowBytes_;
    std::vector<std::vector<std::uint8_t>> planeData_;
};

// One row of the band in the reading's format.
void ComposeRow(const SampleBand& band, const TiffReading& reading, const TiffShape& shape, std::uint32_t row,
                uchar* out)
{
    const std::uint32_t width = shape.width;
    auto* wide = reinterpret_cast<std::uint16_t*>(out);
    switch (reading.pixels) {
    case TiffPixels::Direct:
        if (shape.Planes() == 1) {
            std::memcpy(out, band.Plane(0, row), std::size_t(band.RowBytes()));
        } else {  // 16-bit colour and alpha in four planes
            for (std::uint32_t x = 0; x < width; ++x)
                for (int s = 0; s < 4; ++s)
                    wide[4 * x + s] = band.At<std::uint16_t>(row, x, s);
        }
        break;
    case TiffPixels::Rgb48:
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int s = 0; s < 3; ++s)
                wide[4 * x + s] = band.At<std::uint16_t>(row, x, s);
            wide[4 * x + 3] = 0xFFFF;
        }
        break;
    case TiffPixels::Rgba8:
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int s = 0; s < 3; ++s)
                out[4 * x + s] = band.At<std::uint8_t>(row, x, s);
            out[4 * x + 3] = shape.samplesPerPixel == 4 ? band.At<std::uint8_t>(row, x, 3) : 0xFF;
        }
        break;
    case TiffPixels::GreyAlpha:
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool eight = shape.bitsPerSample == 8;
            const std::uint16_t grey =
                eight ? band.At<std::uint8_t>(row, x, 0) * 257 : band.At<std::uint16_t>(row, x, 0);
            const std::uint16_t alpha =
                eight ? band.At<std::uint8_t>(row, x, 1) * 257 : band.At<std::uint16_t>(row, x, 1);
            wide[4 * x] = wide[4 * x + 1] = wide[4 * x + 2] = grey;
            wide[4 * x + 3] = alpha;
        }
        break;
    case TiffPixels::ThroughRgba:
        break;
    }
}

// Decodes the band of rows from `top` into `band`, plane by plane: one strip
// of each plane, or a row of tiles.
void DecodeBand(TIFF* tiff, const TiffShape& shape, std::uint32_t top, std::uint32_t rows, SampleBand& band)
{
    const tmsize_t bandBytes = tmsize_t(band.RowBytes() * rows);
    if (!shape.tiled) {
        for (int plane = 0; plane < shape.Planes(); ++plane)
            if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, std::uint16_t(plane)), band.Plane(plane, 0),
                                     bandBytes) != bandBytes)
                FailTiff(UndecodableData);
        return;
    }
    const std::uint64_t tileBytes = TIFFTileSize64(tiff);
    const std::uint64_t tileRowBytes = TIFFTileRowSize64(tiff);
    const std::uint64_t pixelBits =
        std::uint64_t{shape.bitsPerSample} * (shape.Planes() == 1 ? shape.samplesPerPixel : 1);
    std::vector<std::uint8_t> tile(std::size_t(tileBytes), 0);
    for (std::uint32_t x = 0; x < shape.width; x += shape.tileWidth) {
        const std::uint64_t offset = x * pixelBits / 8;
        const std::uint64_t bytes = std::min(tileRowBytes, band.RowBytes() - offset);
        for (int plane = 0; plane < shape.Planes(); ++plane) {
            if (TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, top, 0, std::uint16_t(plane)), tile.data(),
                                    tmsize_t(tileBytes)) < 0)
                FailTiff(UndecodableData);
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(band.Plane(plane, r) + offset, tile.data() + r * tileRowBytes, std::size_t(bytes));
        }
    }
}

// Rows turned into pixels at a time, so that the intermediate pictures stay small.
constexpr std::uint32_t SliceRows = 256;

void ReadSamples(TIFF* tiff, const TiffShape& shape, const TiffReading& reading, QImage& result)
{
    if (shape.tiled && (std::uint64_t{shape.tileWidth} * shape.bitsPerSample) % 8 != 0)
        FailTiff("its tiles do not start on whole bytes");
    const std::uint32_t bandRows = shape.tiled ? shape.tileHeight : std::max<std::uint32_t>(shape.rowsPerStrip, 1);
    SampleBand band(shape, TIFFScanlineSize64(tiff), std::min(bandRows, shape.height));
    QImage slice(int(shape.width), int(std::min(SliceRows, shape.height)), reading.format);
    if (slice.isNull())
        throw ImageCodecError("TIFF: not enough memory for the picture");
    SetColourTable(tiff, shape, slice);
    for (std::uint32_t top = 0; top < shape.height; top += bandRows) {
        const std::uint32_t rows = std::min(bandRows, shape.height - top);
        DecodeBand(tiff, shape, top, rows, band);
        for (std::uint32_t first = 0; first < rows; first += SliceRows) {
            const std::uint32_t count = std::min(SliceRows, rows - first);
            for (std::uint32_t r = 0; r < count; ++r)
                ComposeRow(band, reading, shape, first + r, slice.scanLine(int(r)));
            StoreRows(count == std::uint32_t(slice.height()) ? slice : slice.copy(0, 0, slice.width(), int(count)),
                      result, int(top + first));
        }
    }
}

struct RgbaImageEnder {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// libtiff's RGBA interface, as Qt's reader uses it, band by band: rows in
// the file's own order, whatever its orientation tag says.
void ReadThroughRgba(TIFF* tiff, const TiffShape& shape, QImage::Format format, QImage& result)
{
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 1, message))
        FailTiff("this kind of picture is not supported", QString::fromLocal8Bit(message));
    const std::unique_ptr<TIFFRGBAImage, RgbaImageEnder> end(&image);
    image.req_orientation = shape.orientation;
    const std::uint32_t bandRows = shape.tiled ? shape.tileHeight : std::max<std::uint32_t>(shape.rowsPerStrip, 1);
    for (std::uint32_t top = 0; top < shape.height; top += bandRows) {
        const std::uint32_t rows = std::min(bandRows, shape.height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        auto* raster = reinterpret_cast<std::uint32_t*>(result.scanLine(int(top)));
        if (!TIFFRGBAImageGet(&image, raster, shape.width, rows))
            FailTiff(UndecodableData);
        // libtiff packs red in the low byte, Qt blue.
        for (std::uint64_t i = 0; i < std::uint64_t{shape.width} * rows; ++i) {
            const std::uint32_t p = raster[i];
            raster[i] = (p & 0xFF00FF00u) | ((p & 0x00FF0000u) >> 16) | ((p & 0x000000FFu) << 16);
        }
        if (format == QImage::Format_ARGB32)
            continue;
        for (std::uint32_t first = 0; first < rows; first += SliceRows) {
            const int count = int(std::min(SliceRows, rows - first));
            const int row = int(top + first);
            StoreRows(QImage(result.scanLine(row), result.width(), count, result.bytesPerLine(), format), result, row);
        }
    }
}

}  // namespace

QImage DecodeTiff(QIODevice& device, std::int64_t maxPixels)
{
    TiffMessages messages;
    const TiffPtr tiff = OpenTiff(device, messages);
    if (!tiff)
        FailTiff("not a readable TIFF file", messages.error);
    const TiffShape shape = ReadTiffShape(tiff.get());
    if (ExceedsPictureLimit(shape.width, shape.height, maxPixels))
        throw ImageCodecError(PictureTooLargeMessage(shape.width, shape.height));
    if (const QString problem = TiffShapeProblem(shape, maxPixels); !problem.isEmpty())
        FailTiff(problem);
    if (const QString problem = TiffChunkProblem(tiff.get(), shape, std::uint64_t(device.size())); !problem.isEmpty())
        FailTiff(problem);
    QImage result(int(shape.width), int(shape.height), QImage::Format_ARGB32);
    if (result.isNull())
        throw ImageCodecError("TIFF: not enough memory for the picture");
    const TiffReading reading = ReadingFor(shape);
    messages.decoding = true;
    try {
        if (reading.pixels == TiffPixels::ThroughRgba)
            ReadThroughRgba(tiff.get(), shape, reading.format, result);
        else
            ReadSamples(tiff.get(), shape, reading, result);
    } catch (const ImageCodecError&) {
        if (!messages.dataWarning.isEmpty() || !messages.error.isEmpty())
            FailTiff(UndecodableData, messages.error.isEmpty() ? messages.dataWarning : messages.error);
        throw;
    }
    if (!messages.dataWarning.isEmpty())
        FailTiff(UndecodableData, messages.dataWarning);
    return result;
}
