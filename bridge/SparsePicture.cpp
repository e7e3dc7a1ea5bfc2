/*
 * Builds a Format_ARGB32 QImage over an anonymous private mapping, so untouched pages take no
 * memory and read as zero; the image's cleanup hook unmaps the block.
 */
#include "SparsePicture.h"

#include <sys/mman.h>

namespace {

struct Mapping {
    void* block;
    std::size_t bytes;
};

// Called by QImage when its last copy goes; it frees both the mapping and this record of it.
void Unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->block, mapping->bytes);
    delete mapping;
}

}  // namespace

QImage SparsePicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(QRgb);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return QImage();
    return QImage(static_cast<uchar*>(block), width, height, width * qsizetype(sizeof(QRgb)), QImage::Format_ARGB32,
                  Unmap, new Mapping{block, bytes});
}
