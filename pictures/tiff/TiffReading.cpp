// Reading TIFF files through libtiff: grey, palette and colour pictures
// strip by strip or tile row by tile row, each band turned into 32-bit
// pixels as soon as it is decoded; the other kinds through libtiff's RGBA
// interface. The picture is then turned as its Orientation tag asks.

#include "TiffCodec.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "ImageCodecError.h"
#include "PictureLimits.h"
#include "PictureOrientation.h"
#include "TiffPixels.h"
#include "TiffSupport.h"

namespace {

// A band of decoded rows: each plane's samples, one row after the other.
class SampleBand {
public:
    SampleBand(int planes, std::uint64_t rowBytes, std::uint32_t rows)
        : rowBytes_(rowBytes), planeData_(std::size_t(planes))
    {
        for (std::vector<std::uint8_t>& plane : planeData_)
            plane.resize(std::size_t(rowBytes * rows));
    }

    std::uint8_t* Plane(int plane, std::uint32_t row) { return planeData_[plane].data() + row * rowBytes_; }
    std::uint64_t RowBytes() const { return rowBytes_; }

private:
    std::uint64_t rowBytes_;
    std::vector<std::vector<std::uint8_t>> planeData_;
};

// Decodes the band of rows from `top` into `band`, plane by plane: one strip
// of each plane, or a row of tiles. A strip or tile that libtiff decodes
// short refuses the file.
void DecodeBand(TIFF* tiff, const TiffShape& shape, std::uint32_t top, std::uint32_t rows, SampleBand& band)
{
    const tmsize_t bandBytes = tmsize_t(band.RowBytes() * rows);
    if (!shape.tiled) {
        for (int plane = 0; plane < shape.Planes(); ++plane)
            if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, std::uint16_t(plane)), band.Plane(plane, 0),
                                     bandBytes) != bandBytes)
                FailTiff(RefusalReason::Undecodable);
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
                                    tmsize_t(tileBytes)) != tmsize_t(tileBytes))
                FailTiff(RefusalReason::Undecodable);
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(band.Plane(plane, r) + offset, tile.data() + r * tileRowBytes, std::size_t(bytes));
        }
    }
}

void ReadSamples(TIFF* tiff, const TiffShape& shape, QImage& result)
{
    TiffPixelRows pixels(tiff, shape);
    const int planes = shape.Planes();
    const std::uint64_t pixelBits = std::uint64_t{shape.bitsPerSample} * (planes == 1 ? shape.samplesPerPixel : 1);
    if (shape.tiled && shape.tileWidth * pixelBits % 8 != 0)
        FailTiff(RefusalReason::TilesNotOnWholeBytes);
    const std::uint32_t bandRows = shape.tiled ? shape.tileHeight : std::max<std::uint32_t>(shape.rowsPerStrip, 1);
    SampleBand band(planes, TIFFScanlineSize64(tiff), std::min(bandRows, shape.height));
    std::vector<const std::uint8_t*> rowPlanes(std::size_t(planes), nullptr);
    for (std::uint32_t top = 0; top < shape.height; top += bandRows) {
        const std::uint32_t rows = std::min(bandRows, shape.height - top);
        DecodeBand(tiff, shape, top, rows, band);
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (int plane = 0; plane < planes; ++plane)
                rowPlanes[std::size_t(plane)] = band.Plane(plane, r);
            pixels.Compose(rowPlanes.data(), reinterpret_cast<QRgb*>(result.scanLine(int(top + r))));
        }
    }
}

// The format in which Qt's reader takes the pixels of libtiff's RGBA
// interface: opaque, unless a fourth sample is there, premultiplied when it
// is associated alpha.
QImage::Format RgbaInterfaceFormat(const TiffShape& shape)
{
    if (shape.samplesPerPixel < 4)
        return QImage::Format_RGB32;
    const bool associated = shape.hasExtraSamples && shape.firstExtraSample == EXTRASAMPLE_ASSOCALPHA;
    return associated ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

// Rows turned into Format_ARGB32 at a time, so that the intermediate pictures stay small.
constexpr std::uint32_t SliceRows = 256;

struct RgbaImageEnder {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// libtiff's RGBA interface, as Qt's reader uses it, band by band: rows in
// the file's own order, whatever its orientation tag says (the picture is
// turned once, when it is whole).
void ReadThroughRgba(TIFF* tiff, const TiffShape& shape, QImage& result)
{
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 1, message))
        FailTiff({RefusalReason::KindNotSupported, QString::fromLocal8Bit(message)});
    const std::unique_ptr<TIFFRGBAImage, RgbaImageEnder> end(&image);
    image.req_orientation = shape.orientation;
    const QImage::Format format = RgbaInterfaceFormat(shape);
    const std::uint32_t bandRows = shape.tiled ? shape.tileHeight : std::max<std::uint32_t>(shape.rowsPerStrip, 1);
    for (std::uint32_t top = 0; top < shape.height; top += bandRows) {
        const std::uint32_t rows = std::min(bandRows, shape.height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        auto* raster = reinterpret_cast<std::uint32_t*>(result.scanLine(int(top)));
        if (!TIFFRGBAImageGet(&image, raster, shape.width, rows))
            FailTiff(RefusalReason::Undecodable);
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
            const QImage converted = QImage(result.scanLine(row), result.width(), count, result.bytesPerLine(), format)
                                         .convertToFormat(QImage::Format_ARGB32);
            if (converted.isNull())
                FailTiff(RefusalReason::NoMemoryForPicture);
            for (int y = 0; y < count; ++y)
                std::memcpy(result.scanLine(row + y), converted.constScanLine(y),
                            std::size_t(converted.bytesPerLine()));
        }
    }
}

}  // namespace

QImage DecodeTiff(QIODevice& device, std::int64_t maxPixels)
{
    TiffMessages messages;
    const TiffPtr tiff = OpenTiff(device, messages);
    if (!tiff)
        FailTiff({RefusalReason::NotReadableFile, messages.error});
    const TiffShape shape = ReadTiffShape(tiff.get());
    if (ExceedsPictureLimit(shape.width, shape.height, maxPixels))
        throw ImageCodecError(Refusal(RefusalReason::PictureTooLarge, shape.width, shape.height));
    if (const std::optional<Refusal> problem = TiffShapeProblem(shape, maxPixels))
        FailTiff(*problem);
    if (const std::optional<Refusal> problem = TiffChunkProblem(tiff.get(), shape, std::uint64_t(device.size())))
        FailTiff(*problem);
    QImage result(int(shape.width), int(shape.height), QImage::Format_ARGB32);
    if (result.isNull())
        FailTiff(RefusalReason::NoMemoryForPicture);
    messages.decoding = true;
    try {
        if (TakesTiffSamples(shape))
            ReadSamples(tiff.get(), shape, result);
        else
            ReadThroughRgba(tiff.get(), shape, result);
    } catch (const ImageCodecError&) {
        if (!messages.damage.isEmpty())
            FailTiff({RefusalReason::Undecodable, messages.damage});
        throw;
    }
    if (!messages.damage.isEmpty())
        FailTiff({RefusalReason::Undecodable, messages.damage});
    return OrientAsTagged(std::move(result), shape.orientation);
}
