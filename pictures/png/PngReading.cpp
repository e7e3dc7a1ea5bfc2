// PNG files through libpng. libpng stops through longjmp: everything that it
// skips is plain data, and pictures and reasons are made outside the guarded
// calls. The pixels follow Qt's PNG reader: the common layouts are decoded
// straight into 32-bit ARGB, the others into the layout that Qt's reader
// uses, then converted as it converts them.

#include "PngReading.h"

#include <array>
#include <csetjmp>
#include <utility>

#include <png.h>

#include "ImageCodecError.h"
#include "PictureLimits.h"

namespace {

// Everything that libpng's callbacks reach; plain data only.
struct PngReader {
    QIODevice* device = nullptr;
    bool readingRows = false;
    bool interlaced = false;
    quint32 height = 0;
    bool rowsDone = false;
    qint64 dataAfterRows = 0;
    bool readingEnd = false;
    bool cutShort = false;
    std::array<char, 256> message{};
    std::array<char, 256> warning{};
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    qstrncpy(reader->message.data(), message, reader->message.size());
    png_longjmp(png, 1);
}

// Warnings (an sRGB profile known to be slightly off, data after the end of
// the stream) leave the pixels whole, as for Qt's reader; the last one is
// kept, as it may say why an error follows.
void OnWarning(png_structp png, png_const_charp message)
{
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    qstrncpy(reader->warning.data(), message, reader->warning.size());
}

// Once the last row is done, libpng inflates what is left of the compressed
// stream, to its end and its checksum, before it hands the row back: it may
// read only a little for that. The chunks after the stream's end (further
// IDAT chunks, metadata) are read by png_read_end, which skips them whole
// after their CRC, uninflated.
void CountDataAfterRows(png_structp png, PngReader& reader, size_t length)
{
    if (!reader.readingRows || reader.readingEnd)
        return;
    if (!reader.rowsDone)
        reader.rowsDone = reader.interlaced ? png_get_current_pass_number(png) >= 7
                                            : png_get_current_row_number(png) >= reader.height;
    if (!reader.rowsDone)
        return;
    reader.dataAfterRows += static_cast<qint64>(length);
    if (reader.dataAfterRows > MaxPngDataAfterRows)
        png_error(png, "too much data after the rows");
}

// A file that ends early is cut short; but a missing CRC of IEND, the last
// four bytes of the file, is supplied, as Qt's reader does.
void ReadFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    CountDataAfterRows(png, *reader, length);
    const qint64 count = reader->device->read(reinterpret_cast<char*>(data), static_cast<qint64>(length));
    if (count == static_cast<qint64>(length))
        return;
    if (count == 0 && length == 4 && reader->device->atEnd()) {
        constexpr png_byte IendCrc[4] = {0xAE, 0x42, 0x60, 0x82};
        std::copy(std::begin(IendCrc), std::end(IendCrc), data);
        return;
    }
    reader->cutShort = true;
    png_error(png, "the file ends early");
}

// Runs libpng calls under its error exit; false when libpng stopped.
template <typename Steps>
bool Guarded(png_structp png, Steps&& steps)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    steps();
    return true;
}

// Destroys libpng's structures however the decode ends.
class PngGuard {
public:
    PngGuard(png_structp png, png_infop info) : png_(png), info_(info) {}
    PngGuard(const PngGuard&) = delete;
    PngGuard& operator=(const PngGuard&) = delete;
    ~PngGuard() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }

private:
    png_structp png_;
    png_infop info_;
};

[[noreturn]] void Refuse(Refusal refusal)
{
    throw ImageCodecError(std::move(refusal));
}

[[noreturn]] void RefuseStopped(const PngReader& reader)
{
    if (reader.cutShort)
        Refuse(RefusalReason::CutShort);
    if (reader.dataAfterRows > MaxPngDataAfterRows)
        Refuse(RefusalReason::PngDataAfterRows);
    QString detail = QString::fromLatin1(reader.message.data());
    if (reader.warning[0] != '\0')
        detail += QStringLiteral(": ") + QString::fromLatin1(reader.warning.data());
    Refuse({RefusalReason::PngUndecodable, detail});
}

// Only the chunks that make the pixels and the resolution are read; other
// metadata chunks are skipped by libpng without being inflated or stored.
void SkipMetadata(png_structp png)
{
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte TransparencyAndResolution[] = "tRNS\0pHYs";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, TransparencyAndResolution, 2);
}

constexpr bool LittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// 8-bit samples as 0xAARRGGBB in memory, with opaque alpha where the file
// has none.
void ToArgb32(png_structp png, int colourType, bool transparentColour)
{
    png_set_expand(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparentColour)
        png_set_filler(png, 0xFF, LittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    if (LittleEndian)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
}

// 16-bit samples in memory order, RGBA (RGBX when the file has no alpha).
QImage::Format ToRgba64(png_structp png, int colourType, bool transparentColour)
{
    QImage::Format format = QImage::Format_RGBA64;
    if (transparentColour) {
        png_set_expand(png);
    } else if (!(colourType & PNG_COLOR_MASK_ALPHA)) {
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
        format = QImage::Format_RGBX64;
    }
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (LittleEndian)
        png_set_swap(png);
    return format;
}

// The colours of a palette file of `bitDepth`, with the alpha of its tRNS
// chunk; the indices past the palette are opaque black, as libpng expands
// them.
QList<QRgb> PaletteColours(png_structp png, png_infop info, int bitDepth)
{
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    png_get_tRNS(png, info, &alpha, &alphaCount, &unused);
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours << qRgba(palette[i].red, palette[i].green, palette[i].blue, alpha && i < alphaCount ? alpha[i] : 0xFF);
    while (colours.size() < 1 << bitDepth)
        colours << qRgb(0, 0, 0);
    return colours;
}

// The grey levels of a grey file of up to 8 bits; its transparent grey
// (tRNS) is transparent black, or transparent white or black at 1 bit.
QList<QRgb> GreyColours(png_structp png, png_infop info, int bitDepth)
{
    const int count = 1 << bitDepth;
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i) {
        const int grey = i * 255 / (count - 1);
        colours << qRgb(grey, grey, grey);
    }
    png_bytep unused = nullptr;
    int unusedCount = 0;
    png_color_16p transparent = nullptr;
    if (png_get_tRNS(png, info, &unused, &unusedCount, &transparent) && transparent && transparent->gray < count)
        colours[transparent->gray] = bitDepth == 1 ? colours[transparent->gray] & 0x00FFFFFF : 0;
    return colours;
}

// The layout that the rows are decoded into, with libpng's transformations
// set for it.
struct RowLayout {
    QImage::Format format = QImage::Format_ARGB32;
    QList<QRgb> colours;
};

RowLayout ChooseLayout(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    RowLayout layout;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
        layout.format = QImage::Format_Indexed8;
        layout.colours = PaletteColours(png, info, bitDepth);
    } else if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth == 16 && !transparentColour) {
        if (LittleEndian)
            png_set_swap(png);
        layout.format = QImage::Format_Grayscale16;
    } else if (colourType == PNG_COLOR_TYPE_GRAY && (bitDepth < 8 || (bitDepth == 8 && transparentColour))) {
        png_set_packing(png);
        layout.format = QImage::Format_Indexed8;
        layout.colours = GreyColours(png, info, bitDepth);
    } else if (bitDepth == 16) {
        layout.format = ToRgba64(png, colourType, transparentColour);
    } else {
        ToArgb32(png, colourType, transparentColour);
    }
    return layout;
}

// The budget, from the header alone: the side limits are libpng's (it
// refuses larger sides itself); the picture and its decoded rows must keep
// to the bound for every picture.
void CheckBudget(quint32 width, quint32 height, const QImage::Format format)
{
    if (ExceedsPictureLimit(width, height, MaxEncodedPicturePixels))
        Refuse({RefusalReason::PictureTooLarge, width, height});
    const qint64 decodedBytes = qint64(width) * height * QImage::toPixelFormat(format).bitsPerPixel() / 8;
    if (decodedBytes > MaxDecodedPictureBytes)
        Refuse({RefusalReason::DecodingMemory, decodedBytes});
}

void ReadRows(png_structp png, QImage& image, int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height(); ++y)
            png_read_row(png, image.scanLine(y), nullptr);
}

}  // namespace

QImage DecodePng(QIODevice& device)
{
    const PngChunkWalk walk = WalkPngChunks(device);
    if (walk.problem)
        Refuse(*walk.problem);
    if (!device.seek(0))
        Refuse(RefusalReason::CutShort);

    PngReader reader;
    reader.device = &device;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    if (!png)
        Refuse(RefusalReason::NoMemoryForPicture);
    png_infop info = png_create_info_struct(png);
    const PngGuard destroy(png, info);
    if (!info)
        Refuse(RefusalReason::NoMemoryForPicture);
    png_set_read_fn(png, &reader, ReadFromDevice);
    // A CRC that does not match refuses the file, whatever the chunk: libpng
    // only warns of a metadata chunk's by default, and drops the chunk.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    // Files whose stream claims a smaller window than it uses, which Qt's
    // reader opens too.
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_set_user_limits(png, MaxPngSide, MaxPngSide);
    png_set_chunk_cache_max(png, MaxPngAncillaryChunks);
    png_set_chunk_malloc_max(png, MaxPngAncillaryChunkBytes);
    SkipMetadata(png);

    RowLayout layout;
    int passes = 1;
    if (!Guarded(png, [&] {
            png_read_info(png, info);
            layout = ChooseLayout(png, info);
            passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);
        }))
        RefuseStopped(reader);
    const quint32 width = png_get_image_width(png, info);
    const quint32 height = png_get_image_height(png, info);
    CheckBudget(width, height, layout.format);

    QImage image(static_cast<int>(width), static_cast<int>(height), layout.format);
    if (image.isNull())
        Refuse(RefusalReason::NoMemoryForPicture);
    if (!layout.colours.isEmpty())
        image.setColorTable(layout.colours);
    // The resolution goes with the picture into a file it is saved as.
    image.setDotsPerMeterX(static_cast<int>(png_get_x_pixels_per_meter(png, info)));
    image.setDotsPerMeterY(static_cast<int>(png_get_y_pixels_per_meter(png, info)));
    reader.interlaced = passes > 1;
    reader.height = height;
    reader.readingRows = true;
    if (!Guarded(png, [&] {
            ReadRows(png, image, passes);
            reader.readingEnd = true;
            png_read_end(png, nullptr);
        }))
        RefuseStopped(reader);
    if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        Refuse(RefusalReason::NoMemoryForPicture);
    return image;
}
