#include <gtest/gtest.h>

#include <stdexcept>

#include "EndsNormally.h"
#include "ImageScrambling.h"
#include "TestPictures.h"

namespace {

TEST(TileSizing, RangeFromTheShorterSide)
{
    const struct {
        int width, height, largest, standard;
    } cases[] = {{1000, 750, 375, 188}, {5, 3, 2, 1}, {1, 500, 1, 1}, {700, 1, 1, 1}, {0, 10, 0, 0}};
    for (const auto& c : cases) {
        std::int32_t largest = -1, standard = -1, smallest = -1;
        bool rotation = false;
        SetMatPixelValue(largest, standard, smallest, rotation, c.height, c.width, 2, 4);
        EXPECT_EQ(largest, c.largest) << c.width << "x" << c.height;
        EXPECT_EQ(standard, c.standard) << c.width << "x" << c.height;
        EXPECT_EQ(smallest, 1);
        EXPECT_TRUE(rotation);
    }
}

// The new sizes depend on the single-precision scale factor: 40/9 rounds up
// to 4.4444447, so 4000 x 3000 falls just short of 900 x 675.
TEST(TileSizing, ShrinkToTheLongestSide)
{
    const struct {
        int width, height, tile, maxDim, newWidth, newHeight;
    } cases[] = {
        {800, 600, 100, 950, 800, 600},      // fits: unchanged
        {4000, 3000, 100, 950, 899, 674},    // scale factor rounded up
        {3000, 4000, 100, 1200, 824, 1099},  // portrait: the second attempt
        {1000, 1000, 100, 1200, 1000, 1000}, {1000, 1000, 100, 950, 899, 899}, {1000, 750, 188, 950, 940, 705},
        {900, 1200, 100, 1200, 824, 1099},  // padded exactly to the limit: the header rows do not fit
        {950, 500, 50, 950, 950, 500},      // padded exactly to the limit in width: unchanged
        {900, 945, 4, 950, 900, 945},       // padded height plus the header rows exactly at the limit: unchanged
        {1900, 1896, 2, 950, 950, 948},     // the first attempt's rows fit exactly: no second attempt
    };
    for (const auto& c : cases) {
        MemoryPicture picture(c.width, c.height, 0xFF204060u);
        ResizeDownToMaxDimension(picture, c.maxDim, c.tile);
        EXPECT_EQ(picture.GetWidth(), c.newWidth) << c.width << "x" << c.height << " to " << c.maxDim;
        EXPECT_EQ(picture.GetHeight(), c.newHeight) << c.width << "x" << c.height << " to " << c.maxDim;
        EXPECT_EQ(picture.Pixel(c.newWidth - 1, c.newHeight - 1), 0xFF204060u) << "a flat colour stays flat";
        const auto padded = [&](int size) { return (size + c.tile - 1) / c.tile * c.tile; };
        EXPECT_LE(std::max(padded(picture.GetHeight()) + 2, padded(picture.GetWidth())), c.maxDim);
    }
}

TEST(TileSizing, ShrinkRefusesATileSizeBelowOne)
{
    // A lost check would divide by the tile size: a child process tries first.
    ASSERT_ENDS_NORMALLY(MemoryPicture probe(2000, 1000); ResizeDownToMaxDimension(probe, 950, 0))
        << "the shrink must end normally";
    MemoryPicture picture(2000, 1000);
    EXPECT_THROW(ResizeDownToMaxDimension(picture, 950, 0), std::invalid_argument);
    EXPECT_EQ(picture.GetWidth(), 2000);
}

// A picture whose pixels cannot be read is left as it is.
TEST(TileSizing, ShrinkLeavesAnUnreadablePictureAlone)
{
    ASSERT_ENDS_NORMALLY(MemoryPicture probe(2000, 1000); probe.SetMappable(false);
                         ResizeDownToMaxDimension(probe, 950, 100))
        << "shrinking an unreadable picture must end normally";
    MemoryPicture picture(2000, 1000);
    picture.SetMappable(false);
    ResizeDownToMaxDimension(picture, 950, 100);
    EXPECT_EQ(picture.GetWidth(), 2000);
    EXPECT_EQ(picture.GetHeight(), 1000);
}

// Each new pixel is the alpha-weighted mean of the area it covers.
TEST(TileSizing, ShrinkAveragesTheCoveredArea)
{
    MemoryPicture picture(2000, 1000);
    for (int y = 0; y < 1000; ++y) {
        for (int x = 0; x < 2000; ++x) {
            // Columns alternate between opaque white and transparent: the mean keeps white at half alpha.
            picture.SetPixel(x, y, x % 2 == 0 ? 0xFFFFFFFFu : 0x00000000u);
        }
    }
    ResizeDownToMaxDimension(picture, 1000, 1);  // to 1000 x 500
    ASSERT_EQ(picture.GetWidth(), 1000);
    ASSERT_EQ(picture.GetHeight(), 500);
    EXPECT_EQ(picture.Pixel(500, 250), 0x80FFFFFFu);
}

}  // namespace
