#pragma once
// TMatImageIn: a rectangular matrix of 32-bit ARGB pixels indexed
// [row][column], kept in one contiguous block so that whole rows can be
// copied and swept quickly. A newly sized matrix holds 0 everywhere.

#include <cstdint>
#include <memory>

// Frees a matrix's block, also one taken with TMatImageIn::ReleaseBlock;
// shaped as a C clean-up callback.
void FreePixelBlock(void* block);

class TMatImageIn {
public:
    TMatImageIn() = default;
    TMatImageIn(int rows, int cols) { SetSize(rows, cols); }
    TMatImageIn(const TMatImageIn& other);
    TMatImageIn& operator=(const TMatImageIn& other);
    TMatImageIn(TMatImageIn&& other) noexcept;
    TMatImageIn& operator=(TMatImageIn&& other) noexcept;

    // Resizes to rows x cols with every entry 0.
    void SetSize(int rows, int cols);
    void Clear() { SetSize(0, 0); }

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    bool Empty() const { return rows_ == 0 || cols_ == 0; }

    // Hands the block over: the caller frees it with FreePixelBlock, and the
    // matrix is left empty. Lets a picture take the pixels over without a copy.
    std::uint32_t* ReleaseBlock();

    std::uint32_t* operator[](int row) { return pixels_.get() + static_cast<std::size_t>(row) * cols_; }
    const std::uint32_t* operator[](int row) const { return pixels_.get() + static_cast<std::size_t>(row) * cols_; }

private:
    struct FreeBlock {
        void operator()(std::uint32_t* block) const { FreePixelBlock(block); }
    };
    // calloc'd: a large block comes from the system already zeroed, so
    // sizing costs no pass over the memory.
    std::unique_ptr<std::uint32_t[], FreeBlock> pixels_;
    int rows_ = 0;
    int cols_ = 0;
};
