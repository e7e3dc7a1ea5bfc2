#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "ColourKey.h"
#include "ImageScrambling.h"
#include "KeyStream.h"
#include "cHash.h"

namespace {

bool SameMatrix(const TMatImageIn& a, const TMatImageIn& b)
{
    if (a.Rows() != b.Rows() || a.Cols() != b.Cols()) {
        return false;
    }
    for (int i = 0; i < a.Rows(); ++i) {
        if (!std::equal(a[i], a[i] + a.Cols(), b[i]))
            return false;
    }
    return true;
}

struct Plan {
    std::vector<std::int32_t> moves;
    std::vector<std::uint8_t> turns;
    TMatImageIn colourKey;

    bool operator==(const Plan& other) const
    {
        return moves == other.moves && turns == other.turns && SameMatrix(colourKey, other.colourKey);
    }
};

Plan Draw(const std::u16string& password, int tile, int tileRows, int tileCols, bool rotation, bool colour)
{
    const auto count = static_cast<std::size_t>(tileRows * tileCols);
    Plan plan{std::vector<std::int32_t>(count, -1), std::vector<std::uint8_t>(count, 9), TMatImageIn(tile, tile)};
    GenVettScrambling(plan.moves, plan.turns, plan.colourKey, tile, tileRows, tileCols, password, rotation, colour);
    return plan;
}

// Expected values come from an independent SHA-256 and RC4 (Python's
// hashlib and a plain RC4): key = SHA-256 of the low byte of every UTF-16
// code unit, 256 bytes discarded, five bytes per tile, then three per
// colour-key cell. Code units whose low byte is 0x80 or more show that the
// whole low byte counts: dropping its top bit would give "é" the key of "i".
TEST(KeyStream, PlansOfKnownPasswords)
{
    const struct {
        std::u16string password;
        std::vector<std::int32_t> moves;
        std::vector<std::uint8_t> turns;
        std::uint32_t keys[4];
    } cases[] = {
        {u"abc", {1, 3, 4, 0, 5, 2}, {0, 2, 0, 1, 1, 1}, {0x64FBE1, 0xB2C892, 0x87B77C, 0x7C5909}},
        {u"\u00e9", {4, 5, 3, 0, 1, 2}, {0, 3, 2, 3, 3, 3}, {0x3E9A28, 0x277640, 0xEE6522, 0xF3A9B1}},
        {u"stra\u00dfe", {2, 0, 1, 4, 5, 3}, {3, 3, 2, 3, 0, 0}, {0xA3E8A6, 0xB34C51, 0x768453, 0x139FE9}},
        {u"\u00fcber", {4, 3, 5, 2, 0, 1}, {0, 0, 0, 1, 1, 2}, {0xC391CD, 0x71D420, 0x7C004F, 0xEFDB65}},
        {u"\u0100", {4, 3, 5, 0, 1, 2}, {0, 0, 1, 3, 2, 3}, {0xF38D93, 0xA4F6E6, 0xF45CDA, 0x27F638}},
        {u"\u0180\u00ff", {2, 5, 4, 1, 0, 3}, {0, 2, 2, 2, 3, 0}, {0x2B06FA, 0xC93106, 0x519BBB, 0xC19FCC}},
        {u"p\u00e4ssw\u00f6rd", {3, 5, 2, 1, 0, 4}, {3, 3, 3, 1, 2, 3}, {0x12113F, 0x792920, 0xDCC59F, 0xA09874}},
    };
    for (const auto& c : cases) {
        const Plan plan = Draw(c.password, 2, 2, 3, true, true);
        const std::string name(c.password.begin(), c.password.end());  // the low bytes, for the message
        EXPECT_EQ(plan.moves, c.moves) << name;
        EXPECT_EQ(plan.turns, c.turns) << name;
        EXPECT_EQ(plan.colourKey[0][0], c.keys[0]) << name;
        EXPECT_EQ(plan.colourKey[0][1], c.keys[1]) << name;
        EXPECT_EQ(plan.colourKey[1][0], c.keys[2]) << name;
        EXPECT_EQ(plan.colourKey[1][1], c.keys[3]) << name;
    }
}

// Enough tiles that the plan is drawn in several batches; the expected
// values come from a plain one-tile-after-the-other draw.
TEST(KeyStream, LargePlanEqualsTheOneByOneDraw)
{
    const int tileCount = 3 * 32768 + 5;
    const Plan plan = Draw(u"batches", 1, 1, tileCount, true, false);
    EXPECT_EQ(std::vector<std::int32_t>(plan.moves.begin(), plan.moves.begin() + 4),
              (std::vector<std::int32_t>{4058, 71024, 82349, 345}));
    EXPECT_EQ(std::vector<std::int32_t>(plan.moves.end() - 4, plan.moves.end()),
              (std::vector<std::int32_t>{24406, 16238, 76360, 23716}));
    std::uint64_t movesSum = 0;
    std::uint64_t turnsSum = 0;
    for (int k = 0; k < tileCount; ++k) {
        movesSum += static_cast<std::uint64_t>(k + 1) * static_cast<std::uint64_t>(plan.moves[k]);
        turnsSum += static_cast<std::uint64_t>(k + 1) * plan.turns[k];
    }
    EXPECT_EQ(movesSum, 242415542016758u);
    EXPECT_EQ(turnsSum, 7245011586u);
}

TEST(KeyStream, SingleTileTakesTurnFromByte260AndColourKeyAfterIt)
{
    const Plan plan = Draw(u"password", 2, 1, 1, true, true);
    EXPECT_EQ(plan.moves, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(plan.turns, (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(plan.colourKey[0][0], 0xB2BFB2u);
    EXPECT_EQ(plan.colourKey[0][1], 0xB2A95Fu);
    EXPECT_EQ(plan.colourKey[1][0], 0xD8CA38u);
    EXPECT_EQ(plan.colourKey[1][1], 0x242C1Cu);

    const Plan unturned = Draw(u"password", 2, 1, 1, false, true);
    EXPECT_EQ(unturned.turns, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(unturned.colourKey[1][1], 0x242C1Cu);
}

TEST(KeyStream, FlagsChangeOnlyWhatIsKept)
{
    const Plan full = Draw(u"flags", 3, 5, 7, true, true);
    const Plan noTurns = Draw(u"flags", 3, 5, 7, false, true);
    const Plan noColour = Draw(u"flags", 3, 5, 7, true, false);
    EXPECT_EQ(noTurns.moves, full.moves);
    EXPECT_EQ(noTurns.turns, std::vector<std::uint8_t>(35, 0));
    EXPECT_EQ(noColour.moves, full.moves);
    EXPECT_EQ(noColour.turns, full.turns);
    EXPECT_TRUE(SameMatrix(noTurns.colourKey, full.colourKey)) << "colour key must not depend on the turn flag";
    EXPECT_EQ(noColour.colourKey[2][2], 0u) << "an unused colour key is not written";
    EXPECT_TRUE(Draw(u"flags", 3, 5, 7, true, true) == full) << "the same inputs give the same plan";
}

// Decoding draws the encoding plan and undoes it in the tile pass, which
// asks of the moves that they are a permutation; its colour key is the
// encoding key negated, so that adding both leaves every colour as it was.
TEST(KeyStream, MovesAreAPermutationAndTheNegatedKeyCancelsTheColours)
{
    const struct {
        std::u16string password;
        int tile, rows, cols;
    } cases[] = {{u"", 1, 1, 1}, {u"inverse", 2, 4, 9}, {u"big", 5, 31, 17}};
    for (const auto& c : cases) {
        const Plan encode = Draw(c.password, c.tile, c.rows, c.cols, true, true);
        std::vector<std::int32_t> sorted = encode.moves;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::int32_t> identity(sorted.size());
        std::iota(identity.begin(), identity.end(), 0);
        EXPECT_EQ(sorted, identity) << "encoding moves are a permutation";
        TMatImageIn decodeKey = encode.colourKey;
        NegateColourKeys(decodeKey, c.tile);
        for (int i = 0; i < c.tile; ++i) {
            for (int j = 0; j < c.tile; ++j) {
                const std::uint32_t e = encode.colourKey[i][j];
                const std::uint32_t d = decodeKey[i][j];
                EXPECT_EQ(d >> 24, 0u);
                for (int shift = 0; shift < 24; shift += 8) {
                    EXPECT_EQ((((e >> shift) & 0xFF) + ((d >> shift) & 0xFF)) & 0xFF, 0u);
                }
            }
        }
    }
}

// The key is the digest of one byte per UTF-16 code unit, its low eight
// bits, for a password of any length.
TEST(KeyStream, PasswordBytesAreTheLowBytesOfEveryCodeUnit)
{
    const auto planWithKeyOf = [](const std::vector<std::uint8_t>& bytes) {
        Plan plan{std::vector<std::int32_t>(12), std::vector<std::uint8_t>(12), TMatImageIn(2, 2)};
        const TSHA256Bytes key = CalcSHA256(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        GenStreamRC4(key.data(), 32, plan.moves, plan.turns, plan.colourKey, 2, 12, 12, 256, true, true);
        return plan;
    };
    const auto lowBytes = [](const std::u16string& password) {
        std::vector<std::uint8_t> bytes;
        for (char16_t unit : password)
            bytes.push_back(static_cast<std::uint8_t>(unit));
        return bytes;
    };
    std::vector<std::u16string> passwords = {u"",
                                             u"A",
                                             u"\U0001F600",
                                             std::u16string(64 * 1024, u'\u0161'),
                                             std::u16string(64 * 1024 + 1, u'x'),
                                             std::u16string(2 * 64 * 1024 + 70, u'y')};
    passwords.back().back() = u'z';  // only the very last unit differs from an all-'y' password
    for (const std::u16string& password : passwords) {
        EXPECT_TRUE(Draw(password, 2, 3, 4, true, true) == planWithKeyOf(lowBytes(password)))
            << "password of " << password.size() << " units";
    }
    EXPECT_FALSE(Draw(passwords.back(), 2, 3, 4, true, true) ==
                 Draw(std::u16string(passwords.back().size(), u'y'), 2, 3, 4, true, true));
    // A character outside the Basic Multilingual Plane counts as its two surrogates' low bytes.
    EXPECT_TRUE(Draw(u"\U0001F600", 2, 3, 4, true, true) == Draw(std::u16string{u'\x3D', u'\0'}, 2, 3, 4, true, true));
    EXPECT_TRUE(Draw(u"Abc", 2, 3, 4, true, true) == Draw(u"\u0141\u0162\u0263", 2, 3, 4, true, true));
}

// The plan numbers tiles with 32-bit integers: a grid of more tiles is
// refused, never wrapped (65535 x 65535 tiles would wrap to a negative count).
TEST(KeyStream, TileCountRefusesWhatThePlanCannotNumber)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int32_t rows, cols, count;
    } counted[] = {{0, 5, 0}, {1, 1, 1}, {46340, 46340, 2147395600}, {1, Max, Max}, {Max, 1, Max}};
    for (const auto& c : counted) {
        EXPECT_EQ(TileCount(c.rows, c.cols), c.count) << c.rows << " x " << c.cols;
    }
    const struct {
        std::int32_t rows, cols;
    } refused[] = {{46341, 46341}, {65535, 65535}, {2, 1073741824}, {Max, 2}, {Max, Max}};
    for (const auto& c : refused) {
        EXPECT_THROW(TileCount(c.rows, c.cols), std::length_error) << c.rows << " x " << c.cols;
    }
}

TEST(ColourKey, AddsEachColourByteWithoutCarryAndKeepsAlpha)
{
    const struct {
        std::uint32_t pixel, key, expected;
    } cases[] = {
        {0x80102030u, 0x00010203u, 0x80112233u},
        {0x12FFFFFFu, 0x00010101u, 0x12000000u},  // each byte wraps on its own
        {0x1200FF00u, 0xAB000000u, 0x1200FF00u},  // the key's top byte is ignored
        {0x00FEFEFEu, 0x00FFFFFFu, 0x00FDFDFDu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColoroScrambling(c.pixel, c.key), c.expected) << std::hex << c.pixel << " + " << c.key;
    }
}

}  // namespace
