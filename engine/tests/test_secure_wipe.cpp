#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>

#include "SecureWipe.h"

namespace {

TEST(SecureWipe, ZeroesExactlyTheBytesAsked)
{
    std::array<std::uint8_t, 8> bytes;
    bytes.fill(0xA5);
    SecureWipe(bytes.data() + 2, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0xA5, 0xA5, 0, 0, 0, 0, 0xA5, 0xA5}));
}

// A text is wiped in its own buffer, also beyond its end, where a longer
// text it once was left characters; short texts live inside the string.
TEST(SecureWipe, TextIsWipedInItsWholeBuffer)
{
    for (const std::u16string& secret : {std::u16string(u"pw"), std::u16string(u"a password longer than the string")}) {
        std::u16string text = secret;
        text.resize(1);
        const char16_t* buffer = text.data();
        const std::size_t capacity = text.capacity();
        SecureWipe(text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.data(), buffer) << "the buffer is kept, not swapped for a clean one";
        EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char16_t unit) { return unit == 0; }))
            << secret.size() << " units";
    }
}

// Every copy of a secret is wiped when it goes.
TEST(SecureWipe, ASecretIsWipedWhenItGoes)
{
    alignas(TSecret<std::uint64_t>) unsigned char storage[sizeof(TSecret<std::uint64_t>)];
    auto* secret = new (storage) TSecret<std::uint64_t>;
    secret->Value = 0x0123456789ABCDEFu;
    secret->~TSecret();
    EXPECT_TRUE(std::all_of(storage, storage + sizeof storage, [](unsigned char byte) { return byte == 0; }));
}

}  // namespace
