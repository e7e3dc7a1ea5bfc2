// The BMP data check: the rows that the headers announce against the file's
// size, and run-length data followed to its end mark.

#include <limits>

#include "BmpHeaders.h"
#include "BmpRunLength.h"
#include "PictureDataChecks.h"
#include "PictureDataReading.h"

namespace {

// Follows the runs without keeping their pixels.
struct RunCheck {
    static constexpr bool TakesPixels = false;
    void NextRow() {}
};

std::optional<Refusal> UncompressedDataProblem(const QIODevice& file, const BmpLayout& layout)
{
    const qint64 rowBytes = layout.RowBytes();
    if (layout.rows > (std::numeric_limits<qint64>::max() - layout.dataStart) / rowBytes ||
        file.size() < layout.dataStart + rowBytes * layout.rows)
        return RefusalReason::CutShort;
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> BmpDataProblem(QIODevice& file, const BmpLayout& layout)
{
    if (layout.coding == BmpCoding::RunLength8 || layout.coding == BmpCoding::RunLength4) {
        RunCheck check;
        return WalkBmpRuns(file, layout, check);
    }
    return UncompressedDataProblem(file, layout);
}

std::optional<Refusal> BmpDataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    const BmpHeaders headers = ReadBmpHeaders(file);
    if (!headers.isBmp)
        return std::nullopt;
    if (headers.problem)
        return headers.problem;
    return BmpDataProblem(file, headers.layout);
}
