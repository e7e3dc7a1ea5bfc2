// The TIFF check: every strip or tile that the picture is made of must be in
// the file.

#include "PictureDataChecks.h"

#include "PictureDataReading.h"
#include "TiffSupport.h"

QString TiffChunkProblem(TIFF* tiff, const TiffShape& shape, std::uint64_t fileSize)
{
    for (std::uint32_t chunk = 0; chunk < shape.chunks; ++chunk) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, chunk);
        const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, chunk);
        if (bytes == 0)
            return QStringLiteral("the file holds no data for part of the picture");
        if (offset > fileSize || bytes > fileSize - offset)
            return CutShortReason;
    }
    return {};
}

QString TiffDataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    TiffMessages messages;
    const TiffPtr tiff = OpenTiff(file, messages);
    return tiff ? TiffChunkProblem(tiff.get(), ReadTiffShape(tiff.get()), std::uint64_t(file.size())) : QString();
}
