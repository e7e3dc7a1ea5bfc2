#include <gtest/gtest.h>

#include <type_traits>

#include "MemoryPicture.h"

namespace {

// Only a picture that may change can be mapped for writing, and a read
// mapping gives pixels that cannot be changed through it.
static_assert(!std::is_constructible_v<TWriteMapping, const Picture&>);
static_assert(std::is_same_v<decltype(std::declval<TReadMapping>().Pixels().Row(0)), const std::uint32_t*>);
static_assert(std::is_same_v<decltype(std::declval<TWriteMapping>().Pixels().Row(0)), std::uint32_t*>);

TEST(PictureMapping, WrittenPixelsAreThePicturesRowByRow)
{
    MemoryPicture picture(3, 2, 0xFF000000u);
    {
        const TWriteMapping writing(picture);
        ASSERT_TRUE(writing);
        EXPECT_EQ(writing.Pixels().Width, 3);
        EXPECT_EQ(writing.Pixels().Height, 2);
        writing.Pixels().Row(1)[2] = 0x80402010u;
    }
    EXPECT_EQ(picture.Pixel(2, 1), 0x80402010u);
    EXPECT_EQ(picture.Pixel(2, 0), 0xFF000000u);
    const TReadMapping reading(picture);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading.Pixels().Row(1), reading.Pixels().Row(0) + 3) << "rows follow each other";
    EXPECT_EQ(reading.Pixels().Row(1)[2], 0x80402010u);
}

}  // namespace
