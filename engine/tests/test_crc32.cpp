#include <gtest/gtest.h>

#include "EndsNormally.h"
#include "CRC32Unit.h"

namespace {

// With the start value 0xFFFFFFFF and no final inversion the register is
// the complement of the ordinary CRC-32 (0xCBF43926 for "123456789").
TEST(Crc32, CheckValueOfTheNineDigits)
{
    EXPECT_EQ(CRC32Any("123456789", 9, 0xFFFFFFFFu), 0x340BC6D9u);
    EXPECT_EQ(~CRC32Any("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
}

TEST(Crc32, NoBytesGiveTheStartValue)
{
    // A negative count read as a huge one would crash: a child process tries first.
    ASSERT_ENDS_NORMALLY(CRC32Any("x", -3, 0xFFFFFFFFu)) << "a negative count must read nothing";
    EXPECT_EQ(CRC32Any("x", 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(CRC32Any("x", -3, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
