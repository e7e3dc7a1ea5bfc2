// Opening picture files: the file is checked to be one, its picture's size
// and the work it asks for are judged from its header before it is decoded,
// and its data is checked to be whole.

#include "ImageCodecs.h"

#include <QFile>
#include <QImageReader>

#include <optional>
#include <utility>

#include "BmpReading.h"
#include "Jpeg2000Codec.h"
#include "JpegReading.h"
#include "PictureFileOpening.h"
#include "PictureFormats.h"
#include "PngReading.h"
#include "TiffCodec.h"

namespace {

[[noreturn]] void Refuse(Refusal refusal)
{
    throw ImageCodecError(std::move(refusal));
}

void RefuseProblem(const std::optional<Refusal>& problem)
{
    if (problem)
        Refuse(*problem);
}

// Why Qt's reader gave no picture, in its words.
Refusal QtReaderRefusal(const QImageReader& reader)
{
    const bool noCodec = reader.error() == QImageReader::UnsupportedFormatError;
    return Refusal(noCodec ? RefusalReason::NoReaderForFormat : RefusalReason::ReaderRefused, reader.errorString());
}

// Decodes an open picture file with Qt's reader for `format`.
QImage DecodeWithQt(QFile& file, const QByteArray& format)
{
    QImageReader reader(&file, format);
    const QSize size = reader.size();
    if (size.isValid() && ExceedsPictureLimit(size.width(), size.height(), MaxEncodedPicturePixels))
        Refuse(Refusal(RefusalReason::PictureTooLarge, size.width(), size.height()));
    QImage image = reader.read();
    if (image.isNull())
        Refuse(QtReaderRefusal(reader));
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        Refuse(RefusalReason::NoMemoryForPicture);
    return image;
}

// Every reader refuses a picture above the bound for encoded pictures before
// decoding it; whether a picture above 100 megapixels is one is known only
// once it is decoded.
QImage DecodeByFormat(QFile& file, const QByteArray& format)
{
    if (IsJpeg(format))
        return DecodeJpeg(file);
    if (IsPng(format))
        return DecodePng(file);
    if (IsJpeg2000(format))
        return DecodeJpeg2000(file, MaxEncodedPicturePixels);
    if (format == "tif")
        return DecodeTiff(file, MaxEncodedPicturePixels);
    if (IsBmp(format))
        return DecodeBmp(file, MaxEncodedPicturePixels);
    return DecodeWithQt(file, format);
}

QImage DecodePictureFile(const QString& path)
{
    QFile file;
    OpenPictureFile(path, file);
    if (file.size() > MaxPictureFileBytes)
        Refuse(Refusal(RefusalReason::FileTooLarge, file.size()));
    QImage image = DecodeByFormat(file, FormatOf(path));
    RefuseProblem(PictureSizeRefusal(image));
    return image;
}

}  // namespace

void InitImageCodecs()
{
    // Room for the largest picture that opens even when a codec decodes it at
    // 16 bits per channel before it is turned into 32-bit ARGB.
    QImageReader::setAllocationLimit(static_cast<int>(MaxDecodedPictureBytes / (1024 * 1024)) + 1);
}

QImage LoadImageFile(const QString& path)
{
    try {
        return DecodePictureFile(path);
    } catch (const ImageCodecError& error) {
        throw ImageCodecError(PictureAction::Reading, path, error);
    }
}
