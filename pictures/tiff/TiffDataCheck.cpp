// The TIFF check: every strip or tile that the picture is made of must be in
// the file, and hold all its bytes when it is stored uncompressed.

#include "PictureDataChecks.h"

#include <algorithm>

#include "PictureDataReading.h"
#include "TiffSupport.h"

namespace {

// The bytes that strip or tile `chunk` takes uncompressed: a whole tile, or
// the rows of its strip, fewer in the last strip of each plane. (libtiff
// reads that many bytes of an uncompressed strip from its offset, whatever
// its byte count says, so that a short strip would show the bytes after it.)
std::uint64_t UncompressedBytes(TIFF* tiff, const TiffShape& shape, std::uint64_t chunk)
{
    if (shape.tiled)
        return shape.chunkBytes;
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(shape.rowsPerStrip, 1);
    const std::uint64_t stripsPerPlane = (std::uint64_t{shape.height} + rowsPerStrip - 1) / rowsPerStrip;
    if (stripsPerPlane == 0)
        return 0;
    const std::uint64_t top = chunk % stripsPerPlane * rowsPerStrip;
    return TIFFVStripSize64(tiff, std::uint32_t(std::min<std::uint64_t>(rowsPerStrip, shape.height - top)));
}

}  // namespace

std::optional<Refusal> TiffChunkProblem(TIFF* tiff, const TiffShape& shape, std::uint64_t fileSize)
{
    for (std::uint32_t chunk = 0; chunk < shape.chunks; ++chunk) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, chunk);
        const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, chunk);
        if (bytes == 0)
            return Refusal(RefusalReason::NoDataForPart);
        if (offset > fileSize || bytes > fileSize - offset)
            return Refusal(RefusalReason::CutShort);
        if (shape.compression == COMPRESSION_NONE && bytes < UncompressedBytes(tiff, shape, chunk))
            return Refusal(RefusalReason::PartShortOfData);
    }
    return std::nullopt;
}

std::optional<Refusal> TiffDataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    TiffMessages messages;
    const TiffPtr tiff = OpenTiff(file, messages);
    return tiff ? TiffChunkProblem(tiff.get(), ReadTiffShape(tiff.get()), std::uint64_t(file.size())) : std::nullopt;
}
