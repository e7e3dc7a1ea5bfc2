#include "ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

#include "Jpeg2000Codec.h"
#include "PicturePaths.h"

namespace {

// The format named by the path's extension ("jpg", "png", "tif", ...).
QByteArray FormatOf(const QString& path)
{
    return LowerCaseAscii(ExtractFileExt(path)).mid(1).toLatin1();
}

bool IsJpeg2000(const QByteArray& format)
{
    return format == "jp2";
}

QString TooLargeMessage(qint64 width, qint64 height)
{
    return QString("The picture is too large to open: %1 x %2 pixels is more than %3 megapixels.")
        .arg(width)
        .arg(height)
        .arg(MaxPicturePixels / 1'000'000);
}

[[noreturn]] void CannotRead(const QString& path, const QString& reason)
{
    throw ImageCodecError(QString("Cannot read the picture \"%1\": %2").arg(path, reason));
}

[[noreturn]] void CannotWrite(const QString& path, const QString& reason)
{
    throw ImageCodecError(QString("Cannot save the picture \"%1\": %2").arg(path, reason));
}

// Qt's JPEG reader shows a cut-short file as a picture whose missing part is
// grey. Inside compressed data a 0xFF byte is never followed by a marker
// code, so a complete JPEG has the end marker after its last scan marker.
bool IsCutShortJpeg(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return false;
    const qsizetype lastScan = bytes.lastIndexOf("\xFF\xDA");
    return lastScan < 0 || bytes.indexOf("\xFF\xD9", lastScan) < 0;
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        CannotRead(path, file.errorString());
    return file.readAll();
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
    QImageReader::setAllocationLimit(static_cast<int>(MaxPicturePixels * 8 / (1024 * 1024)) + 1);
}

QImage LoadImageFile(const QString& path)
{
    const QByteArray format = FormatOf(path);
    if (IsJpeg2000(format)) {
        try {
            return DecodeJpeg2000(ReadWholeFile(path), MaxPicturePixels);
        } catch (const ImageCodecError& error) {
            CannotRead(path, QString::fromStdString(error.what()));
        }
    }

    QByteArray bytes = ReadWholeFile(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > MaxPicturePixels)
        CannotRead(path, TooLargeMessage(size.width(), size.height()));
    QImage image = reader.read();
    if (image.isNull())
        CannotRead(path, reader.errorString());
    if (IsCutShortJpeg(bytes))
        CannotRead(path, "the file ends before the end of the picture data");
    if (static_cast<qint64>(image.width()) * image.height() > MaxPicturePixels)
        CannotRead(path, TooLargeMessage(image.width(), image.height()));
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        CannotRead(path, "not enough memory for the picture");
    return image;
}

void SaveImageFile(const QImage& image, const QString& path)
{
    const QByteArray format = FormatOf(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        CannotWrite(path, file.errorString());
    if (IsJpeg2000(format)) {
        QByteArray bytes;
        try {
            bytes = EncodeJpeg2000(image);
        } catch (const ImageCodecError& error) {
            file.cancelWriting();
            CannotWrite(path, QString::fromStdString(error.what()));
        }
        if (file.write(bytes) != bytes.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            CannotWrite(path, reason);
        }
    } else {
        QImageWriter writer(&file, format);
        writer.setQuality(100);
        // Qt's TIFF writer stores 8-bit alpha premultiplied, which loses the
        // colour of translucent pixels; 16 bits per channel keep it exact.
        const bool keepTranslucentColour = (format == "tif" || format == "tiff") && !IsOpaque(image);
        if (!writer.write(keepTranslucentColour ? image.convertToFormat(QImage::Format_RGBA64) : image)) {
            const QString reason = format.isEmpty() ? QString("the file name has no extension")
                                                    : writer.errorString();
            file.cancelWriting();
            CannotWrite(path, reason);
        }
    }
    if (!file.commit())
        CannotWrite(path, file.errorString());
}
