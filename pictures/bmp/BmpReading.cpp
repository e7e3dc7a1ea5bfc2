// BMP files: the headers are read once, the picture's size is judged and its
// data checked whole before the picture takes memory; then the rows are
// turned into pixels in one pass over the data.

#include "BmpReading.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "BmpHeaders.h"
#include "BmpPixels.h"
#include "BmpRunLength.h"
#include "ImageCodecError.h"
#include "PictureLimits.h"

namespace {

// Uncompressed rows are read in blocks of about this many bytes.
constexpr qint64 ReadBlockBytes = qint64{1} << 20;

[[noreturn]] void Refuse(const Refusal& refusal)
{
    throw ImageCodecError(refusal);
}

void RefuseProblem(const std::optional<Refusal>& problem)
{
    if (problem)
        Refuse(*problem);
}

// The picture's row that the file's row `fileRow` is.
QRgb* PictureRow(QImage& image, const BmpLayout& layout, qint64 fileRow)
{
    const qint64 row = layout.topDown ? fileRow : layout.rows - 1 - fileRow;
    return reinterpret_cast<QRgb*>(image.scanLine(int(row)));
}

void RefuseStrayIndex(const BmpPalette& palette)
{
    if (palette.StrayIndex() >= 0)
        Refuse(Refusal(RefusalReason::BmpStrayIndex, palette.StrayIndex(), palette.Colours() - 1));
}

// Uncompressed rows, each turned by `turn(bytes, out)`.
template <typename Turn>
void ReadRows(QIODevice& file, const BmpLayout& layout, QImage& image, Turn turn)
{
    const qint64 rowBytes = layout.RowBytes();
    const qint64 rowsPerBlock = std::max<qint64>(1, ReadBlockBytes / rowBytes);
    std::vector<uchar> block(std::size_t(std::min(rowsPerBlock, layout.rows) * rowBytes));
    if (!file.seek(layout.dataStart))
        Refuse(RefusalReason::CutShort);
    for (qint64 first = 0; first < layout.rows; first += rowsPerBlock) {
        const qint64 count = std::min(rowsPerBlock, layout.rows - first);
        if (file.read(reinterpret_cast<char*>(block.data()), count * rowBytes) != count * rowBytes)
            Refuse(RefusalReason::CutShort);
        for (qint64 i = 0; i < count; ++i)
            turn(block.data() + i * rowBytes, PictureRow(image, layout, first + i));
    }
}

// The pixels of run-length data, a row at a time: the indices of the current
// row, those passed over left at 0.
class RunLengthRows {
public:
    static constexpr bool TakesPixels = true;

    RunLengthRows(const BmpLayout& layout, QImage& image, BmpPalette& palette)
        : layout_(layout), image_(image), palette_(palette), indices_(std::size_t(layout.width), 0)
    {}

    void Pixels(qint64 x, int count, const quint8* indices)
    {
        std::copy(indices, indices + count, indices_.begin() + x);
    }

    void NextRow()
    {
        palette_.IndexRow(indices_.data(), image_.width(), PictureRow(image_, layout_, row_++));
        std::fill(indices_.begin(), indices_.end(), 0);
    }

    // The rows after the end of the picture's data.
    void Finish()
    {
        while (row_ < layout_.rows)
            NextRow();
    }

private:
    const BmpLayout& layout_;
    QImage& image_;
    BmpPalette& palette_;
    std::vector<quint8> indices_;
    qint64 row_ = 0;
};

void DecodeRuns(QIODevice& file, const BmpLayout& layout, QImage& image)
{
    BmpPalette palette(layout.palette);
    RunLengthRows rows(layout, image, palette);
    RefuseProblem(WalkBmpRuns(file, layout, rows));
    rows.Finish();
    RefuseStrayIndex(palette);
}

void DecodeIndexed(QIODevice& file, const BmpLayout& layout, QImage& image)
{
    BmpPalette palette(layout.palette);
    const int width = image.width();
    ReadRows(file, layout, image,
             [&](const uchar* bytes, QRgb* out) { palette.PackedRow(bytes, layout.bitsPerPixel, width, out); });
    RefuseStrayIndex(palette);
}

void DecodeDirect(QIODevice& file, const BmpLayout& layout, QImage& image)
{
    BmpDirectPixels pixels(layout);
    const int width = image.width();
    ReadRows(file, layout, image, [&](const uchar* bytes, QRgb* out) { pixels.Row(bytes, width, out); });
}

}  // namespace

QImage DecodeBmp(QIODevice& device, std::int64_t maxPixels)
{
    const BmpHeaders headers = ReadBmpHeaders(device);
    if (!headers.isBmp)
        Refuse(RefusalReason::NotBmp);
    RefuseProblem(headers.problem);
    const BmpLayout& layout = headers.layout;
    if (ExceedsPictureLimit(layout.width, layout.rows, maxPixels))
        Refuse(Refusal(RefusalReason::PictureTooLarge, layout.width, layout.rows));
    // A small file that claims a large picture costs no memory: its data is
    // checked whole first.
    RefuseProblem(BmpDataProblem(device, layout));
    QImage image(int(layout.width), int(layout.rows), QImage::Format_ARGB32);
    if (image.isNull())
        Refuse(RefusalReason::NoMemoryForPicture);
    switch (layout.coding) {
    case BmpCoding::RunLength8:
    case BmpCoding::RunLength4:
        DecodeRuns(device, layout, image);
        break;
    case BmpCoding::Indexed:
        DecodeIndexed(device, layout, image);
        break;
    case BmpCoding::Direct:
        DecodeDirect(device, layout, image);
        break;
    }
    // The resolution goes with the picture into a file it is saved as.
    if (layout.pixelsPerMetreX > 0 && layout.pixelsPerMetreY > 0) {
        image.setDotsPerMeterX(layout.pixelsPerMetreX);
        image.setDotsPerMeterY(layout.pixelsPerMetreY);
    }
    return image;
}
