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
    case RefusalReason::CompressedDataDamaged:
    case RefusalReason::BmpCompressionDepth:
    case RefusalReason::BmpBitFieldRuns:
    case RefusalReason::BmpSides:
    case RefusalReason::BmpPlanes:
    case RefusalReason::BmpPaletteSize:
    case RefusalReason::BmpStrayIndex:
        return PictureRefusal::Damaged;
    case RefusalReason::BmpInfoHeaderSize:
    case RefusalReason::BmpDepth:
    case RefusalReason::BmpCompressionUnknown:
    case RefusalReason::BmpCompressionNotRead:
        return PictureRefusal::NotSupported;
    case RefusalReason::NotBmp:
        return PictureRefusal::NotOfItsFormat;
    case RefusalReason::NoReaderForFormat:
    case RefusalReason::NoWriterForFormat:
        return PictureRefusal::UnknownFormat;
    case RefusalReason::NoMemoryForPicture:
        return PictureRefusal::NotEnoughMemory;
    case RefusalReason::SystemError:
    case RefusalReason::FileNotOpened:
        return PictureRefusal::SystemError;
    case RefusalReason::WriteFailed:
        return PictureRefusal::WriteFailed;
    case RefusalReason::WriterFailed:
        return PictureRefusal::EncoderFailed;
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

}  // namespace

QString RefusalText(const Refusal& refusal)
{
    const auto [first, second] = refusal.numbers;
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
        return QString("the BMP picture has %1 bits per pixel, where 1, 2, 4, 8, 16, 24 and 32 are read").arg(first);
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
    case RefusalReason::BmpPlanes:
        return QString("the BMP header gives %1 colour planes, where a BMP picture has 1").arg(first);
    case RefusalReason::BmpPaletteSize:
        return QString("the BMP header announces %1 palette colours, more than %2 bits per pixel can use and more "
                       "than fit before the picture data")
            .arg(first)
            .arg(second);
    case RefusalReason::BmpStrayIndex:
        return QString("the BMP data uses colour number %1, but its palette ends at number %2").arg(first).arg(second);
    case RefusalReason::SaveTargetNotRegular:
        return QString::fromStdString(make_error_code(ReplaceRefusal::NotARegularFile).message());
    case RefusalReason::LinkOfAnotherUser:
        return QString::fromStdString(make_error_code(ReplaceRefusal::LinkOfAnotherUser).message());
    case RefusalReason::FileNotOpened:
    case RefusalReason::NoWriterForFormat:
    case RefusalReason::WriterFailed:
    case RefusalReason::WriteFailed:
    case RefusalReason::Worded:
        break;
    }
    return refusal.words;
}
