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
    // A refusal given as text alone, by a reader or writer whose refusals are
    // not yet reasons; it goes once all of them give reasons.
    Unclassified,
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
    // Text alone, in `words` (see PictureRefusal::Unclassified).
    Worded,
};

// The kind of a reason.
PictureRefusal KindOf(RefusalReason reason);

// A refusal: its reason and the details that its message names.
struct Refusal {
    RefusalReason reason = RefusalReason::Worded;
    // Numbers in the order that the message names them.
    std::array<qint64, 2> numbers{};
    // The system's error (SystemError).
    std::error_code error;
    // Words that are not the program's own (a library's, Qt's, the system's
    // as a device gives them), or a name.
    QString words;

    Refusal() = default;
    Refusal(RefusalReason why, qint64 first = 0, qint64 second = 0) : reason(why), numbers{first, second} {}
    Refusal(RefusalReason why, QString given) : reason(why), words(std::move(given)) {}
    explicit Refusal(std::error_code systemError) : reason(RefusalReason::SystemError), error(systemError) {}

    bool operator==(const Refusal&) const = default;
};

// The refusal for an errno value.
Refusal SystemRefusal(int error);

// The message for the refusal, after the file's name: the reason alone.
QString RefusalText(const Refusal& refusal);
