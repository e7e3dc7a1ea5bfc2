#include "PixelMatrix.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include "ParallelFor.h"

void TMatImageIn::SetSize(int rows, int cols) {
    if (rows < 0 || cols < 0) {
        throw std::invalid_argument("a pixel matrix cannot have a negative size");
    }
    // Release the old block first so that resizing a large matrix never
    // holds two of them at once.
    pixels_.reset();
    rows_ = 0;
    cols_ = 0;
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

std::uint32_t* TMatImageIn::ReleaseBlock() {
    rows_ = 0;
    cols_ = 0;
    return pixels_.release();
}

void FreePixelBlock(void* block) {
    std::free(block);
}

TMatImageIn::TMatImageIn(const TMatImageIn& other) {
    *this = other;
}

TMatImageIn& TMatImageIn::operator=(const TMatImageIn& other) {
    if (this != &other) {
        SetSize(other.rows_, other.cols_);
        std::copy_n(other.pixels_.get(), static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_),
                    pixels_.get());
    }
    return *this;
}

TMatImageIn::TMatImageIn(TMatImageIn&& other) noexcept {
    *this = std::move(other);
}

TMatImageIn& TMatImageIn::operator=(TMatImageIn&& other) noexcept {
    pixels_ = std::move(other.pixels_);
    rows_ = std::exchange(other.rows_, 0);
    cols_ = std::exchange(other.cols_, 0);
    return *this;
}

void CopyImgToMat(const Picture& picture, int Rows, int Cols, TMatImageIn& matrix) {
    const int height = picture.GetHeight();
    const int width = picture.GetWidth();
    if (Rows <= 0 || Cols <= 0 || height <= 0 || width <= 0) {
        return;
    }
    TBitmapData data;
    if (!picture.Map(TMapAccess::Read, data)) {
        return;
    }
    // Rows are copied on several threads: the first touch of a fresh
    // matrix's pages costs more than the copy itself, and it spreads well.
    ParallelFor(Rows, Cols, [&](std::int64_t first, std::int64_t last) {
        for (auto r = static_cast<int>(first); r < last; ++r) {
            const std::uint32_t* source = data.Row(r % height);
            std::uint32_t* target = matrix[r];
            // Columns beyond the picture repeat it from its left edge.
            for (int c = 0; c < Cols; c += width) {
                std::copy_n(source, std::min(width, Cols - c), target + c);
            }
        }
    });
    picture.Unmap(data);
}

void CopyMatToImg(Picture& picture, int Rows, int Cols, const TMatImageIn& matrix) {
    if (Rows <= 0 || Cols <= 0) {
        return;
    }
    TBitmapData data;
    if (!picture.Map(TMapAccess::Write, data)) {
        return;
    }
    for (int r = 0; r < Rows; ++r) {
        std::copy_n(matrix[r], Cols, data.Row(r));
    }
    picture.Unmap(data);
}
