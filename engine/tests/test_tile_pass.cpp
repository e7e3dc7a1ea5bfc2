#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ImageScrambling.h"
#include "KeyStream.h"
#include "TestPictures.h"
#include "TilePass.h"

namespace {

// Undoing the encoding plan must give exactly what the decoding plan gives
// when applied directly, for any password: a wrong password's result is
// part of the format too.
TEST(TilePass, UndoingTheEncodingPlanEqualsApplyingTheDecodingPlan)
{
    const struct {
        int tile, tileRows, tileCols;
        bool colour;
    } cases[] = {{1, 30, 40, false}, {1, 30, 40, true}, {3, 7, 9, true}, {16, 3, 5, false}, {5, 1, 1, true}};
    for (const auto& c : cases) {
        const int rows = c.tile * c.tileRows;
        const int cols = c.tile * c.tileCols;
        const MemoryPicture picture = testing_pictures::Patterned(cols, rows, 3);
        const TReadMapping mapping(picture);
        ASSERT_TRUE(mapping);
        const TBitmapData& input = mapping.Pixels();
        const auto count = static_cast<std::size_t>(c.tileRows * c.tileCols);

        std::vector<std::int32_t> decodeMoves(count), encodeMoves(count);
        std::vector<std::uint8_t> decodeTurns(count), encodeTurns(count);
        TMatImageIn decodeKey(c.tile, c.tile), encodeKey(c.tile, c.tile);
        GenVettScrambling(decodeMoves, decodeTurns, decodeKey, c.tile, c.tileRows, c.tileCols, u"any", OpDecode, true,
                          c.colour);
        GenVettScrambling(encodeMoves, encodeTurns, encodeKey, c.tile, c.tileRows, c.tileCols, u"any", OpEncode, true,
                          c.colour);
        NegateColourKeys(encodeKey, c.tile);
        const ColourKeyUse colourUse = c.colour ? ColourKeyUse::AtTargetPosition : ColourKeyUse::None;

        TMatImageIn applied(rows, cols);
        MoveTiles(input, applied, TilePlan{PlanUse::Scatter, decodeMoves, decodeTurns, c.tile, c.tileRows, c.tileCols},
                  decodeKey, colourUse);
        TMatImageIn undone(rows, cols);
        MoveTiles(input, undone, TilePlan{PlanUse::Undo, encodeMoves, encodeTurns, c.tile, c.tileRows, c.tileCols},
                  encodeKey, colourUse);
        for (int r = 0; r < rows; ++r) {
            ASSERT_TRUE(std::equal(applied[r], applied[r] + cols, undone[r]))
                << "tile " << c.tile << (c.colour ? " with colour" : "") << ", row " << r;
        }
    }
}

// A tile, and so a colour key, of 65535 x 65535 holds more entries than an
// int counts (from T = 46341 on): every place in it, for every turn, is
// exact. Checked at the far corners, without a picture of that size.
TEST(TilePass, PlacesInTheLargestTileAreExact)
{
    constexpr std::int32_t T = 65535;
    constexpr std::int32_t last = T - 1;
    const struct {
        int code;
        std::int32_t i, j;      // destination
        std::int32_t row, col;  // source, by the turn-code table
        std::int64_t offset;    // of the source in a block T wide
    } cases[] = {
        {0, last, last, last, last, 4294836224},  // 65535 * 65535 - 1
        {0, last, 0, last, 0, 4294770690},
        {1, last, 0, last, last, 4294836224},  // (T - 1 - j, i)
        {1, 0, last, 0, 0, 0},
        {2, 0, 0, last, last, 4294836224},  // (T - 1 - i, T - 1 - j)
        {2, last, 0, 0, last, 65534},
        {3, 0, 0, 0, last, 65534},  // (j, T - 1 - i)
        {3, last, last, last, 0, 4294770690},
    };
    for (const auto& c : cases) {
        const TilePosition source = TurnedSource(c.code, T, c.i, c.j);
        EXPECT_EQ(source.Row, c.row) << "turn " << c.code << " at " << c.i << "," << c.j;
        EXPECT_EQ(source.Col, c.col) << "turn " << c.code << " at " << c.i << "," << c.j;
        EXPECT_EQ(BlockOffset(source.Row, source.Col, T), c.offset) << "turn " << c.code;
    }
}

}  // namespace
