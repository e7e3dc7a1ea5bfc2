#include <gtest/gtest.h>

#include "PixelMatrix.h"

namespace {

TEST(PixelMatrix, NewSizeHoldsZeros)
{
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
