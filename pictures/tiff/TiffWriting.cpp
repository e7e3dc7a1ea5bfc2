// Writing TIFF files. libtiff lays out the file; the strips, each its own
// zlib stream, are compressed on all cores through libdeflate (faster than
// zlib, and smaller at its fastest level) and handed to libtiff as they are.

#include "TiffWriting.h"

#include <QColorSpace>

#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OpaquePixels.h"
#include "ParallelJobs.h"
#include "TiffSupport.h"
#include "WholeFileWriting.h"

namespace {

// libdeflate's fastest level. Measured on a 24-megapixel photograph with
// sensor noise: its default level 6 is 4 % smaller for half again the time.
constexpr int DeflateLevel = 1;
// Raw bytes a strip holds: many strips for every core, few enough that the
// file's table of strips stays small.
constexpr std::size_t StripBytes = std::size_t{1} << 20;

// How the file holds the pixels. Qt's TIFF reader premultiplies 8-bit
// alpha, which loses the colour of translucent pixels, and reads 16-bit
// alpha as it is: a translucent picture is held at 16 bits a channel.
struct SampleLayout {
    int channels = 3;
    int bytesPerSample = 1;
    std::size_t RowBytes(int width) const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels * bytesPerSample);
    }
};

// One row as the file holds it (R, G, B and, with four channels, A), with
// TIFF's horizontal predictor: each sample less the same channel of the
// pixel to its left. 16-bit samples (8-bit values times 257) go in the
// file's byte order, that of this machine.
void PackRowDifferences(const QImage& image, int y, const SampleLayout& layout, std::uint8_t* out)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb left = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = pixels[x];
        const int differences[] = {qRed(pixel) - qRed(left), qGreen(pixel) - qGreen(left), qBlue(pixel) - qBlue(left),
                                   qAlpha(pixel) - qAlpha(left)};
        for (int c = 0; c < layout.channels; ++c) {
            if (layout.bytesPerSample == 1) {
                *out++ = static_cast<std::uint8_t>(differences[c]);
            } else {
                const auto sample = static_cast<std::uint16_t>(differences[c] * 257);
                std::memcpy(out, &sample, 2);
                out += 2;
            }
        }
        left = pixel;
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// The rows first to last - 1 as one compressed strip.
QByteArray CompressStrip(const QImage& image, const SampleLayout& layout, int first, int last)
{
    const std::size_t rowBytes = layout.RowBytes(image.width());
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(last - first));
    for (int y = first; y < last; ++y)
        PackRowDifferences(image, y, layout, raw.data() + rowBytes * static_cast<std::size_t>(y - first));
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(DeflateLevel));
    if (!compressor)
        FailTiff(RefusalReason::NoMemoryToCompress);
    QByteArray strip(static_cast<qsizetype>(libdeflate_zlib_compress_bound(compressor.get(), raw.size())), '\0');
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), strip.data(), strip.size());
    if (size == 0)
        FailTiff(RefusalReason::CompressionFailed);
    strip.resize(static_cast<qsizetype>(size));
    strip.squeeze();
    return strip;
}

// Keeps libtiff's last error message for this file alone.
int KeepError(TIFF*, void* reason, const char*, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    *static_cast<std::string*>(reason) = message;
    return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The tags of the picture: its size, its samples in strips of
// `rowsPerStrip` rows, deflate with the horizontal predictor, and its
// resolution and colour profile as Qt's own writer keeps them.
bool SetTags(TIFF* tiff, const QImage& image, const SampleLayout& layout, int rowsPerStrip, const QByteArray& profile)
{
    bool set = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width())) &&
               TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height())) &&
               TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8 * layout.bytesPerSample) &&
               TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.channels) &&
               TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
               TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
               TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
               TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
               TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
               TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rowsPerStrip));
    if (layout.channels == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        set = set && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        set = set && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
              TIFFSetField(tiff, TIFFTAG_XRESOLUTION, image.dotsPerMeterX() / 100.0) &&
              TIFFSetField(tiff, TIFFTAG_YRESOLUTION, image.dotsPerMeterY() / 100.0);
    }
    if (!profile.isEmpty())
        set = set &&
              TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.constData());
    return set;
}

}  // namespace

void EncodeTiff(const QImage& source, QIODevice& output, const SaveProgress& progress)
{
    const QImage image = ArgbPixels(source);
    if (image.isNull())
        FailTiff(RefusalReason::NoPictureToWrite);
    const SampleLayout layout = IsOpaque(image) ? SampleLayout{3, 1} : SampleLayout{4, 2};
    const std::size_t rowBytes = layout.RowBytes(image.width());
    const int rowsPerStrip =
        static_cast<int>(std::clamp<std::size_t>(StripBytes / rowBytes, 1, static_cast<std::size_t>(image.height())));
    const int stripCount = (image.height() + rowsPerStrip - 1) / rowsPerStrip;

    std::string reason;
    const TiffOptionsPtr options(TIFFOpenOptionsAlloc());
    if (!options)
        FailTiff(RefusalReason::NoMemory);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &reason);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
    const TiffPtr tiff = OpenTiffOver(output, "w", options.get());
    // A failed write fails libtiff, but the device knows why (a full disk).
    const auto fail = [&](RefusalReason why) {
        RaiseWriteFailure(output);
        FailTiff({why, QString::fromStdString(reason)});
    };
    if (!tiff)
        fail(RefusalReason::FileNotStarted);
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    if (!SetTags(tiff.get(), image, layout, rowsPerStrip, profile))
        fail(RefusalReason::TagsNotSet);

    // Each strip is written as soon as it and those before it are done.
    std::vector<QByteArray> strips(static_cast<std::size_t>(stripCount));
    RunJobsOnCores(
        stripCount,
        [&](int index) {
            const int first = index * rowsPerStrip;
            strips[static_cast<std::size_t>(index)] =
                CompressStrip(image, layout, first, std::min(image.height(), first + rowsPerStrip));
        },
        [&](int index) {
            QByteArray& strip = strips[static_cast<std::size_t>(index)];
            if (TIFFWriteRawStrip(tiff.get(), static_cast<std::uint32_t>(index), strip.data(), strip.size()) !=
                strip.size())
                fail(RefusalReason::PictureNotWritten);
            strip = QByteArray();
            ReportPart(progress, index + 1, stripCount);
        });
    // Writes the tags, after the strips.
    if (!TIFFFlush(tiff.get()))
        fail(RefusalReason::PictureNotWritten);
}
