#include "PictureRefusal.h"

#include "PictureLimits.h"
#include "ReplaceErrors.h"

PictureRefusal KindOf(RefusalReason reason)
{
    switch (reason) {
    case RefusalReason::IsFolder:
    case RefusalReason::IsNamedPipe:
    case RefusalReason::IsDevice:
    case RefusalReason::IsSocket:
    case RefusalReason::IsOtherThanRegularFile:
    case RefusalReason::SaveTargetNotRegular:
        return PictureRefusal::NotRegularFile;
    case RefusalReason::FileTooLarge:
        return PictureRefusal::FileTooLarge;
    case RefusalReason::PictureTooLarge:
        return PictureRefusal::PictureTooLarge;
    case RefusalReason::CutShort:
        return PictureRefusal::CutShort;
    case RefusalReason::JpegScansMissing:
        return PictureRefusal::CutShort;
    case RefusalReason::CompressedDataDamaged:
    case RefusalReason::JpegDataDamaged:
    case RefusalReason::JpegScanEndsEarly:
    case RefusalReason::BmpCompressionDepth:
    case RefusalReason::BmpBitFieldRuns:
    case RefusalReason::BmpSides:
    case RefusalReason::BmpStrayIndex:
        return PictureRefusal::Damaged;
    case RefusalReason::JpegTooManyScans:
    case RefusalReason::DecodingMemoryBeyondBound:
    case RefusalReason::DecodingMemory:
        return PictureRefusal::TooMuchWork;
    case RefusalReason::JpegChannels:
    case RefusalReason::BmpInfoHeaderSize:
    case RefusalReason::BmpDepth:
    case RefusalReason::BmpCompressionUnknown:
    case RefusalReason::BmpCompressionNotRead:
        return PictureRefusal::NotSupported;
    case RefusalReason::NotBmp:
        return PictureRefusal::NotOfItsFormat;
    case RefusalReason::ReaderFailed:
    case RefusalReason::JpegUndecodable:
        return PictureRefusal::DecoderRefused;
    case RefusalReason::NoReaderForFormat:
    case RefusalReason::NoWriterForFormat:
    case RefusalReason::NoExtension:
    case RefusalReason::NotAPictureExtension:
        return PictureRefusal::UnknownFormat;
    case RefusalReason::NoMemoryForPicture:
        return PictureRefusal::NotEnoughMemory;
    case RefusalReason::SystemError:
    case RefusalReason::FileNotOpened:
        return PictureRefusal::SystemError;
    case RefusalReason::WriteFailed:
    case RefusalReason::EncodingWriteFailed:
        return PictureRefusal::WriteFailed;
    case RefusalReason::WriterFailed:
    case RefusalReason::EncodingFailed:
        return PictureRefusal::EncoderFailed;
    case RefusalReason::NoArgbPictureToWrite:
        return PictureRefusal::NoPicture;
    case RefusalReason::LinkOfAnotherUser:
        return PictureRefusal::LinkNotFollowed;
    case RefusalReason::Worded:
        break;
    }
    return PictureRefusal::Unclassified;
}

Refusal SystemRefusal(int error)
{
    return Refusal(std::error_code(error, std::generic_category()));
}

namespace {

QString BitFieldText(qint64 channel, qint64 field)
{
    static const char* const Names[] = {"red", "green", "blue", "alpha"};
    return QString("the BMP bit field of %1 (0x%2) is not one run of bits")
        .arg(Names[channel & 3])
        .arg(field, 8, 16, QChar('0'));
}

// The message of the reason with its details, without the codec's name.
QString ReasonText(const Refusal& refusal)
{
    const qint64 first = refusal.numbers[0];
    const qint64 second = refusal.numbers[1];
    const QString words = refusal.words;
    // A library's words, where it gave any, in brackets after the message.
    const QString bracketed = words.isEmpty() ? QString() : QString(" (%1)").arg(words);
    switch (refusal.reason) {
    case RefusalReason::IsFolder:
        return "it is a folder, not a picture file";
    case RefusalReason::IsNamedPipe:
        return "it is a named pipe, not a picture file";
    case RefusalReason::IsDevice:
        return "it is a device, not a picture file";
    case RefusalReason::IsSocket:
        return "it is a socket, not a picture file";
    case RefusalReason::IsOtherThanRegularFile:
        return "it is not a regular file, not a picture file";
    case RefusalReason::FileTooLarge:
        return QString("the file holds %1 bytes, more than the %2 that a picture of at most %3 megapixels can take")
            .arg(first)
            .arg(MaxPictureFileBytes)
            .arg(MaxPicturePixels / 1'000'000);
    case RefusalReason::PictureTooLarge:
        return QString("The picture is too large to open: %1 x %2 pixels is more than %3 megapixels.")
            .arg(first)
            .arg(second)
            .arg(MaxPicturePixels / 1'000'000);
    case RefusalReason::NoMemoryForPicture:
        return "not enough memory for the picture";
    case RefusalReason::NoReaderForFormat:
        return "the picture format has no reader";
    case RefusalReason::SystemError:
        return QString::fromStdString(refusal.error.message());
    case RefusalReason::CutShort:
        return "the file ends before the end of the picture data";
    case RefusalReason::CompressedDataDamaged:
        return "the compressed picture data is damaged";
    case RefusalReason::NotBmp:
        return "the file holds no BMP picture";
    case RefusalReason::BmpInfoHeaderSize:
        return QString("the BMP info header has %1 bytes, where headers of 12, 40, 52, 56, 64, 108 and 124 bytes "
                       "are read")
            .arg(first);
    case RefusalReason::BmpDepth:
        return QString("the BMP picture has %1 bits per pixel, where 1, 4, 8, 16, 24 and 32 are read").arg(first);
    case RefusalReason::BmpCompressionUnknown:
        return QString("the BMP picture names compression method %1, which is unknown").arg(first);
    case RefusalReason::BmpCompressionNotRead:
        return QString("the BMP picture is compressed as %1, which is not read").arg(refusal.words);
    case RefusalReason::BmpCompressionDepth:
        return QString("the BMP picture's compression method %1 does not go with %2 bits per pixel")
            .arg(first)
            .arg(second);
    case RefusalReason::BmpBitFieldRuns:
        return BitFieldText(first, second);
    case RefusalReason::BmpSides:
        return QString("the BMP header gives the picture %1 x %2 pixels").arg(first).arg(second);
    case RefusalReason::BmpStrayIndex:
        return QString("the BMP data uses colour number %1, but its palette ends at number %2").arg(first).arg(second);
    case RefusalReason::SaveTargetNotRegular:
        return QString::fromStdString(make_error_code(ReplaceRefusal::NotARegularFile).message());
    case RefusalReason::LinkOfAnotherUser:
        return QString::fromStdString(make_error_code(ReplaceRefusal::LinkOfAnotherUser).message());
    case RefusalReason::NoExtension:
        return "the file name has no extension";
    case RefusalReason::NotAPictureExtension:
        return QString("\"%1\" is not the extension of a picture format that the program reads and writes").arg(words);
    case RefusalReason::JpegDataDamaged:
        return QString("the JPEG data is damaged (%1)").arg(words);
    case RefusalReason::JpegScanEndsEarly:
        return QString("the JPEG data is damaged (the data of a scan ends %1 rows of pixels before the end of the "
                       "picture)")
            .arg(first);
    case RefusalReason::JpegScansMissing:
        return "the JPEG data ends before the picture is complete (scans of its detail are missing)";
    case RefusalReason::JpegTooManyScans:
        return QString("the JPEG data is split into more than %1 scans for one colour channel, more than a picture "
                       "is ever stored in")
            .arg(MaxJpegScansPerComponent);
    case RefusalReason::DecodingMemoryBeyondBound:
        return QString("decoding the picture would take more than the %1 MB that a picture may take")
            .arg(MaxJpegWorkingBytes / 1'000'000);
    case RefusalReason::JpegUndecodable:
        return QString("the JPEG data cannot be decoded (%1)").arg(words);
    case RefusalReason::JpegChannels:
        return QString("the JPEG data has %1 colour channels, where a picture has 1, 3 or 4").arg(first);
    case RefusalReason::DecodingMemory:
        return QString("decoding the picture would take %1 MB, more than the %2 MB that a picture may take")
            .arg(first / 1'000'000)
            .arg(MaxDecodedPictureBytes / 1'000'000);
    case RefusalReason::NoArgbPictureToWrite:
        return "there is no picture of 32-bit pixels to write";
    case RefusalReason::EncodingWriteFailed:
        return "the picture could not be encoded (a write failed)";
    case RefusalReason::EncodingFailed:
        return "the picture could not be encoded" + bracketed;
    case RefusalReason::FileNotOpened:
    case RefusalReason::ReaderFailed:
    case RefusalReason::NoWriterForFormat:
    case RefusalReason::WriterFailed:
    case RefusalReason::WriteFailed:
    case RefusalReason::Worded:
        break;
    }
    return words;
}

QString CodecName(RefusalCodec codec)
{
    switch (codec) {
    case RefusalCodec::Jpeg:
        return "JPEG: ";
    case RefusalCodec::Png:
        return "PNG: ";
    case RefusalCodec::Tiff:
        return "TIFF: ";
    case RefusalCodec::Jpeg2000:
        return "JPEG 2000: ";
    case RefusalCodec::None:
        break;
    }
    return QString();
}

}  // namespace

QString RefusalText(const Refusal& refusal)
{
    return CodecName(refusal.codec) + ReasonText(refusal);
}
