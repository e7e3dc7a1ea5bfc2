// Saving picture files: the picture is encoded in memory in the format that
// the name's extension names, then written over the old file in one piece.

#include "ImageCodecs.h"

#include <QBuffer>
#include <QImageWriter>

#include "Jpeg2000Codec.h"
#include "OpaquePixels.h"
#include "PictureFormats.h"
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
        throw ImageCodecError("the file name has no extension");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(format == "png" ? PngQualityFor(PngZlibLevel) : 100);
    if (!writer.write(PictureToWrite(image, format)))
        throw ImageCodecError(writer.errorString());
    return bytes;
}

QByteArray EncodePicture(const QImage& image, const QByteArray& format)
{
    return IsJpeg2000(format) ? EncodeJpeg2000(image) : EncodeWithQt(image, format);
}

}  // namespace

void SaveImageFile(const QImage& image, const QString& path)
{
    try {
        WriteWholeFile(path, EncodePicture(image, FormatOf(path)));
    } catch (const ImageCodecError& error) {
        throw ImageCodecError(
            QString("Cannot save the picture \"%1\": %2").arg(path, QString::fromStdString(error.what())));
    }
}
