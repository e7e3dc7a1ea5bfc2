#include "ScramblingRun.h"

#include <new>
#include <stdexcept>

QImagePicture WorkingPicture(const QImage& shown, char16_t operation, TOutputSize outputSize, std::int32_t tileSize)
{
    QImagePicture work(shown);
    if (const std::optional<std::int32_t> limit = SizeLimit(outputSize); operation == OpEncode && limit)
        ResizeDownToMaxDimension(work, *limit, tileSize);
    return work;
}

QSize DecodedSize(const Picture& work)
{
    // Read into values of its own: the shared option values and the engine's
    // last header stay as they are.
    TVetHeader header;
    TScramblingOptions options;
    if (ReadHeader(work, header, options) != ResultSuccess)
        return QSize();
    return QSize(header.Width, header.Height);
}

QImage ResultPicture(TScramblingResult& run)
{
    if (run.Hn <= 0 || run.Wn <= 0)
        return QImage();
    // Laid over memory, a size beyond the block would read past its end.
    if (run.Hn > run.MatImgOut.Rows() || run.Wn > run.MatImgOut.Cols())
        throw std::length_error("the run reported a size beyond its output");
    const qsizetype bytesPerLine = qsizetype(run.MatImgOut.Cols()) * qsizetype(sizeof(std::uint32_t));
    std::uint32_t* block = run.MatImgOut.ReleaseBlock();
    QImage picture(reinterpret_cast<uchar*>(block), run.Wn, run.Hn, bytesPerLine, QImage::Format_ARGB32, FreePixelBlock,
                   block);
    if (picture.isNull()) {
        FreePixelBlock(block);
        throw std::bad_alloc();
    }
    return picture;
}
