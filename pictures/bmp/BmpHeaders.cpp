// The headers of a BMP file. Where other readers differ, the format's own
// documents decide: the sides of the OS/2 core header are unsigned, the
// 52-byte header holds no alpha field, the fourth byte of a 32-bit pixel
// without bit fields is unused (not alpha), 2 bits per pixel index a palette
// (Windows CE), and the palette entries of every header but the 12-byte one
// take four bytes.

#include "BmpHeaders.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr qint64 FileHeaderBytes = 14;
// The largest info header and the four bit fields that may follow one.
constexpr qint64 MostHeaderBytes = FileHeaderBytes + 124 + 16;

enum BmpCompression : quint32 {
    Uncompressed = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    Jpeg = 4,
    Png = 5,
    AlphaBitFields = 6,
};

// The header's bytes, read little-endian at offsets from the file's start.
class HeaderBytes {
public:
    explicit HeaderBytes(QByteArray bytes) : bytes_(std::move(bytes)) {}

    qint64 Size() const { return bytes_.size(); }

    template <typename Number>
    Number At(qint64 offset) const
    {
        return qFromLittleEndian<Number>(bytes_.constData() + offset);
    }

private:
    QByteArray bytes_;
};

bool IsKnownInfoHeader(quint32 size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// The refusal of a compression method that is not read; none for the
// methods that are. The 64-byte OS/2 header gives 3 and 4 other meanings.
std::optional<Refusal> UnreadCompression(quint32 compression, quint32 infoSize)
{
    const bool os2 = infoSize == 64;
    QString name;
    if (compression == BitFields && os2)
        name = "Huffman 1D";
    else if (compression == Jpeg)
        name = os2 ? "RLE24" : "JPEG";
    else if (compression == Png && !os2)
        name = "PNG";
    else if (compression > AlphaBitFields || (os2 && compression > Rle4))
        return Refusal(RefusalReason::BmpCompressionUnknown, compression);
    else
        return std::nullopt;
    return Refusal(RefusalReason::BmpCompressionNotRead, name);
}

// The coding of the pixels, or a refusal in `problem` when the depth does not
// go with the compression.
BmpCoding CodingOf(quint32 compression, int bits, std::optional<Refusal>& problem)
{
    const bool indexedDepth = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    const bool directDepth = bits == 16 || bits == 24 || bits == 32;
    if (!indexedDepth && !directDepth)
        problem = Refusal(RefusalReason::BmpDepth, bits);
    else if ((compression == Rle8 && bits != 8) || (compression == Rle4 && bits != 4) ||
             ((compression == BitFields || compression == AlphaBitFields) && !directDepth))
        problem = Refusal(RefusalReason::BmpCompressionDepth, compression, bits);
    if (compression == Rle8)
        return BmpCoding::RunLength8;
    if (compression == Rle4)
        return BmpCoding::RunLength4;
    return indexedDepth ? BmpCoding::Indexed : BmpCoding::Direct;
}

// A bit field must be one run of bits (or none).
std::optional<Refusal> FieldProblem(quint32 field, int channel)
{
    const quint32 run = field >> std::countr_zero(field | 0x80000000u);
    if ((run & (run + 1)) == 0)
        return std::nullopt;
    return Refusal(RefusalReason::BmpBitFieldRuns, channel, field);
}

// The bit fields of direct pixels: the defaults of uncompressed files, or
// the file's own, from the info header as far as it holds them and from
// after a 40-byte one. Returns where the headers end.
qint64 ReadFields(const HeaderBytes& head, quint32 infoSize, quint32 compression, BmpLayout& layout,
                  std::optional<Refusal>& problem)
{
    const qint64 infoEnd = FileHeaderBytes + infoSize;
    if (compression != BitFields && compression != AlphaBitFields) {
        if (layout.bitsPerPixel == 16)
            layout.fields = {0x7C00, 0x03E0, 0x001F, 0};
        else
            layout.fields = {0xFF0000, 0x00FF00, 0x0000FF, 0};
        return infoEnd;
    }
    const int wanted = compression == AlphaBitFields ? 4 : 3;
    const int inHeader = infoSize >= 56 ? 4 : infoSize >= 52 ? 3 : 0;
    const int following = std::max(0, wanted - inHeader);
    const qint64 headersEnd = infoEnd + 4 * following;
    if (head.Size() < headersEnd) {
        problem = RefusalReason::CutShort;
        return headersEnd;
    }
    const quint32 pixelBits = layout.bitsPerPixel == 32 ? 0xFFFFFFFF : (1u << layout.bitsPerPixel) - 1;
    for (int channel = 0; channel < std::max(wanted, inHeader); ++channel) {
        const qint64 at = channel < inHeader ? FileHeaderBytes + 40 + 4 * channel : infoEnd + 4 * (channel - inHeader);
        // Bits beyond the pixel's read as 0: a field there is none.
        layout.fields[std::size_t(channel)] = head.At<quint32>(at) & pixelBits;
        if (!problem)
            problem = FieldProblem(layout.fields[std::size_t(channel)], channel);
    }
    layout.alpha = layout.fields[3] != 0 ? BmpAlpha::FromField : BmpAlpha::Opaque;
    return headersEnd;
}

// The palette that starts at `start`, of `count` entries.
std::optional<Refusal> ReadPalette(QIODevice& file, qint64 start, int count, int entryBytes, QList<QRgb>& palette)
{
    QByteArray bytes;
    if (file.seek(start))
        bytes = file.read(qint64(count) * entryBytes);
    if (bytes.size() < qint64(count) * entryBytes)
        return RefusalReason::CutShort;
    const auto* entry = reinterpret_cast<const uchar*>(bytes.constData());
    palette.reserve(count);
    for (int i = 0; i < count; ++i, entry += entryBytes)
        palette << qRgb(entry[2], entry[1], entry[0]);
    return std::nullopt;
}

}  // namespace

BmpHeaders ReadBmpHeaders(QIODevice& file)
{
    BmpHeaders headers;
    if (!file.seek(0))
        return headers;
    const HeaderBytes head(file.read(MostHeaderBytes));
    headers.isBmp = head.Size() >= 2 && head.At<quint16>(0) == 0x4D42;  // "BM"
    if (!headers.isBmp)
        return headers;
    std::optional<Refusal>& problem = headers.problem;
    BmpLayout& layout = headers.layout;
    if (head.Size() < FileHeaderBytes + 4) {
        problem = RefusalReason::CutShort;
        return headers;
    }
    const quint32 infoSize = head.At<quint32>(FileHeaderBytes);
    if (!IsKnownInfoHeader(infoSize)) {
        problem = Refusal(RefusalReason::BmpInfoHeaderSize, infoSize);
        return headers;
    }
    if (head.Size() < FileHeaderBytes + infoSize) {
        problem = RefusalReason::CutShort;
        return headers;
    }

    const bool core = infoSize == 12;
    const quint16 planes = head.At<quint16>(core ? 22 : 26);
    quint32 compression = Uncompressed;
    quint32 coloursUsed = 0;
    qint64 height = 0;
    if (core) {
        layout.width = head.At<quint16>(18);
        height = head.At<quint16>(20);
        layout.bitsPerPixel = head.At<quint16>(24);
    } else {
        layout.width = head.At<qint32>(18);
        height = head.At<qint32>(22);
        layout.bitsPerPixel = head.At<quint16>(28);
        compression = head.At<quint32>(30);
        layout.pixelsPerMetreX = head.At<qint32>(38);
        layout.pixelsPerMetreY = head.At<qint32>(42);
        coloursUsed = head.At<quint32>(46);
    }
    // A negative height means the rows run from the top.
    layout.topDown = height < 0;
    layout.rows = height < 0 ? -height : height;
    if (layout.width <= 0 || layout.rows == 0) {
        problem = Refusal(RefusalReason::BmpSides, layout.width, height);
        return headers;
    }
    if (planes != 1) {
        problem = Refusal(RefusalReason::BmpPlanes, planes);
        return headers;
    }
    problem = UnreadCompression(compression, infoSize);
    if (!problem)
        layout.coding = CodingOf(compression, layout.bitsPerPixel, problem);
    if (problem)
        return headers;

    qint64 paletteStart = FileHeaderBytes + infoSize;
    // The colours that the palette holds, and those of them that the indices
    // can reach.
    qint64 announcedColours = 0;
    int paletteColours = 0;
    if (layout.coding == BmpCoding::Direct) {
        paletteStart = ReadFields(head, infoSize, compression, layout, problem);
        if (problem)
            return headers;
    } else {
        const qint64 depthColours = qint64{1} << layout.bitsPerPixel;
        announcedColours = coloursUsed == 0 ? depthColours : coloursUsed;
        paletteColours = int(std::min(announcedColours, depthColours));
    }
    const int entryBytes = core ? 3 : 4;
    const qint64 paletteEnd = paletteStart + announcedColours * entryBytes;
    // An offset that points into the headers or at the palette's start is
    // one that its writer left out: the data follows the palette.
    const qint64 offset = head.At<quint32>(10);
    const bool offsetGiven = offset > paletteStart;
    layout.dataStart = offsetGiven ? offset : paletteEnd;
    // Colours past those that the indices reach are harmless when they lie
    // before the data; a count that runs past it (or past the file's end) is
    // no palette's but a damaged header's.
    if (announcedColours > paletteColours && paletteEnd > (offsetGiven ? offset : file.size())) {
        problem = Refusal(RefusalReason::BmpPaletteSize, announcedColours, layout.bitsPerPixel);
        return headers;
    }
    problem = ReadPalette(file, paletteStart, paletteColours, entryBytes, layout.palette);
    return headers;
}
