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
TEST(TilePass, UndoingTheEncodingPlanEqualsApplyingTheDecodingPlan) {
    const struct {
        int tile, tileRows, tileCols;
        bool colour;
    } cases[] = {{1, 30, 40, false}, {1, 30, 40, true}, {3, 7, 9, true}, {16, 3, 5, false}, {5, 1, 1, true}};
    for (const auto& c : cases) {
        const int rows = c.tile * c.tileRows;
        const int cols = c.tile * c.tileCols;
        const MemoryPicture picture = testing_pictures::Patterned(cols, rows, 3);
        TBitmapData input;
        ASSERT_TRUE(picture.Map(TMapAccess::Read, input));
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
        MoveTiles(input, applied,
                  TilePlan{PlanUse::Scatter, decodeMoves, decodeTurns, c.tile, c.tileRows, c.tileCols}, decodeKey,
                  colourUse);
        TMatImageIn undone(rows, cols);
        MoveTiles(input, undone,
                  TilePlan{PlanUse::Undo, encodeMoves, encodeTurns, c.tile, c.tileRows, c.tileCols}, encodeKey,
                  colourUse);
        for (int r = 0; r < rows; ++r) {
            ASSERT_TRUE(std::equal(applied[r], applied[r] + cols, undone[r]))
                << "tile " << c.tile << (c.colour ? " with colour" : "") << ", row " << r;
        }
    }
}

}  // namespace
