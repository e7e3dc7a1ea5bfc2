// Opening picture files: the file is checked to be one, its picture's size
// is judged from its header, and its data is checked to be whole.

#include "ImageCodecs.h"

#include <QFile>
#include <QImageReader>

#include "Jpeg2000Codec.h"
#include "JpegReading.h"
#include "PictureDataChecks.h"
#include "PictureFileOpening.h"
#include "PictureFormats.h"
#include "PngReading.h"

namespace {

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
    if (IsJpeg(format))
        return DecodeJpeg(file);
    if (IsPng(format))
        return DecodePng(file);
    return IsJpeg2000(format) ? DecodeJpeg2000(file, MaxPicturePixels) : DecodeWithQt(file, format);
}

}  // namespace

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
