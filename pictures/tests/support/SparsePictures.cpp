#include "SparsePictures.h"

#include <sys/mman.h>

#include "PictureHeader.h"

namespace {

struct Mapping {
    void* block;
    std::size_t bytes;
};

void Unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->block, mapping->bytes);
    delete mapping;
}

}  // namespace

QImage SparsePicture(int width, int height)
{
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(QRgb);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return QImage();
    return QImage(static_cast<uchar*>(block), width, height, width * qsizetype(sizeof(QRgb)), QImage::Format_ARGB32,
                  Unmap, new Mapping{block, bytes});
}

void DrawHeader(QImage& picture, int recordedWidth, int recordedHeight, int tileSize, std::uint8_t release)
{
    TVetImgIn pixels(HeaderPixels);
    TVetHeader header;
    WriteVetHeader(pixels, header, recordedWidth, recordedHeight, tileSize, FormatMajor, FormatMinor, release, true,
                   false, false, false, 0, HeaderLen);
    for (int k = 0; k < HeaderPixels; ++k)
        for (int row : {picture.height() - 2, picture.height() - 1})
            for (int column : {2 * k, 2 * k + 1})
                picture.setPixel(column, row, pixels[std::size_t(k)]);
}
