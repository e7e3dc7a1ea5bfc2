#include "ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

#include "Jpeg2000Codec.h"
#include "PictureDataChecks.h"
#include "PictureFileOpening.h"
#include "PicturePaths.h"
#include "WholeFileWriting.h"

namespace {

// zlib's level for PNG files. Qt's PNG writer takes its level from the
// quality alone, as (100 - quality) * 9 / 91, so the lossy formats' quality
// 100 would mean level 0: no compression at all, a 96 MB file for a
// 24-megapixel picture. Measured on a photograph at 24 megapixels, plain and
// scrambled, level 2 writes it in about a tenth of its raw size in about a
// second: as fast as level 1 (within the noise) and 5 % smaller; level 3 is
// 5 % smaller again for a third more time, zlib's default level 6 about 20 %
// smaller for two and a half times the time.
constexpr int PngZlibLevel = 2;
constexpr int PngQualityFor(int zlibLevel)
{
    return 100 - (91 * zlibLevel + 8) / 9;
}
static_assert((100 - PngQualityFor(PngZlibLevel)) * 9 / 91 == PngZlibLevel);

// The format named by the path's extension ("jpg", "png", "tif", ...).
QByteArray FormatOf(const QString& path)
{
    return LowerCaseAscii(ExtractFileExt(path)).mid(1).toLatin1();
}

bool IsJpeg2000(const QByteArray& format)
{
    return format == "jp2";
}

[[noreturn]] void Refuse(const QString& reason)
{
    throw ImageCodecError(reason);
}

void RefuseDamage(const QString& problem)
{
    if (!problem.isEmpty())
        Refuse(problem);
}

// Decodes an open picture file with Qt's reader for `format`.
QImage DecodeWithQt(QFile& file, const QByteArray& format)
{
    QImageReader reader(&file, format);
    const QSize size = reader.size();
    if (size.isValid() && ExceedsPictureLimit(size.width(), size.height()))
        Refuse(PictureTooLargeMessage(size.width(), size.height()));
    // Qt's BMP reader shows missing rows as black: the data is checked first,
    // so a small file that claims a large picture costs no memory.
    RefuseDamage(BmpDataProblem(file));
    QImage image = reader.read();
    if (image.isNull())
        Refuse(reader.errorString());
    // Qt's JPEG reader shows a file cut short with a grey remainder.
    RefuseDamage(JpegDataProblem(file));
    if (ExceedsPictureLimit(image.width(), image.height()))
        Refuse(PictureTooLargeMessage(image.width(), image.height()));
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        Refuse("not enough memory for the picture");
    return image;
}

QImage DecodePictureFile(const QString& path)
{
    QFile file;
    OpenPictureFile(path, file);
    if (file.size() > MaxPictureFileBytes)
        Refuse(QString("the file holds %1 bytes, more than the %2 that a picture of at most %3 megapixels can take")
                   .arg(file.size())
                   .arg(MaxPictureFileBytes)
                   .arg(MaxPicturePixels / 1'000'000));
    const QByteArray format = FormatOf(path);
    return IsJpeg2000(format) ? DecodeJpeg2000(file, MaxPicturePixels) : DecodeWithQt(file, format);
}

// What Qt's writer is given. An opaque picture goes to PNG without its alpha
// channel, which holds nothing but 255: a quarter less to compress, and the
// file reads back to the same pixels. A translucent picture goes to TIFF at
// 16 bits per channel: Qt's TIFF writer stores 8-bit alpha premultiplied,
// which loses the colour of translucent pixels.
QImage PictureToWrite(const QImage& image, const QByteArray& format)
{
    if (format == "png" && IsOpaque(image))
        return image.convertToFormat(QImage::Format_RGB32);
    if ((format == "tif" || format == "tiff") && !IsOpaque(image))
        return image.convertToFormat(QImage::Format_RGBA64);
    return image;
}

QByteArray EncodeWithQt(const QImage& image, const QByteArray& format)
{
    if (format.isEmpty())
        Refuse("the file name has no extension");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(format == "png" ? PngQualityFor(PngZlibLevel) : 100);
    if (!writer.write(PictureToWrite(image, format)))
        Refuse(writer.errorString());
    return bytes;
}

QByteArray EncodePicture(const QImage& image, const QByteArray& format)
{
    return IsJpeg2000(format) ? EncodeJpeg2000(image) : EncodeWithQt(image, format);
}

}  // namespace

bool IsOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (!std::all_of(line, line + argb.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

void InitImageCodecs()
{
    // Room for the largest accepted picture even when a codec decodes it at
    // 16 bits per channel before it is turned into 32-bit ARGB.
    QImageReader::setAllocationLimit(static_cast<int>(MaxPicturePixels * MaxDecodedBytesPerPixel / (1024 * 1024)) + 1);
}

QImage LoadImageFile(const QString& path)
{
    try {
        return DecodePictureFile(path);
    } catch (const ImageCodecError& error) {
        throw ImageCodecError(
            QString("Cannot read the picture \"%1\": %2").arg(path, QString::fromStdString(error.what())));
    }
}

void SaveImageFile(const QImage& image, const QString& path)
{
    try {
        WriteWholeFile(path, EncodePicture(image, FormatOf(path)));
    } catch (const ImageCodecError& error) {
        throw ImageCodecError(
            QString("Cannot save the picture \"%1\": %2").arg(path, QString::fromStdString(error.what())));
    }
}
