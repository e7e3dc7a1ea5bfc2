// Saving picture files in the format that the name's extension names, over
// the old file in one piece. PNG, TIFF and JPEG 2000 have writers of their
// own that use every core, and JPEG one that writes through libjpeg-turbo
// the file that Qt's writer would; they write the file as they encode it.
// BMP (and JPEG from a picture of other than 32-bit pixels, which the
// program never shows) go through Qt's writers, whose files are encoded in
// memory first (they do not report every failed write).

#include "PictureFiles.h"

#include <QBuffer>
#include <QImageWriter>

#include "FileNameBytes.h"
#include "Jpeg2000Codec.h"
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
Encoder OwnEncoder(const PictureFormat& format, const QImage& image)
{
    switch (format.codec) {
    case PictureCodec::Png:
        return EncodePng;
    case PictureCodec::Tiff:
        return EncodeTiff;
    case PictureCodec::Jpeg2000:
        return EncodeJpeg2000;
    case PictureCodec::Jpeg:
        return IsJpegWritable(image) ? EncodeJpeg : nullptr;
    case PictureCodec::Bmp:
        return nullptr;
    }
    return nullptr;
}

// The format's name for Qt's writer: the extension without its dot.
QByteArray QtFormatName(const PictureFormat& format)
{
    return format.extension.mid(1).toLatin1();
}

void WritePicture(const QImage& image, const QString& path, const SaveProgress& progress)
{
    // Only the formats of the table: what is written opens again.
    const PictureFormat* format = PictureFormatOf(path);
    if (!format)
        throw ImageCodecError(NoPictureFormatRefusal(path));
    const Encoder encoder = OwnEncoder(*format, image);
    if (!encoder) {
        // Encoding takes nearly all of the time; writing to the disk the rest.
        WriteWholeFile(path, EncodeWithQt(image, QtFormatName(*format)), StepOfSave(progress, 90, 100));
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
        throw ImageCodecError(PictureAction::Saving, ShownFileName(path), error);
    }
}
