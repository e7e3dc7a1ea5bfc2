/*
 * Connects the view's QImage to the scrambling engine. WorkingPicture makes the engine's input,
 * RunScrambling passes the run options' fields to ImgScramblingBG, and ResultPicture turns the
 * output matrix into a QImage that takes over its pixel block. DecodedSize reads the size a
 * picture's header announces.
 */
#include "ScramblingRun.h"

#include <new>
#include <stdexcept>

QImagePicture WorkingPicture(const QImage& shown, char16_t operation, std::int32_t outputSize,
                             std::int32_t tileSize)
{
    QImagePicture work(shown);
    // Only an encode shrinks. Output size 1 resizes down to 950 and size 2 to 1200, with the given
    // tile size. Any other size, and every decode, keeps the picture as it is.
    if (operation == OpEncode && (outputSize == 1 || outputSize == 2))
        ResizeDownToMaxDimension(work, outputSize == 1 ? 950 : 1200, tileSize);
    return work;
}

QSize DecodedSize(const Picture& work)
{
    // Read into values of its own: the shared option values and the engine's
    // last header stay as they are.
    TVetHeader header;
    std::int32_t tileSize = 0;
    bool rotation = false, noSave = false, timeLimitOn = false, colour = false;
    std::uint8_t timeLimitSeconds = 0;
    // Any unsuccessful read answers a default QSize, which is invalid and empty.
    if (ReadVetHeader(work, HeaderLen, header, tileSize, rotation, noSave, timeLimitOn, colour, timeLimitSeconds) !=
        ResultSuccess)
        return QSize();
    return QSize(header.Width, header.Height);
}

void RunScrambling(const QImagePicture& work, const std::u16string& password, char16_t operation,
                   TRunOptions& options, TMatImageIn& MatImgOut, std::int32_t& Hn, std::int32_t& Wn,
                   std::int32_t& EsitoCodifica, const ProgressCallback& progress)
{
    ImgScramblingBG(work, password, operation, options.TileSize, MatImgOut, Hn, Wn, EsitoCodifica,
                    options.FlagRotazione, options.EncodeColor, options.NoSave, options.TimeLimitOn,
                    options.TimeLimitSeconds, progress);
}

QImage ResultPicture(TMatImageIn& MatImgOut, std::int32_t Hn, std::int32_t Wn)
{
    if (Hn <= 0 || Wn <= 0)
        return QImage();
    // Laid over memory, a size beyond the block would read past its end.
    if (Hn > MatImgOut.Rows() || Wn > MatImgOut.Cols())
        throw std::length_error("the run reported a size beyond its output");
    // The line length follows the matrix's columns, not Wn, so rows stay aligned when the result
    // is narrower than its block. For example, 1000 columns give 4000 bytes a line for any Wn.
    const qsizetype bytesPerLine = qsizetype(MatImgOut.Cols()) * qsizetype(sizeof(std::uint32_t));
    // From here the block is freed only once: by the image's cleanup function when its last copy
    // goes, or just below when no image could be built.
    std::uint32_t* block = MatImgOut.ReleaseBlock();
    QImage picture(reinterpret_cast<uchar*>(block), Wn, Hn, bytesPerLine, QImage::Format_ARGB32, FreePixelBlock,
                   block);
    if (picture.isNull()) {
        FreePixelBlock(block);
        throw std::bad_alloc();
    }
    return picture;
}
