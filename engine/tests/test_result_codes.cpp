/*
 * Checks that each result code gives its kind and its user message, and that a code for another
 * version carries its three version numbers above a low kind byte; the table and the packing test
 * must agree on one layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "ResultCodes.h"

namespace {

// The user's text for every code, the version's three numbers taken out of
// a version code in decimal.
TEST(ResultCodes, MessageForEveryCode)
{
    const struct {
        std::int32_t code;
        TResultKind kind;
        const char* message;
    } cases[] = {
        {0, ResultSuccess, ""},
        {1, ResultNotValid, "The uploaded photo is not encoded with Quill Marrow or has been modified."},
        {0x01000402, ResultOtherVersion,
         "The uploaded photo is encoded with the library version 1.0.4  which is not supported by this version."},
        {static_cast<std::int32_t>(0xFF0A0002u), ResultOtherVersion,
         "The uploaded photo is encoded with the library version 255.10.0  which is not supported by this version."},
        {3, ResultTooNarrow,
         "This picture is too narrow to be encoded with this tile size: padded to whole tiles it must be at least 240 "
         "pixels wide."},
        {4, ResultTooLarge,
         "This picture is too large to be encoded: width, height and tile size must not exceed 65535 pixels."},
        {0x0105, static_cast<TResultKind>(5), ""},
    };
    // The kind is read from the low byte alone, so 0x0105 gives kind 5, which has no message;
    // failures print the code in hex so that its bytes show.
    for (const auto& c : cases) {
        EXPECT_EQ(ResultKindOf(c.code), c.kind) << std::hex << c.code;
        EXPECT_EQ(ResultMessage(c.code), c.message) << std::hex << c.code;
    }
}

TEST(ResultCodes, OtherVersionCarriesItsNumbersAboveTheKind)
{
    // Bytes from the top: major 1, minor 0, release 4, then kind 2.
    EXPECT_EQ(OtherVersionCode(1, 0, 4), 0x01000402);
    // A major of 255 sets the sign bit, so the expected value is built unsigned and cast.
    EXPECT_EQ(OtherVersionCode(255, 10, 0), static_cast<std::int32_t>(0xFF0A0002u));
}

}  // namespace
