/*
 * Checks the SHA-256 routines from cHash.h: whole digests against fixed hex strings, message
 * lengths on each side of the padding limits, the bytes of the padded final blocks, the
 * logic_error text thrown for bad sizes, and the bit helpers. Hex and Counting give every test
 * comparable text and reproducible input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cHash.h"

namespace {

// Lower-case hex, two digits per byte, so a 32-byte digest becomes 64 characters; pair holds the
// two digits plus the terminator that snprintf writes.
std::string Hex(const TSHA256Bytes& digest)
{
    std::string text;
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Byte i is i*7+1 truncated to 8 bits, so each length gives its own fixed message whose digest can
// be written down.
std::vector<std::uint8_t> Counting(int length)
{
    std::vector<std::uint8_t> message(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return message;
}

TEST(Sha256, StandardVectors)
{
    const std::string abc = "abc";
    // This 56-byte text leaves no room for the marker and the 8-byte length in its block, so it
    // needs a second block.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Hex(CalcSHA256("", 0)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(CalcSHA256(abc.data(), 3)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex(CalcSHA256(twoBlocks.data(), static_cast<std::int32_t>(twoBlocks.size()))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Tails of up to 55 bytes take one final block, 56 to 63 take two, and a
// whole block is compressed before the padding block.
TEST(Sha256, BothSidesOfThePaddingBoundaries)
{
    const struct {
        int length;
        const char* digest;
    } cases[] = {
        {55, "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
        {56, "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
        {63, "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
        {64, "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
        {119, "a3ed307b730fa77c07531300c6e4a282330011d4d4caf6bb7b63ae05950f4b66"},
        {120, "8e3b15d9fea7472655aa069620b7f8c2e55ee1499f763200a7515fe826e99d20"},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> message = Counting(c.length);
        EXPECT_EQ(Hex(CalcSHA256(message.data(), c.length)), c.digest) << c.length << " bytes";
    }
}

TEST(Sha256, FinalBlocksHoldTailMarkerAndBigEndianBitLength)
{
    std::uint8_t first[64];
    std::uint8_t second[64];
    int used = 0;
    const std::vector<std::uint8_t> tail = Counting(56);

    // Three tail bytes plus the marker plus 8 length bytes fit in 64, so one block is used; the
    // length comes from the total of 1000 bytes, not from the 3-byte tail.
    StdFinalBuf512(tail.data(), 3, 1000, first, second, used, true);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(first[3], 0x80);
    EXPECT_EQ(first[55], 0);
    EXPECT_EQ(first[62], 0x1F);  // 8000 bits = 0x1F40
    EXPECT_EQ(first[63], 0x40);

    // With 56 tail bytes the marker fills byte 56, so the 8-byte length moves to the end of a
    // second block that is otherwise zero.
    StdFinalBuf512(tail.data(), 56, 56, first, second, used, true);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(first[56], 0x80);
    EXPECT_EQ(first[63], 0);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(second[62], 0x01);  // 448 bits = 0x01C0
    EXPECT_EQ(second[63], 0xC0);
}

TEST(Sha256, BlockRoutinesRefuseBrokenPreconditions)
{
    std::uint8_t first[64];
    std::uint8_t second[64];
    int used = 0;
    std::uint8_t data[128] = {};
    TSHA256Digest digest;
    SHA256InitDigest(digest);
    // Any other exception type escapes the lambda, and a call that does not throw yields "no
    // error", so a missing check shows up as a mismatched message.
    const auto message = [](auto call) {
        try {
            call();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { StdFinalBuf512(data, 64, 64, first, second, used, true); }),
              "Final BufSize must be less than 64 bytes");
    EXPECT_EQ(message([&] { StdFinalBuf512(data, 10, 9, first, second, used, true); }), "TotalSize >= BufSize");
    EXPECT_EQ(message([&] { SHA256Buf(digest, data, 65); }), "BufSize must be multiple of 64 bytes");
    // A negative total is expected to fail the same size check as a total below the tail size.
    EXPECT_EQ(message([&] { CalcSHA256(data, -1); }), "TotalSize >= BufSize");
}

TEST(Sha256, BitOperations)
{
    EXPECT_EQ(RotateRightBits(0x12345678u, 0), 0x12345678u);
    EXPECT_EQ(RotateRightBits(0x12345678u, 4), 0x81234567u);
    // Rotating by 36 is expected to equal rotating by 4, and rotating by 32 to change nothing.
    EXPECT_EQ(RotateRightBits(0x12345678u, 36), 0x81234567u);
    EXPECT_EQ(RotateRightBits(0x12345678u, 32), 0x12345678u);
    EXPECT_EQ(SwapEndian(0x12345678u), 0x78563412u);
    std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ReverseMem(bytes, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 5), (std::vector<std::uint8_t>{5, 4, 3, 2, 1}));
}

}  // namespace
