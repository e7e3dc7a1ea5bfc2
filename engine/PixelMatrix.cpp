#include "PixelMatrix.h"

#include <algorithm>
#include <stdexcept>

void TMatImageIn::SetSize(int rows, int cols) {
    if (rows < 0 || cols < 0) {
        throw std::invalid_argument("a pixel matrix cannot have a negative size");
    }
    // Release the old block first so that resizing a large matrix never
    // holds two of them at once.
    pixels_.clear();
    pixels_.shrink_to_fit();
    pixels_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0);
    rows_ = rows;
    cols_ = cols;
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
    for (int r = 0; r < Rows; ++r) {
        const std::uint32_t* source = data.Row(r % height);
        std::uint32_t* target = matrix[r];
        // Columns beyond the picture repeat it from its left edge.
        for (int c = 0; c < Cols; c += width) {
            std::copy_n(source, std::min(width, Cols - c), target + c);
        }
    }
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
