// Opening picture files: the file is checked to be one, its picture's size
// and the work it asks for are judged from its header before it is decoded,
// and its data is checked to be whole.

#include "PictureFiles.h"

#include <QFile>
#include <QImageReader>

#include <optional>
#include <utility>

#include "BmpReading.h"
#include "FileNameBytes.h"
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

// Every reader refuses a picture above the bound for encoded pictures before
// decoding it; whether a picture above 100 megapixels is one is known only
// once it is decoded.
QImage DecodeByFormat(QIODevice& file, const PictureFormat& format)
{
    switch (format.codec) {
    case PictureCodec::Jpeg:
        return DecodeJpeg(file);
    case PictureCodec::Png:
        return DecodePng(file);
    case PictureCodec::Jpeg2000:
        return DecodeJpeg2000(file, MaxEncodedPicturePixels);
    case PictureCodec::Tiff:
        return DecodeTiff(file, MaxEncodedPicturePixels);
    case PictureCodec::Bmp:
        return DecodeBmp(file, MaxEncodedPicturePixels);
    }
    Refuse(RefusalReason::NoReaderForFormat);
}

QImage DecodePictureFile(const QString& path)
{
    const PictureFormat* format = PictureFormatOf(path);
    if (!format)
        throw ImageCodecError(NoPictureFormatRefusal(path));
    QFile file;
    OpenPictureFile(path, file);
    if (file.size() > MaxPictureFileBytes)
        Refuse(Refusal(RefusalReason::FileTooLarge, file.size()));
    QImage image = DecodeByFormat(file, *format);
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
        throw ImageCodecError(PictureAction::Reading, ShownFileName(path), error);
    }
}

QImage DecodePictureData(QIODevice& device, const PictureFormat& format)
{
    return DecodeByFormat(device, format);
}
