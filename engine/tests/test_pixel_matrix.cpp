#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "EndsNormally.h"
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

// Assigning a matrix to itself keeps its pixels (a copy that sizes itself
// first would read the block it has just freed).
TEST(PixelMatrix, AssignedToItselfKeepsItsPixels)
{
    const auto selfAssigned = [] {
        TMatImageIn matrix(2, 3);
        matrix[1][2] = 7;
        TMatImageIn& same = matrix;
        matrix = same;
        return matrix;
    };
    ASSERT_ENDS_NORMALLY(selfAssigned()) << "assigning a matrix to itself must end normally";
    const TMatImageIn matrix = selfAssigned();
    ASSERT_EQ(matrix.Rows(), 2);
    ASSERT_EQ(matrix.Cols(), 3);
    EXPECT_EQ(matrix[1][2], 7u);
}

// A negative side is refused whatever the other side is; with the other side
// 0 nothing would be allocated, so a lost check would pass unseen.
TEST(PixelMatrix, ANegativeSizeIsRefused)
{
    constexpr int Min = std::numeric_limits<int>::min();
    const struct {
        int rows, cols;
    } cases[] = {{0, -1}, {-1, 0}, {-1, -1}, {0, Min}, {Min, 0}};
    for (const auto& c : cases) {
        TMatImageIn matrix(2, 3);
        EXPECT_THROW(matrix.SetSize(c.rows, c.cols), std::invalid_argument) << c.rows << " x " << c.cols;
        EXPECT_THROW(TMatImageIn(c.rows, c.cols), std::invalid_argument) << c.rows << " x " << c.cols;
    }
}

}  // namespace
