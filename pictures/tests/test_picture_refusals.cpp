// The refusals of picture files: each reason's kind and the message the user
// is shown for it, and the message that names the file, read or saved. The
// other tests compare refusals; the words are checked here, once.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include "PictureFiles.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "TestPicture.h"

// Registering PictureRefusal as a metatype lets it serve as a data column and be fetched with
// QFETCH in everyReason.
Q_DECLARE_METATYPE(PictureRefusal)

char* toString(PictureRefusal kind)
{
    // QTest prints the two sides of a failed QCOMPARE with toString; a PictureRefusal is shown as
    // its integer value, so a failure reads as two numbers.
    return QTest::toString(int(kind));
}

namespace {

// One data row: the tag that names the row, the refusal given as input, and the kind and the
// message expected for it.
struct Expected {
    const char* name;
    // Built from a bare reason, or from a reason with details in braces; details are given only
    // where the message shows them.
    Refusal refusal;
    PictureRefusal kind;
    QString text;
};

// A refusal of the reason, with details where its message has them, its
// kind and its message. A reason without its case here does not build
// (-Wswitch).
Expected ExpectedOf(RefusalReason reason)
{
    using R = RefusalReason;
    using K = PictureRefusal;
    // Each case puts fixed numbers or words in the refusal, so its message can be written out
    // whole and compared word for word.
    switch (reason) {
    case R::IsFolder:
        return {"folder", reason, K::NotRegularFile, "it is a folder, not a picture file"};
    case R::IsNamedPipe:
        return {"named pipe", reason, K::NotRegularFile, "it is a named pipe, not a picture file"};
    case R::IsDevice:
        return {"device", reason, K::NotRegularFile, "it is a device, not a picture file"};
    case R::IsSocket:
        return {"socket", reason, K::NotRegularFile, "it is a socket, not a picture file"};
    case R::IsOtherThanRegularFile:
        return {"other than a regular file", reason, K::NotRegularFile, "it is not a regular file, not a picture file"};
    // The refusal carries only the file's size, 2147483649, one byte above the bound of 2147483648
    // that the message adds itself.
    case R::FileTooLarge:
        return {"file too large",
                {reason, 2147483649},
                K::FileTooLarge,
                "the file holds 2147483649 bytes, more than the 2147483648 that a picture of at most 100 megapixels "
                "can take"};
    // 10000 x 10001 makes 100010000 pixels, just over 100 megapixels. Unlike the other messages,
    // this one starts with a capital letter and ends with a full stop.
    case R::PictureTooLarge:
        return {"picture too large",
                {reason, 10000, 10001},
                K::PictureTooLarge,
                "The picture is too large to open: 10000 x 10001 pixels is more than 100 megapixels."};
    case R::NoMemoryForPicture:
        return {"no memory for the picture", reason, K::NotEnoughMemory, "not enough memory for the picture"};
    case R::SystemError:
        // The expected text is the system's own message for ENOENT, not words of the program's.
        return {"system error", SystemRefusal(ENOENT), K::SystemError, "No such file or directory"};
    case R::FileNotOpened:
        // Where a refusal carries only outside words, the message is those words alone, with
        // nothing added around them.
        return {"not opened", {reason, "Qt's words"}, K::SystemError, "Qt's words"};
    case R::NoReaderForFormat:
        return {"no reader", reason, K::UnknownFormat, "the picture format has no reader"};
    case R::NoWriterForFormat:
        return {"no writer", {reason, "Unsupported image format"}, K::UnknownFormat, "Unsupported image format"};
    case R::WriterFailed:
        return {"writer failed", {reason, "Image is empty"}, K::EncoderFailed, "Image is empty"};
    case R::CutShort:
        return {"cut short", reason, K::CutShort, "the file ends before the end of the picture data"};
    case R::CompressedDataDamaged:
        return {"compressed data damaged", reason, K::Damaged, "the compressed picture data is damaged"};
    case R::NotBmp:
        return {"not a BMP", reason, K::NotOfItsFormat, "the file holds no BMP picture"};
    // The detail 20 is one size of info header that is absent from the list the message gives.
    case R::BmpInfoHeaderSize:
        return {"BMP info header",
                {reason, 20},
                K::NotSupported,
                "the BMP info header has 20 bytes, where headers of 12, 40, 52, 56, 64, 108 and 124 bytes are read"};
    case R::BmpDepth:
        return {"BMP depth",
                {reason, 64},
                K::NotSupported,
                "the BMP picture has 64 bits per pixel, where 1, 2, 4, 8, 16, 24 and 32 are read"};
    case R::BmpCompressionUnknown:
        return {"BMP compression unknown",
                {reason, 9},
                K::NotSupported,
                "the BMP picture names compression method 9, which is unknown"};
    case R::BmpCompressionNotRead:
        return {"BMP compression not read",
                {reason, "Huffman 1D"},
                K::NotSupported,
                "the BMP picture is compressed as Huffman 1D, which is not read"};
    case R::BmpCompressionDepth:
        return {"BMP compression and depth",
                {reason, 1, 4},
                K::Damaged,
                "the BMP picture's compression method 1 does not go with 4 bits per pixel"};
    // 0xF00F0000 has its set bits in two runs with a gap of zero bits between them. The message
    // prints the field in lower-case hexadecimal.
    case R::BmpBitFieldRuns:
        return {"BMP bit field",
                {reason, 3, 0xF00F0000},
                K::Damaged,
                "the BMP bit field of alpha (0xf00f0000) is not one run of bits"};
    case R::BmpSides:
        // A negative width and a zero height are each shown as given, signs included.
        return {"BMP sides", {reason, -4, 0}, K::Damaged, "the BMP header gives the picture -4 x 0 pixels"};
    case R::BmpPlanes:
        return {
            "BMP planes", {reason, 3}, K::Damaged, "the BMP header gives 3 colour planes, where a BMP picture has 1"};
    case R::BmpPaletteSize:
        // With a depth of 8 bits, at most 256 colours can be used, far fewer than the 305402420
        // the detail announces.
        return {"BMP palette size",
                {reason, 305402420, 8},
                K::Damaged,
                "the BMP header announces 305402420 palette colours, more than 8 bits per pixel can use and more than "
                "fit before the picture data"};
    // The first detail is the colour used and the second is the last number the palette has, so 9
    // lies past the end at 3.
    case R::BmpStrayIndex:
        return {"BMP stray index",
                {reason, 9, 3},
                K::Damaged,
                "the BMP data uses colour number 9, but its palette ends at number 3"};
    case R::SaveTargetNotRegular:
        return {"save over other than a regular file", reason, K::NotRegularFile, "it is not a regular file"};
    case R::LinkOfAnotherUser:
        return {"link of another user", reason, K::LinkNotFollowed,
                "it is a link that another user made in a folder open to everyone, and such links are not followed"};
    case R::WriteFailed:
        return {"write failed", {reason, "No space left on device"}, K::WriteFailed, "No space left on device"};
    case R::ReaderFailed:
        return {"reader failed", {reason, "Unable to read image data"}, K::DecoderRefused, "Unable to read image data"};
    case R::NoExtension:
        return {"no extension", reason, K::UnknownFormat, "the file name has no extension"};
    case R::NotAPictureExtension:
        // The extension is quoted in the message, dot included.
        return {"not a picture extension",
                {reason, ".gif"},
                K::UnknownFormat,
                "\".gif\" is not the extension of a picture format that the program reads and writes"};
    case R::JpegDataDamaged:
        return {"JPEG data damaged",
                {reason, "Corrupt JPEG data: bad Huffman code"},
                K::Damaged,
                "the JPEG data is damaged (Corrupt JPEG data: bad Huffman code)"};
    // The detail, 112, is the number of pixel rows still owed when the scan's data ends.
    case R::JpegScanEndsEarly:
        return {"JPEG scan ends early",
                {reason, 112},
                K::Damaged,
                "the JPEG data is damaged (the data of a scan ends 112 rows of pixels before the end of the picture)"};
    case R::JpegScansMissing:
        return {"JPEG scans missing", reason, K::CutShort,
                "the JPEG data ends before the picture is complete (scans of its detail are missing)"};
    // This refusal carries no number; the bound of 16 scans comes from the message.
    case R::JpegTooManyScans:
        return {"JPEG too many scans", reason, K::TooMuchWork,
                "the JPEG data is split into more than 16 scans for one colour channel, more than a picture is ever "
                "stored in"};
    // This refusal carries no amount. The next one, DecodingMemory, names the memory it would
    // take.
    case R::DecodingMemoryBeyondBound:
        return {"decoding memory beyond the bound", reason, K::TooMuchWork,
                "decoding the picture would take more than the 1799 MB that a picture may take"};
    case R::JpegUndecodable:
        return {"JPEG undecodable",
                {reason, "Maximum supported image dimension is 65500 pixels"},
                K::DecoderRefused,
                "the JPEG data cannot be decoded (Maximum supported image dimension is 65500 pixels)"};
    case R::JpegChannels:
        return {"JPEG channels",
                {reason, 5},
                K::NotSupported,
                "the JPEG data has 5 colour channels, where a picture has 1, 3 or 4"};
    // The detail is in bytes, and the message shows it in MB of one million bytes: 1,800,000,000
    // bytes become 1800 MB, just over the bound of 1799.
    case R::DecodingMemory:
        return {"decoding memory",
                {reason, 1'800'000'000},
                K::TooMuchWork,
                "decoding the picture would take 1800 MB, more than the 1799 MB that a picture may take"};
    // By names the codec, which puts "JPEG: " before the reason's own message.
    case R::NoArgbPictureToWrite:
        return {"no 32-bit picture to write", Refusal(reason).By(RefusalCodec::Jpeg), K::NoPicture,
                "JPEG: there is no picture of 32-bit pixels to write"};
    case R::EncodingWriteFailed:
        return {"encoding write failed", Refusal(reason).By(RefusalCodec::Jpeg), K::WriteFailed,
                "JPEG: the picture could not be encoded (a write failed)"};
    case R::EncodingFailed:
        return {"encoding failed", Refusal(reason, "Bogus input colorspace").By(RefusalCodec::Jpeg), K::EncoderFailed,
                "JPEG: the picture could not be encoded (Bogus input colorspace)"};
    case R::NoPictureToWrite:
        return {"no picture to write", Refusal(reason).By(RefusalCodec::Png), K::NoPicture,
                "PNG: there is no picture to write"};
    case R::NoDataForPart:
        return {"no data for part", Refusal(reason).By(RefusalCodec::Jpeg2000), K::Damaged,
                "JPEG 2000: the file holds no data for part of the picture"};
    // Tile 6 is refused in a picture of 6 tiles, so tiles are counted from 0, and 6 lies one past
    // the last.
    case R::TilePartBeyondGrid:
        return {"tile-part beyond the grid",
                {reason, 6, 6},
                K::Damaged,
                "a tile-part names tile 6, but the picture has 6 tiles"};
    // 307200 tiles is more than the 65535 that tile-parts can name, so this row is refused.
    case R::TilesBeyondNames:
        return {"tiles beyond names",
                {reason, 307200},
                K::Damaged,
                "the code stream lays out 307200 tiles, more than the 65535 that its tile-parts can name"};
    case R::TooManyComponents:
        return {"too many components",
                {reason, 5},
                K::TooMuchWork,
                "the picture has 5 colour components, more than the 4 that are taken"};
    case R::ComponentBitsBeyondBound:
        return {"component bits",
                {reason, 17},
                K::NotSupported,
                "its colour components have 17 bits, more than the 16 that are taken"};
    // 131328 is 256 above the bound of 131072.
    case R::TooManyTileResolutions:
        return {"too many tile resolutions",
                {reason, 131328},
                K::TooMuchWork,
                "its tiles, colour components and resolutions make 131328 parts to decode, more than the 131072 that "
                "are taken"};
    case R::OneSamplePrecincts:
        return {"precincts of one sample", reason, K::Damaged,
                "it has precincts of one sample above the lowest resolution, which the standard does not allow"};
    // 1049794 is 1218 above the bound of 1048576.
    case R::CodeBlockWork:
        return {"code-block work",
                {reason, 1049794},
                K::TooMuchWork,
                "its code-blocks, precincts and layers ask for the work of 1049794 code-blocks, more than the "
                "1048576 that are taken"};
    case R::ColourSpaceNotTaken:
        return {"colour space not taken",
                {reason, "CIELab"},
                K::NotSupported,
                "its colours are in the CIELab colour space, which is not taken"};
    // The name of the colour space and the channel count both come from the details; the message
    // adds the rest.
    case R::ColourSpaceChannels:
        return {"colour space channels",
                {reason, "sYCC", 1},
                K::Damaged,
                "its colours are in the sYCC colour space, which does not come as 1 channel"};
    case R::OutOfMemory:
        return {"out of memory", Refusal(reason).By(RefusalCodec::Jpeg2000), K::NotEnoughMemory,
                "JPEG 2000: out of memory"};
    case R::CodecNotSetUpToRead:
        return {"codec not set up to read", Refusal(reason, "words").By(RefusalCodec::Jpeg2000), K::DecoderRefused,
                "JPEG 2000: the codec could not be set up (words)"};
    case R::CodecNotSetUpToWrite:
        return {"codec not set up to write", Refusal(reason).By(RefusalCodec::Jpeg2000), K::EncoderFailed,
                "JPEG 2000: the codec could not be set up"};
    case R::DecoderNotSetUp:
        return {"decoder not set up", Refusal(reason, "words").By(RefusalCodec::Jpeg2000), K::DecoderRefused,
                "JPEG 2000: the decoder could not be set up (words)"};
    case R::EncoderNotSetUp:
        return {"encoder not set up", Refusal(reason).By(RefusalCodec::Jpeg2000), K::EncoderFailed,
                "JPEG 2000: the encoder could not be set up"};
    case R::NotReadableFile:
        return {"not readable", Refusal(reason).By(RefusalCodec::Jpeg2000), K::NotOfItsFormat,
                "JPEG 2000: not a readable JPEG 2000 file"};
    case R::Undecodable:
        return {"undecodable", Refusal(reason, "tile 4 is damaged").By(RefusalCodec::Jpeg2000), K::DecoderRefused,
                "JPEG 2000: the picture data cannot be decoded (tile 4 is damaged)"};
    case R::ComponentMalformed:
        return {"component malformed", Refusal(reason).By(RefusalCodec::Jpeg2000), K::Damaged,
                "JPEG 2000: a colour component is missing or malformed"};
    case R::FileNotRead:
        return {"file not read", Refusal(reason).By(RefusalCodec::Jpeg2000), K::SystemError,
                "JPEG 2000: the file cannot be read"};
    case R::HeaderInconsistent:
        return {"header inconsistent", Refusal(reason).By(RefusalCodec::Jpeg2000), K::Damaged,
                "JPEG 2000: the code stream's header cannot be read consistently"};
    // The chunk length is given in hexadecimal and shown in decimal: 0x80000000 is 2147483648.
    case R::PngChunkLength:
        return {"PNG chunk length",
                {reason, 0x80000000},
                K::Damaged,
                "the PNG data is damaged (a chunk claims 2147483648 bytes)"};
    // The detail 67 appears in the message as the number of chunks that is exceeded.
    case R::PngTooManyIdatChunks:
        return {"PNG IDAT chunks",
                {reason, 67},
                K::TooMuchWork,
                "the PNG data is split into more than 67 IDAT chunks, more than the picture's rows and data need"};
    case R::PngTooManyMetadataChunks:
        return {"PNG metadata chunks", reason, K::TooMuchWork, "the file holds more than 1000 chunks of metadata"};
    // The chunk's name and its size both come from the details; the bound of 8000000 is the
    // message's own.
    case R::PngMetadataChunkTooLarge:
        return {"PNG metadata chunk too large",
                {reason, "tEXt", 8'000'001},
                K::TooMuchWork,
                "the file holds a tEXt chunk of 8000001 bytes, more than the 8000000 that metadata may take"};
    // The details are, in order, the chunk's name, the bytes it holds, and the least and most
    // bytes that it takes.
    case R::PngChunkLengthWrong:
        return {"PNG chunk of a wrong length",
                {reason, "tRNS", 5, 1, 4},
                K::Damaged,
                "the PNG data is damaged (its tRNS chunk holds 5 bytes, where it takes 1 to 4)"};
    case R::PngDataAfterRows:
        return {"PNG data after the rows", reason, K::TooMuchWork,
                "the compressed picture data goes on after the picture's last row for more than the 4096 bytes that "
                "end a picture"};
    case R::PngUndecodable:
        return {"PNG undecodable",
                {reason, "IDAT: CRC error"},
                K::DecoderRefused,
                "the PNG data cannot be decoded (IDAT: CRC error)"};
    case R::NoMemoryToCompress:
        return {"no memory to compress", Refusal(reason).By(RefusalCodec::Tiff), K::NotEnoughMemory,
                "TIFF: not enough memory to compress the picture"};
    case R::CompressionFailed:
        return {"compression failed", Refusal(reason).By(RefusalCodec::Png), K::EncoderFailed,
                "PNG: the picture could not be compressed"};
    case R::ProfileNotCompressed:
        return {"profile not compressed", Refusal(reason).By(RefusalCodec::Png), K::EncoderFailed,
                "PNG: the colour profile could not be compressed"};
    case R::PartShortOfData:
        return {"part short of data", Refusal(reason).By(RefusalCodec::Tiff), K::Damaged,
                "TIFF: the file holds less data than part of the picture needs"};
    case R::TiffNoSizeOrColourKind:
        return {"no size or colour kind", reason, K::Damaged, "the picture has no size or no colour kind"};
    case R::TooManySamples:
        return {"too many samples",
                {reason, 5},
                K::TooMuchWork,
                "its pixels have 5 samples, more than the 4 that are taken"};
    case R::SampleBitsBeyondBound:
        return {
            "sample bits", {reason, 32}, K::NotSupported, "its samples have 32 bits, more than the 16 that are taken"};
    case R::FloatingPointSamples:
        return {"floating-point samples", reason, K::NotSupported,
                "its samples are floating-point numbers, which are not taken"};
    case R::NoStripsOrTiles:
        return {"no strips or tiles", reason, K::Damaged, "the picture has no strips or tiles"};
    case R::TooManyStripsOrTiles:
        return {"too many strips or tiles",
                {reason, 1048577},
                K::TooMuchWork,
                "the picture is cut into 1048577 strips or tiles, more than the 1048576 that are taken"};
    // The details are the bytes of each strip or tile, their count and the whole picture's bytes:
    // 128 x 1048576 is 134217728 bytes, against 2048.
    case R::StripsBeyondPicture:
        return {"strips beyond the picture",
                {reason, 1048576, 128, 2048},
                K::TooMuchWork,
                "its strips or tiles decode to 1048576 bytes each (128 of them), far more than the 2048 of the whole "
                "picture"};
    case R::PaletteMissing:
        return {"palette missing", Refusal(reason).By(RefusalCodec::Tiff), K::Damaged, "TIFF: the palette is missing"};
    case R::TilesNotOnWholeBytes:
        return {"tiles not on whole bytes", Refusal(reason).By(RefusalCodec::Tiff), K::NotSupported,
                "TIFF: its tiles do not start on whole bytes"};
    case R::KindNotSupported:
        return {"kind not supported", Refusal(reason, "Sorry, can not handle image").By(RefusalCodec::Tiff),
                K::NotSupported, "TIFF: this kind of picture is not supported (Sorry, can not handle image)"};
    case R::FileNotStarted:
        return {"file not started", Refusal(reason).By(RefusalCodec::Tiff), K::EncoderFailed,
                "TIFF: the file could not be started"};
    case R::TagsNotSet:
        return {"tags not set", Refusal(reason, "words").By(RefusalCodec::Tiff), K::EncoderFailed,
                "TIFF: the picture's tags could not be set (words)"};
    case R::PictureNotWritten:
        return {"picture not written", Refusal(reason).By(RefusalCodec::Tiff), K::EncoderFailed,
                "TIFF: the picture could not be written"};
    case R::NoMemory:
        return {"not enough memory", Refusal(reason).By(RefusalCodec::Tiff), K::NotEnoughMemory,
                "TIFF: not enough memory"};
    }
    // Not a reason: a row that fails.
    return {"not a reason", reason, K::Damaged, "not a reason"};
}

// The last reason: the table runs up to it.
constexpr RefusalReason LastReason = RefusalReason::NoMemory;

}  // namespace

// The table of every reason is checked first, then the codec's name and outside words in messages,
// then messages that name a file, and last the messages that real loads and saves raise.
class TestPictureRefusals : public QObject {
    Q_OBJECT
private slots:
    // Each integer from 0 to LastReason is cast to a reason. This relies on the reasons being
    // numbered one after another from 0. A gap in the numbering lands on the fallback row, which
    // fails.
    void everyReason_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<PictureRefusal>("kind");
        QTest::addColumn<QString>("text");
        // A reason added after NoMemory is only covered once LastReason is moved to it.
        for (int value = 0; value <= int(LastReason); ++value) {
            const Expected expected = ExpectedOf(RefusalReason(value));
            QTest::newRow(expected.name) << expected.refusal << expected.kind << expected.text;
        }
    }
    // The message is compared both as RefusalText and as what() of an ImageCodecError that names
    // no file; both must be the same text.
    void everyReason()
    {
        QFETCH(Refusal, refusal);
        QFETCH(PictureRefusal, kind);
        QFETCH(QString, text);
        // KindOf takes the reason alone, so neither the details nor the codec can change a
        // refusal's kind.
        QCOMPARE(KindOf(refusal.reason), kind);
        QCOMPARE(RefusalText(refusal), text);
        const ImageCodecError error(refusal);
        // The error gives back, through Why, the refusal it was made from, details and codec
        // included.
        QCOMPARE(error.Why(), refusal);
        QCOMPARE(error.Kind(), kind);
        QCOMPARE(QString::fromStdString(error.what()), text);
    }

    // A codec's name goes before the message; a library's words, where the
    // message takes them in brackets, are left out with the brackets when
    // there are none.
    void codecAndWords_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("text");
        // failed is const, so By cannot change it; each row calls By on it afresh, and the first
        // row keeps no codec.
        const Refusal failed(RefusalReason::EncodingFailed);
        QTest::newRow("no codec, no words") << failed << "the picture could not be encoded";
        QTest::newRow("JPEG") << failed.By(RefusalCodec::Jpeg) << "JPEG: the picture could not be encoded";
        QTest::newRow("PNG") << failed.By(RefusalCodec::Png) << "PNG: the picture could not be encoded";
        QTest::newRow("TIFF") << failed.By(RefusalCodec::Tiff) << "TIFF: the picture could not be encoded";
        // The "%1" in the outside words is shown as it stands. Words are not treated as a pattern
        // to fill.
        QTest::newRow("JPEG 2000, words")
            << Refusal(RefusalReason::EncodingFailed, "the encoder's %1 words").By(RefusalCodec::Jpeg2000)
            << "JPEG 2000: the picture could not be encoded (the encoder's %1 words)";
        // Naming no codec adds no prefix, as in the first row. 20000 x 20000 is 400000000 pixels.
        QTest::newRow("too large, no codec name")
            << Refusal(RefusalReason::PictureTooLarge, 20000, 20000).By(RefusalCodec::None)
            << "The picture is too large to open: 20000 x 20000 pixels is more than 100 megapixels.";
    }
    // The same text must come both from RefusalText and from an ImageCodecError built from the
    // refusal.
    void codecAndWords()
    {
        QFETCH(Refusal, refusal);
        QFETCH(QString, text);
        QCOMPARE(RefusalText(refusal), text);
        QCOMPARE(QString::fromStdString(ImageCodecError(refusal).what()), text);
    }

    // Naming the file keeps the refusal; the name is taken as it is, signs
    // that look like the message's own places included. A pasted picture
    // has no file to name.
    void fileIsNamed_data()
    {
        // The action travels as an int and is cast back to PictureAction in fileIsNamed.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("message");
        // The name holds %1, %2, quotation marks and non-ASCII letters. It must appear unchanged,
        // inside quotation marks, before the reason's message.
        QTest::newRow("reading")
            << int(PictureAction::Reading)
            << "Cannot read the picture \"/tmp/%1 \"été\" %2.bmp\": the BMP picture has 64 bits per "
               "pixel, where 1, 2, 4, 8, 16, 24 and 32 are read";
        // The pasted row drops the file name, though fileIsNamed passes a name for every action.
        QTest::newRow("reading pasted")
            << int(PictureAction::ReadingPasted)
            << "Cannot read the pasted picture: the BMP picture has 64 bits per pixel, where 1, 2, 4, 8, 16, 24 and "
               "32 are read";
        QTest::newRow("saving")
            << int(PictureAction::Saving)
            << "Cannot save the picture \"/tmp/%1 \"été\" %2.bmp\": the BMP picture has 64 bits per "
               "pixel, where 1, 2, 4, 8, 16, 24 and 32 are read";
    }
    void fileIsNamed()
    {
        QFETCH(int, action);
        QFETCH(QString, message);
        // The reason carries a depth of 64, the same BMP depth refusal as in the table, so its
        // words are known.
        const ImageCodecError reason(Refusal(RefusalReason::BmpDepth, 64));
        const ImageCodecError named(PictureAction(action), "/tmp/%1 \"été\" %2.bmp", reason);
        // Naming the file wraps the error but keeps the same refusal, as Why shows.
        QCOMPARE(named.Why(), reason.Why());
        QCOMPARE(QString::fromStdString(named.what()), message);
    }

    // Loading and saving name the file in the messages that they raise.
    void loadAndSaveNameTheFile()
    {
        // The temporary folder and all that the test makes in it are removed when dir goes out of
        // scope.
        QTemporaryDir dir;
        // The folder's name ends in .png, so the name passes the extension check and the refusal
        // comes from the file's type.
        QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        const QString folder = dir.filePath("folder.png");
        try {
            // A load that returns instead of throwing ends the test at the QFAIL below.
            LoadImageFile(folder);
            QFAIL("a folder was read");
        } catch (const ImageCodecError& error) {
            QCOMPARE(error.Why(), Refusal(RefusalReason::IsFolder));
            QCOMPARE(QString::fromStdString(error.what()),
                     QString("Cannot read the picture \"%1\": it is a folder, not a picture file").arg(folder));
        }
        // The folder "missing" is never made, so the save must fail at the system level with
        // ENOENT.
        const QString missing = dir.filePath("missing/picture.png");
        try {
            SaveImageFile(TestPicture(4, 4), missing);
            QFAIL("a picture was saved in a missing folder");
        } catch (const ImageCodecError& error) {
            // The refusal equals SystemRefusal(ENOENT), and the message names the path that was
            // passed in, unchanged.
            QCOMPARE(error.Why(), SystemRefusal(ENOENT));
            QCOMPARE(QString::fromStdString(error.what()),
                     QString("Cannot save the picture \"%1\": No such file or directory").arg(missing));
        }
    }
};

QM_PICTURES_TEST_MAIN(TestPictureRefusals)
#include "test_picture_refusals.moc"
