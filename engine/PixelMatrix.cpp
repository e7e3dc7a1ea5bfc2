/*
 * Sizes, hands over and copies the single calloc'd block behind TMatImageIn. SetSize frees the old
 * block, then allocates a zeroed one. ReleaseBlock gives the block to the caller. Copy assignment
 * is built on SetSize. Move assignment takes the block outright and leaves the source empty.
 */
#include "PixelMatrix.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

void TMatImageIn::SetSize(int rows, int cols)
{
    if (rows < 0 || cols < 0) {
        throw std::invalid_argument("a pixel matrix cannot have a negative size");
    }
    // Release the old block first so that resizing a large matrix never
    // holds two of them at once.
    pixels_.reset();
    // The size is cleared before allocating. If calloc fails and bad_alloc is thrown, the matrix
    // stays empty rather than claiming rows over a null block.
    rows_ = 0;
    cols_ = 0;
    // The count is taken in size_t because 65535 x 65535 entries is more than an int can hold.
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (count == 0) {
        return;
    }
    pixels_.reset(static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))));
    if (!pixels_) {
        throw std::bad_alloc();
    }
    rows_ = rows;
    cols_ = cols;
}

std::uint32_t* TMatImageIn::ReleaseBlock()
{
    rows_ = 0;
    cols_ = 0;
    return pixels_.release();
}

void FreePixelBlock(void* block)
{
    std::free(block);
}

TMatImageIn::TMatImageIn(const TMatImageIn& other)
{
    *this = other;
}

TMatImageIn& TMatImageIn::operator=(const TMatImageIn& other)
{
    if (this != &other) {
        // Resizing to the other matrix's shape gives exactly rows_ x cols_ entries to copy into.
        // An empty source copies nothing.
        SetSize(other.rows_, other.cols_);
        std::copy_n(other.pixels_.get(), static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_),
                    pixels_.get());
    }
    return *this;
}

TMatImageIn::TMatImageIn(TMatImageIn&& other) noexcept
{
    *this = std::move(other);
}

TMatImageIn& TMatImageIn::operator=(TMatImageIn&& other) noexcept
{
    // Assigning the unique_ptr frees this matrix's previous block through FreeBlock before it
    // takes the other one.
    pixels_ = std::move(other.pixels_);
    rows_ = std::exchange(other.rows_, 0);
    cols_ = std::exchange(other.cols_, 0);
    return *this;
}
