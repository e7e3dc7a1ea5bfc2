#pragma once
// Why a picture file is not read or written. Each refusal has a reason, one
// for each message the user can be shown, with the details that its message
// names; each reason belongs to one of the kinds below, those that users
// meet. RefusalText gives a reason's message, and is the only place that
// words it.

#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>

// The kinds of refusal that users meet.
enum class PictureRefusal : std::uint8_t {
    // The name leads to a folder, a named pipe, a device or a socket: reading
    // it would block or never end, and a save would put a file in its place.
    NotRegularFile,
    // The file is larger than any picture that opens can be.
    FileTooLarge,
    // The picture has more pixels than a picture that opens may have.
    PictureTooLarge,
    // The file ends before the end of its picture's data.
    CutShort,
    // The data breaks its format's rules: a run or a tile-part that leaves the
    // picture, a colour that the palette lacks, a missing tile, a header that
    // contradicts itself.
    Damaged,
    // Decoding would ask for more work or memory than any picture that opens
    // needs: too many components, scans, code-blocks, strips or tiles, chunks.
    TooMuchWork,
    // A kind of picture that is not read: its depth, compression, colour
    // space or header.
    NotSupported,
    // The file does not hold a picture of the format that its name gives.
    NotOfItsFormat,
    // A decoding library stopped on the data and gave its own words: damaged
    // or of a kind that it does not read, without saying which.
    DecoderRefused,
    // The file's name gives no format that is read or written.
    UnknownFormat,
    // The memory for the picture could not be had.
    NotEnoughMemory,
    // The system refused: the file is missing, may not be read or written,
    // the disk failed... with the system's own reason.
    SystemError,
    // A write of a saved file failed (a full disk), with the system's reason.
    WriteFailed,
    // An encoding library failed while it made the file.
    EncoderFailed,
    // There is no picture to save.
    NoPicture,
    // A save would follow a link that another user made in a folder open to
    // everyone, which may point anywhere.
    LinkNotFollowed,
};

// Every reason, one for each message. A reason's details are named after it.
enum class RefusalReason : std::uint8_t {
    // What the name leads to, when it is read.
    IsFolder,
    IsNamedPipe,
    IsDevice,
    IsSocket,
    IsOtherThanRegularFile,
    // The file's size in bytes.
    FileTooLarge,
    // The picture's width and height.
    PictureTooLarge,
    NoMemoryForPicture,
    // The system's error.
    SystemError,
    // A file that could not be taken over from its descriptor; Qt's words.
    FileNotOpened,
    // A format of the table of picture formats without a reader (none is).
    NoReaderForFormat,
    // Qt's writer has no codec for the format, or failed; Qt's words.
    NoWriterForFormat,
    WriterFailed,
    CutShort,
    CompressedDataDamaged,
    NotBmp,
    // The info header's size in bytes.
    BmpInfoHeaderSize,
    // The bits per pixel.
    BmpDepth,
    // The compression method's number.
    BmpCompressionUnknown,
    // The compression method's name.
    BmpCompressionNotRead,
    // The compression method's number, the bits per pixel.
    BmpCompressionDepth,
    // The channel (0 red, 1 green, 2 blue, 3 alpha), its bit field.
    BmpBitFieldRuns,
    // The width and the height as the header gives them.
    BmpSides,
    // The colour planes that the header gives.
    BmpPlanes,
    // The palette colours that the header announces, the bits per pixel.
    BmpPaletteSize,
    // The colour number used, the palette's last.
    BmpStrayIndex,
    // What a save would replace is not a regular file (a named pipe, a socket).
    SaveTargetNotRegular,
    LinkOfAnotherUser,
    // A write of a saved file failed; the device's words (the system's).
    WriteFailed,
    // Qt's reader failed on a pasted picture; Qt's words.
    ReaderFailed,
    // The file's name has no extension; the extension as shown (words) is
    // not one of a picture format.
    NoExtension,
    NotAPictureExtension,
    // libjpeg's warning (words) that the data is damaged.
    JpegDataDamaged,
    // The rows of pixels that a scan decoded after its data ended.
    JpegScanEndsEarly,
    JpegScansMissing,
    JpegTooManyScans,
    // libjpeg ran out of the memory that it may take.
    DecodingMemoryBeyondBound,
    // libjpeg's error (words).
    JpegUndecodable,
    // The number of colour channels.
    JpegChannels,
    // The bytes that decoding would take.
    DecodingMemory,
    NoArgbPictureToWrite,
    EncodingWriteFailed,
    // The encoder's words, if any.
    EncodingFailed,
    // A writer was given no picture (its codec names itself).
    NoPictureToWrite,
    NoDataForPart,
    // The tile that a tile-part names, the picture's tiles.
    TilePartBeyondGrid,
    // The tiles of the grid.
    TilesBeyondNames,
    // The colour components.
    TooManyComponents,
    // The bits of the deepest component.
    ComponentBitsBeyondBound,
    // The tile-component resolutions.
    TooManyTileResolutions,
    OneSamplePrecincts,
    // The work, counted in code-blocks.
    CodeBlockWork,
    // The colour space's name (words).
    ColourSpaceNotTaken,
    // The colour space's name (words), the channels that decoding gives.
    ColourSpaceChannels,
    OutOfMemory,
    // These four, and the three after them, end with the library's words in
    // brackets when it gave any.
    CodecNotSetUpToRead,
    CodecNotSetUpToWrite,
    DecoderNotSetUp,
    EncoderNotSetUp,
    // The file is not of the format of its codec, which RefusalCodec names.
    NotReadableFile,
    Undecodable,
    ComponentMalformed,
    FileNotRead,
    HeaderInconsistent,
    // The length that a PNG chunk claims.
    PngChunkLength,
    // The IDAT chunks that the file may have.
    PngTooManyIdatChunks,
    PngTooManyMetadataChunks,
    // The chunk's name (words), its length.
    PngMetadataChunkTooLarge,
    // The chunk's name (words), its length, the least and the most that it takes.
    PngChunkLengthWrong,
    PngDataAfterRows,
    // libpng's error, and its warning after ": " if it gave one (words).
    PngUndecodable,
    NoMemoryToCompress,
    CompressionFailed,
    ProfileNotCompressed,
    PartShortOfData,
    TiffNoSizeOrColourKind,
    // The samples of a pixel.
    TooManySamples,
    // The bits of a sample.
    SampleBitsBeyondBound,
    FloatingPointSamples,
    NoStripsOrTiles,
    // The strips or tiles.
    TooManyStripsOrTiles,
    // The bytes of one strip or tile, their number, the bytes of the picture.
    StripsBeyondPicture,
    PaletteMissing,
    TilesNotOnWholeBytes,
    // These four end with libtiff's words in brackets when it gave any.
    KindNotSupported,
    FileNotStarted,
    TagsNotSet,
    PictureNotWritten,
    NoMemory,
};

// The kind of a reason.
PictureRefusal KindOf(RefusalReason reason);

// The codec whose name goes before a refusal's message ("JPEG: "), as the
// writers and the TIFF and JPEG 2000 readers give theirs; None for the
// others.
enum class RefusalCodec : std::uint8_t { None, Jpeg, Png, Tiff, Jpeg2000 };

// A refusal: its reason and the details that its message names.
struct Refusal {
    RefusalReason reason;
    // Numbers in the order that the message names them.
    std::array<qint64, 3> numbers{};
    // The system's error (SystemError).
    std::error_code error;
    // Words that are not the program's own (a library's, Qt's, the system's
    // as a device gives them), or a name.
    QString words;
    RefusalCodec codec = RefusalCodec::None;

    Refusal(RefusalReason why, qint64 first = 0, qint64 second = 0, qint64 third = 0)
        : reason(why), numbers{first, second, third}
    {}
    Refusal(RefusalReason why, QString given, qint64 first = 0, qint64 second = 0, qint64 third = 0)
        : reason(why), numbers{first, second, third}, words(std::move(given))
    {}
    explicit Refusal(std::error_code systemError) : reason(RefusalReason::SystemError), error(systemError) {}

    // This refusal as `by` gives it, its name before the message.
    Refusal By(RefusalCodec by) const
    {
        Refusal given = *this;
        given.codec = by;
        return given;
    }

    bool operator==(const Refusal&) const = default;
};

// The refusal for an errno value.
Refusal SystemRefusal(int error);

// The message for the refusal, after the file's name: the reason alone, with
// the codec's name before it when it has one.
QString RefusalText(const Refusal& refusal);
