#include <gtest/gtest.h>

#include "TestPictures.h"

namespace {

using testing_pictures::Patterned;

// Rows and columns beyond the picture repeat it from its top and left edges.
TEST(PixelMatrix, CopyIntoMatrixWrapsAroundThePicture) {
    const struct {
        int width, height, rows, cols;
    } cases[] = {{5, 4, 4, 5}, {5, 4, 8, 10}, {3, 2, 2, 5}, {7, 3, 11, 7}, {1, 1, 3, 4}};
    for (const auto& c : cases) {
        const MemoryPicture picture = Patterned(c.width, c.height);
        TMatImageIn matrix(c.rows + 1, c.cols + 1);
        CopyImgToMat(picture, c.rows, c.cols, matrix);
        for (int r = 0; r <= c.rows; ++r) {
            for (int col = 0; col <= c.cols; ++col) {
                const std::uint32_t expected =
                    (r < c.rows && col < c.cols) ? picture.Pixel(col % c.width, r % c.height) : 0u;
                ASSERT_EQ(matrix[r][col], expected) << c.width << "x" << c.height << " at " << r << "," << col;
            }
        }
    }
}

TEST(PixelMatrix, NothingIsCopiedFromAnUnmappablePictureOrIntoAnEmptyArea) {
    MemoryPicture picture = Patterned(4, 4);
    TMatImageIn matrix(4, 4);
    CopyImgToMat(picture, 0, 4, matrix);
    CopyImgToMat(picture, 4, 0, matrix);
    picture.SetMappable(false);
    CopyImgToMat(picture, 4, 4, matrix);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(matrix[r][c], 0u);
        }
    }
    const TMatImageIn source(4, 4);
    CopyMatToImg(picture, 4, 4, source);
    picture.SetMappable(true);
    EXPECT_EQ(picture.Pixel(1, 1), Patterned(4, 4).Pixel(1, 1));
}

TEST(PixelMatrix, CopyIntoPictureWritesOnlyTheTopLeftPart) {
    TMatImageIn matrix(6, 5);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 5; ++c) {
            matrix[r][c] = 0xFF000000u | static_cast<std::uint32_t>(r * 16 + c);
        }
    }
    MemoryPicture picture(5, 6, 0x12345678u);
    CopyMatToImg(picture, 4, 3, matrix);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(picture.Pixel(x, y), (y < 4 && x < 3) ? matrix[y][x] : 0x12345678u) << x << "," << y;
        }
    }
}

TEST(PixelMatrix, NewSizeHoldsZeros) {
    TMatImageIn matrix(3, 4);
    matrix[2][3] = 7;
    matrix.SetSize(5, 2);
    EXPECT_EQ(matrix.Rows(), 5);
    EXPECT_EQ(matrix.Cols(), 2);
    EXPECT_EQ(matrix[4][1], 0u);
    EXPECT_EQ(&matrix[1][0], &matrix[0][0] + 2) << "rows follow each other in one block";
    matrix[4][1] = 9;
    const TMatImageIn copy = matrix;
    matrix[4][1] = 10;
    EXPECT_EQ(copy[4][1], 9u) << "a copy has pixels of its own";
    matrix.Clear();
    EXPECT_TRUE(matrix.Empty());
}

}  // namespace
