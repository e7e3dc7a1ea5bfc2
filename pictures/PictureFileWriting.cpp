// Saving picture files in the format that the name's extension names, over
// the old file in one piece. PNG, TIFF and JPEG 2000 have writers of their
// own that use every core, and JPEG one that writes through libjpeg-turbo
// the file that Qt's writer would; they write the file as they encode it.
// BMP (and JPEG from a picture of other than 32-bit pixels, which the
// program never shows) go through Qt's writers, whose files are encoded in
// memory first (they do not report every failed write).

#include "ImageCodecs.h"

#include <QBuffer>
#include <QImageWriter>

#include "Jpeg2000Codec.h"
#include "JpegReading.h"
#include "JpegWriting.h"
#include "PictureFormats.h"
#include "PngWriting.h"
#include "TiffWriting.h"
#include "WholeFileWriting.h"

namespace {

// Why Qt's writer wrote nothing, in its words.
Refusal QtWriterRefusal(const QImageWriter& writer)
{
    const bool noCodec = writer.error() == QImageWriter::UnsupportedFormatError;
    return Refusal(noCodec ? RefusalReason::NoWriterForFormat : RefusalReason::WriterFailed, writer.errorString());
}

QByteArray EncodeWithQt(const QImage& image, const QByteArray& format)
{
    if (format.isEmpty())
        throw ImageCodecError(RefusalReason::NoExtension);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    if (!writer.write(image))
        throw ImageCodecError(QtWriterRefusal(writer));
    return bytes;
}

using Encoder = void (*)(const QImage&, QIODevice&, const SaveProgress&);

// The writers of the program's own, which write the file as they go.
Encoder OwnEncoder(const QByteArray& format, const QImage& image)
{
    if (format == "png")
        return EncodePng;
    if (format == "tif" || format == "tiff")
        return EncodeTiff;
    if (IsJpeg2000(format))
        return EncodeJpeg2000;
    if (IsJpeg(format) && IsJpegWritable(image))
        return EncodeJpeg;
    return nullptr;
}

void WritePicture(const QImage& image, const QString& path, const SaveProgress& progress)
{
    const QByteArray format = FormatOf(path);
    const Encoder encoder = OwnEncoder(format, image);
    if (!encoder) {
        // Encoding takes nearly all of the time; writing to the disk the rest.
        WriteWholeFile(path, EncodeWithQt(image, format), StepOfSave(progress, 90, 100));
        return;
    }
    WholeFileWriter file(path);
    encoder(image, file.Device(), [&](int percent) {
        // What is written goes on its way to the disk while the rest is encoded.
        file.StartWriteback();
        if (progress)
            progress(percent);
    });
    file.Commit();
}

}  // namespace

void SaveImageFile(const QImage& image, const QString& path, const SaveProgress& progress)
{
    try {
        WritePicture(image, path, progress);
    } catch (const ImageCodecError& error) {
        throw ImageCodecError(PictureAction::Saving, path, error);
    }
}
