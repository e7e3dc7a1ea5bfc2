/*
 * Classifies refusals and words them for the user. KindOf collapses each detailed RefusalReason
 * into one of the few PictureRefusal kinds. RefusalText builds the message by putting the name of
 * the refusal's codec, unless it is None, before what ReasonText makes of the reason, its three
 * numbers and its words. Messages that name a bound read it from the constants of PictureLimits.h,
 * so the text moves with the limits the readers hold files to. Two save-side reasons borrow the
 * text of ReplaceRefusal error codes.
 */
#include "PictureRefusal.h"

#include "PictureLimits.h"
#include "ReplaceErrors.h"

// Many reasons with separate messages share a kind: the kind groups them by cause, while
// ReasonText keeps the detail.
PictureRefusal KindOf(RefusalReason reason)
{
    switch (reason) {
    // Folders, pipes, devices, sockets, other non-regular files and a save target that is not
    // regular all become one kind.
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
    // Missing JPEG scans are data that ends early, so they count with a file that is cut short
    // rather than with damaged data.
    case RefusalReason::JpegScansMissing:
        return PictureRefusal::CutShort;
    // Damaged: the file breaks its format's rules, contradicts itself, or its compressed data
    // fails to decode.
    case RefusalReason::NoDataForPart:
    case RefusalReason::TilePartBeyondGrid:
    case RefusalReason::TilesBeyondNames:
    case RefusalReason::OneSamplePrecincts:
    case RefusalReason::ColourSpaceChannels:
    case RefusalReason::ComponentMalformed:
    case RefusalReason::HeaderInconsistent:
    case RefusalReason::PngChunkLength:
    case RefusalReason::PngChunkLengthWrong:
    case RefusalReason::PartShortOfData:
    case RefusalReason::TiffNoSizeOrColourKind:
    case RefusalReason::NoStripsOrTiles:
    case RefusalReason::PaletteMissing:
    case RefusalReason::CompressedDataDamaged:
    case RefusalReason::JpegDataDamaged:
    case RefusalReason::JpegScanEndsEarly:
    case RefusalReason::BmpCompressionDepth:
    case RefusalReason::BmpBitFieldRuns:
    case RefusalReason::BmpSides:
    case RefusalReason::BmpPlanes:
    case RefusalReason::BmpPaletteSize:
    case RefusalReason::BmpStrayIndex:
        return PictureRefusal::Damaged;
    // TooMuchWork: the file may be well formed but asks for more scans, memory, components, chunks
    // or decoding work than a bound of PictureLimits.h allows.
    case RefusalReason::JpegTooManyScans:
    case RefusalReason::DecodingMemoryBeyondBound:
    case RefusalReason::DecodingMemory:
    case RefusalReason::TooManyComponents:
    case RefusalReason::TooManyTileResolutions:
    case RefusalReason::CodeBlockWork:
    case RefusalReason::PngTooManyIdatChunks:
    case RefusalReason::PngTooManyMetadataChunks:
    case RefusalReason::PngMetadataChunkTooLarge:
    case RefusalReason::PngDataAfterRows:
    case RefusalReason::TooManySamples:
    case RefusalReason::TooManyStripsOrTiles:
    case RefusalReason::StripsBeyondPicture:
        return PictureRefusal::TooMuchWork;
    // NotSupported: depths, colour spaces, sample kinds and layouts that the readers do not take.
    case RefusalReason::ComponentBitsBeyondBound:
    case RefusalReason::ColourSpaceNotTaken:
    case RefusalReason::SampleBitsBeyondBound:
    case RefusalReason::FloatingPointSamples:
    case RefusalReason::TilesNotOnWholeBytes:
    case RefusalReason::KindNotSupported:
    case RefusalReason::JpegChannels:
    case RefusalReason::BmpInfoHeaderSize:
    case RefusalReason::BmpDepth:
    case RefusalReason::BmpCompressionUnknown:
    case RefusalReason::BmpCompressionNotRead:
        return PictureRefusal::NotSupported;
    case RefusalReason::NotBmp:
    case RefusalReason::NotReadableFile:
        return PictureRefusal::NotOfItsFormat;
    case RefusalReason::ReaderFailed:
    case RefusalReason::JpegUndecodable:
    case RefusalReason::CodecNotSetUpToRead:
    case RefusalReason::DecoderNotSetUp:
    case RefusalReason::Undecodable:
    case RefusalReason::PngUndecodable:
        return PictureRefusal::DecoderRefused;
    // UnknownFormat covers both a format without a reader or writer and a name whose extension is
    // missing or not in the table.
    case RefusalReason::NoReaderForFormat:
    case RefusalReason::NoWriterForFormat:
    case RefusalReason::NoExtension:
    case RefusalReason::NotAPictureExtension:
        return PictureRefusal::UnknownFormat;
    // NotEnoughMemory gathers the memory failures of reading and of compressing a picture for a
    // save.
    case RefusalReason::NoMemoryForPicture:
    case RefusalReason::OutOfMemory:
    case RefusalReason::NoMemory:
    case RefusalReason::NoMemoryToCompress:
        return PictureRefusal::NotEnoughMemory;
    case RefusalReason::SystemError:
    case RefusalReason::FileNotOpened:
    case RefusalReason::FileNotRead:
        return PictureRefusal::SystemError;
    // WriteFailed is kept apart from EncoderFailed: a write that failed, not an encoder that could
    // not do its work.
    case RefusalReason::WriteFailed:
    case RefusalReason::EncodingWriteFailed:
        return PictureRefusal::WriteFailed;
    case RefusalReason::WriterFailed:
    case RefusalReason::EncodingFailed:
    case RefusalReason::CodecNotSetUpToWrite:
    case RefusalReason::EncoderNotSetUp:
    case RefusalReason::CompressionFailed:
    case RefusalReason::ProfileNotCompressed:
    case RefusalReason::FileNotStarted:
    case RefusalReason::TagsNotSet:
    case RefusalReason::PictureNotWritten:
        return PictureRefusal::EncoderFailed;
    // NoPicture: a write was asked for with no picture, or with none of 32-bit pixels.
    case RefusalReason::NoArgbPictureToWrite:
    case RefusalReason::NoPictureToWrite:
        return PictureRefusal::NoPicture;
    case RefusalReason::LinkOfAnotherUser:
        return PictureRefusal::LinkNotFollowed;
    }
    // No reason: a value from outside the enumeration.
    return PictureRefusal::Damaged;
}

Refusal SystemRefusal(int error)
{
    // The errno value becomes a std::error_code of the generic category, whose message() is the
    // system's text for that value; ReasonText shows that text for RefusalReason::SystemError.
    return Refusal(std::error_code(error, std::generic_category()));
}

namespace {

QString BitFieldText(qint64 channel, qint64 field)
{
    // channel & 3 keeps the index within the four names, so channel 4 would read as red. The field
    // prints as eight zero-padded hex digits: field 0xF0F0 gives "0x0000f0f0".
    static const char* const Names[] = {"red", "green", "blue", "alpha"};
    return QString("the BMP bit field of %1 (0x%2) is not one run of bits")
        .arg(Names[channel & 3])
        .arg(field, 8, 16, QChar('0'));
}

// The lengths that a PNG chunk takes, from `least` to `most` bytes.
QString LengthsText(qint64 least, qint64 most)
{
    // Examples: (13, 13) gives "13"; (12, MaxPngChunkLength) gives "at least 12", since the top is
    // the format's own bound; (3, 768) gives "3 to 768".
    if (least == most)
        return QString::number(least);
    if (most == MaxPngChunkLength)
        return QString("at least %1").arg(least);
    return QString("%1 to %2").arg(least).arg(most);
}

// The name of the format that a codec reads and writes.
QString FormatName(RefusalCodec codec)
{
    // RefusalCodec::None, and any value outside the enumeration, falls through to "picture", so a
    // NotReadableFile refusal without a codec reads "not a readable picture file".
    switch (codec) {
    case RefusalCodec::Jpeg:
        return "JPEG";
    case RefusalCodec::Png:
        return "PNG";
    case RefusalCodec::Tiff:
        return "TIFF";
    case RefusalCodec::Jpeg2000:
        return "JPEG 2000";
    case RefusalCodec::None:
        break;
    }
    return "picture";
}

// The message of the reason with its details, without the codec's name.
QString ReasonText(const Refusal& refusal)
{
    // The three numbers are read by position and each reason gives them its own meaning:
    // PictureTooLarge uses width and height, StripsBeyondPicture all three; numbers a case does
    // not use are ignored.
    const qint64 first = refusal.numbers[0];
    const qint64 second = refusal.numbers[1];
    const qint64 third = refusal.numbers[2];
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
        // Example: %2 is 2147483648 (2 GiB) and %3 is 100, from MaxPicturePixels / 1'000'000.
        return QString("the file holds %1 bytes, more than the %2 that a picture of at most %3 megapixels can take")
            .arg(first)
            .arg(MaxPictureFileBytes)
            .arg(MaxPicturePixels / 1'000'000);
    case RefusalReason::PictureTooLarge:
        // Example: a 12000 x 10000 picture gives "The picture is too large to open: 12000 x 10000
        // pixels is more than 100 megapixels."; PictureTooLargeMessage reaches this case through
        // RefusalText.
        return QString("The picture is too large to open: %1 x %2 pixels is more than %3 megapixels.")
            .arg(first)
            .arg(second)
            .arg(MaxPicturePixels / 1'000'000);
    case RefusalReason::NoMemoryForPicture:
        return "not enough memory for the picture";
    case RefusalReason::NoReaderForFormat:
        return "the picture format has no reader";
    case RefusalReason::SystemError:
        // The text comes from the stored std::error_code, such as one that SystemRefusal makes
        // from an errno value.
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
        // Here the compression is named by the refusal's words, not by a number.
        return QString("the BMP picture is compressed as %1, which is not read").arg(refusal.words);
    case RefusalReason::BmpCompressionDepth:
        return QString("the BMP picture's compression method %1 does not go with %2 bits per pixel")
            .arg(first)
            .arg(second);
    case RefusalReason::BmpBitFieldRuns:
        // first picks the channel's name and second is the bit field itself.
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
        // Both save-side reasons take their text from the matching ReplaceRefusal error codes, so
        // the words are kept in one place, ReplaceErrors.h.
        return QString::fromStdString(make_error_code(ReplaceRefusal::NotARegularFile).message());
    case RefusalReason::LinkOfAnotherUser:
        return QString::fromStdString(make_error_code(ReplaceRefusal::LinkOfAnotherUser).message());
    case RefusalReason::NoExtension:
        return "the file name has no extension";
    case RefusalReason::NotAPictureExtension:
        // words holds the extension as it is shown: ".gif" gives "".gif" is not the extension of a
        // picture format ...".
        return QString("\"%1\" is not the extension of a picture format that the program reads and writes").arg(words);
    case RefusalReason::JpegDataDamaged:
        return QString("the JPEG data is damaged (%1)").arg(words);
    case RefusalReason::JpegScanEndsEarly:
        // first is the number of pixel rows between the end of the scan's data and the end of the
        // picture.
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
        // MaxJpegWorkingBytes / 1'000'000 is 1799: 224,940,003 pixels at 8 bytes make
        // 1,799,520,024 bytes, and the integer division truncates.
        return QString("decoding the picture would take more than the %1 MB that a picture may take")
            .arg(MaxJpegWorkingBytes / 1'000'000);
    case RefusalReason::JpegUndecodable:
        return QString("the JPEG data cannot be decoded (%1)").arg(words);
    case RefusalReason::JpegChannels:
        return QString("the JPEG data has %1 colour channels, where a picture has 1, 3 or 4").arg(first);
    case RefusalReason::DecodingMemory:
        // The JPEG and PNG readers' bounds are the same.
        static_assert(MaxJpegWorkingBytes == MaxDecodedPictureBytes);
        // first is the memory the file asks for, in bytes, shown in whole MB: 2,500,000,000 bytes
        // reads as 2500 MB against the bound's 1799.
        return QString("decoding the picture would take %1 MB, more than the %2 MB that a picture may take")
            .arg(first / 1'000'000)
            .arg(MaxDecodedPictureBytes / 1'000'000);
    case RefusalReason::NoArgbPictureToWrite:
        return "there is no picture of 32-bit pixels to write";
    case RefusalReason::EncodingWriteFailed:
        return "the picture could not be encoded (a write failed)";
    case RefusalReason::EncodingFailed:
        return "the picture could not be encoded" + bracketed;
    case RefusalReason::NoPictureToWrite:
        return "there is no picture to write";
    case RefusalReason::NoDataForPart:
        return "the file holds no data for part of the picture";
    case RefusalReason::TilePartBeyondGrid:
        // first is the tile that the tile-part names, second the number of tiles in the grid.
        return QString("a tile-part names tile %1, but the picture has %2 tiles").arg(first).arg(second);
    case RefusalReason::TilesBeyondNames:
        return QString("the code stream lays out %1 tiles, more than the %2 that its tile-parts can name")
            .arg(first)
            .arg(MaxJpeg2000Tiles);
    case RefusalReason::TooManyComponents:
        // %2 is MaxJpeg2000Components, 4.
        return QString("the picture has %1 colour components, more than the %2 that are taken")
            .arg(first)
            .arg(MaxJpeg2000Components);
    case RefusalReason::ComponentBitsBeyondBound:
        return QString("its colour components have %1 bits, more than the %2 that are taken")
            .arg(first)
            .arg(MaxJpeg2000Precision);
    case RefusalReason::TooManyTileResolutions:
        // %2 is MaxJpeg2000TileResolutions, 131072.
        return QString("its tiles, colour components and resolutions make %1 parts to decode, more than the %2 that "
                       "are taken")
            .arg(first)
            .arg(MaxJpeg2000TileResolutions);
    case RefusalReason::OneSamplePrecincts:
        return "it has precincts of one sample above the lowest resolution, which the standard does not allow";
    case RefusalReason::CodeBlockWork:
        // %2 is MaxJpeg2000DecodingWork, 1048576.
        return QString("its code-blocks, precincts and layers ask for the work of %1 code-blocks, more than the %2 "
                       "that are taken")
            .arg(first)
            .arg(MaxJpeg2000DecodingWork);
    case RefusalReason::ColourSpaceNotTaken:
        return QString("its colours are in the %1 colour space, which is not taken").arg(words);
    case RefusalReason::ColourSpaceChannels:
        // words names the colour space and first the number of channels, with the noun singular
        // for one: "as 1 channel", "as 2 channels".
        return QString("its colours are in the %1 colour space, which does not come as %2 %3")
            .arg(words)
            .arg(first)
            .arg(first == 1 ? "channel" : "channels");
    case RefusalReason::OutOfMemory:
        return "out of memory";
    case RefusalReason::CodecNotSetUpToRead:
    case RefusalReason::CodecNotSetUpToWrite:
        return "the codec could not be set up" + bracketed;
    case RefusalReason::DecoderNotSetUp:
        return "the decoder could not be set up" + bracketed;
    case RefusalReason::EncoderNotSetUp:
        return "the encoder could not be set up" + bracketed;
    case RefusalReason::NotReadableFile:
        // With codec Png, RefusalText gives "PNG: not a readable PNG file", followed by the
        // library's words in brackets when it gave any.
        return QString("not a readable %1 file").arg(FormatName(refusal.codec)) + bracketed;
    case RefusalReason::Undecodable:
        return "the picture data cannot be decoded" + bracketed;
    case RefusalReason::ComponentMalformed:
        return "a colour component is missing or malformed" + bracketed;
    case RefusalReason::FileNotRead:
        return "the file cannot be read";
    case RefusalReason::HeaderInconsistent:
        return "the code stream's header cannot be read consistently";
    case RefusalReason::PngChunkLength:
        return QString("the PNG data is damaged (a chunk claims %1 bytes)").arg(first);
    case RefusalReason::PngTooManyIdatChunks:
        // first is the bound for this file: unlike the other PNG bounds, it is no fixed constant,
        // as it grows with the picture's rows and compressed data (PictureLimits.h).
        return QString("the PNG data is split into more than %1 IDAT chunks, more than the picture's rows and data "
                       "need")
            .arg(first);
    case RefusalReason::PngTooManyMetadataChunks:
        return QString("the file holds more than %1 chunks of metadata").arg(MaxPngAncillaryChunks);
    case RefusalReason::PngMetadataChunkTooLarge:
        return QString("the file holds a %1 chunk of %2 bytes, more than the %3 that metadata may take")
            .arg(words)
            .arg(first)
            .arg(MaxPngAncillaryChunkBytes);
    case RefusalReason::PngChunkLengthWrong:
        // words names the chunk, first is its length, and second and third are the least and most
        // it may hold, worded by LengthsText: first 10 with 13 and 13 gives "holds 10 bytes, where
        // it takes 13".
        return QString("the PNG data is damaged (its %1 chunk holds %2 bytes, where it takes %3)")
            .arg(words)
            .arg(first)
            .arg(LengthsText(second, third));
    case RefusalReason::PngDataAfterRows:
        // %1 is MaxPngDataAfterRows, 4096 bytes.
        return QString("the compressed picture data goes on after the picture's last row for more than the %1 bytes "
                       "that end a picture")
            .arg(MaxPngDataAfterRows);
    case RefusalReason::PngUndecodable:
        return QString("the PNG data cannot be decoded (%1)").arg(words);
    case RefusalReason::NoMemoryToCompress:
        return "not enough memory to compress the picture";
    case RefusalReason::CompressionFailed:
        return "the picture could not be compressed";
    case RefusalReason::ProfileNotCompressed:
        return "the colour profile could not be compressed";
    case RefusalReason::PartShortOfData:
        return "the file holds less data than part of the picture needs";
    case RefusalReason::TiffNoSizeOrColourKind:
        return "the picture has no size or no colour kind";
    case RefusalReason::TooManySamples:
        return QString("its pixels have %1 samples, more than the %2 that are taken").arg(first).arg(MaxTiffSamples);
    case RefusalReason::SampleBitsBeyondBound:
        return QString("its samples have %1 bits, more than the %2 that are taken").arg(first).arg(MaxTiffBits);
    case RefusalReason::FloatingPointSamples:
        return "its samples are floating-point numbers, which are not taken";
    case RefusalReason::NoStripsOrTiles:
        return "the picture has no strips or tiles";
    case RefusalReason::TooManyStripsOrTiles:
        // %2 is MaxTiffChunks, 1048576.
        return QString("the picture is cut into %1 strips or tiles, more than the %2 that are taken")
            .arg(first)
            .arg(MaxTiffChunks);
    case RefusalReason::StripsBeyondPicture:
        // first is the decoded bytes of one strip or tile, second how many there are, and third
        // the bytes of the whole picture.
        return QString("its strips or tiles decode to %1 bytes each (%2 of them), far more than the %3 of the whole "
                       "picture")
            .arg(first)
            .arg(second)
            .arg(third);
    case RefusalReason::PaletteMissing:
        return "the palette is missing";
    case RefusalReason::TilesNotOnWholeBytes:
        return "its tiles do not start on whole bytes";
    case RefusalReason::KindNotSupported:
        return "this kind of picture is not supported" + bracketed;
    case RefusalReason::FileNotStarted:
        return "the file could not be started" + bracketed;
    case RefusalReason::TagsNotSet:
        return "the picture's tags could not be set" + bracketed;
    case RefusalReason::PictureNotWritten:
        return "the picture could not be written" + bracketed;
    case RefusalReason::NoMemory:
        return "not enough memory";
    case RefusalReason::FileNotOpened:
    // These reasons have no fixed wording: their message is the refusal's words alone, empty when
    // it has none.
    case RefusalReason::ReaderFailed:
    case RefusalReason::NoWriterForFormat:
    case RefusalReason::WriterFailed:
    case RefusalReason::WriteFailed:
        break;
    }
    // A reason value outside the enumeration also ends here, with the words as its message.
    return words;
}

}  // namespace

QString RefusalText(const Refusal& refusal)
{
    // Example: codec Jpeg with JpegScansMissing gives "JPEG: the JPEG data ends before the picture
    // is complete (scans of its detail are missing)".
    if (refusal.codec == RefusalCodec::None)
        return ReasonText(refusal);
    return FormatName(refusal.codec) + ": " + ReasonText(refusal);
}
