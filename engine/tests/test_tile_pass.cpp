#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "EndsNormally.h"
#include "ImageScrambling.h"
#include "KeyStream.h"
#include "TestPictures.h"
#include "TilePass.h"

namespace {

// The decoding plan as the picture format defines it, the inverse of the
// encoding plan: tile d takes back the tile that encoding sent to d, turned
// the other way.
struct DecodingPlan {
    std::vector<std::int32_t> moves;
    std::vector<std::uint8_t> turns;
};

DecodingPlan Inverse(const std::vector<std::int32_t>& moves, const std::vector<std::uint8_t>& turns)
{
    DecodingPlan inverse{std::vector<std::int32_t>(moves.size()), std::vector<std::uint8_t>(turns.size())};
    for (std::size_t k = 0; k < moves.size(); ++k) {
        const auto d = static_cast<std::size_t>(moves[k]);
        inverse.moves[d] = static_cast<std::int32_t>(k);
        inverse.turns[d] = static_cast<std::uint8_t>((4 - turns[k]) & 3);
    }
    return inverse;
}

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

        std::vector<std::int32_t> moves(count);
        std::vector<std::uint8_t> turns(count);
        TMatImageIn key(c.tile, c.tile);
        GenVettScrambling(moves, turns, key, c.tile, c.tileRows, c.tileCols, u"any", true, c.colour);
        NegateColourKeys(key, c.tile);
        const DecodingPlan decode = Inverse(moves, turns);
        const ColourKeyUse colourUse = c.colour ? ColourKeyUse::AtTargetPosition : ColourKeyUse::None;

        TMatImageIn applied(rows, cols);
        MoveTiles(input, applied,
                  TilePlan{PlanUse::Scatter, decode.moves, decode.turns, c.tile, c.tileRows, c.tileCols}, key,
                  colourUse);
        TMatImageIn undone(rows, cols);
        MoveTiles(input, undone, TilePlan{PlanUse::Undo, moves, turns, c.tile, c.tileRows, c.tileCols}, key, colourUse);
        for (int r = 0; r < rows; ++r) {
            ASSERT_TRUE(std::equal(applied[r], applied[r] + cols, undone[r]))
                << "tile " << c.tile << (c.colour ? " with colour" : "") << ", row " << r;
        }
    }
}

// At tile size 1 every pixel is a tile and the pass may take a shortcut; a
// plan wider or taller than the picture must still read it as if repeated to
// the plan's size, as at any other tile size: the result equals that of the
// same plan over the picture repeated. The picture has margins of a value
// that no pixel has, so that a read past its edges shows in the result.
TEST(TilePass, APlanLargerThanThePictureAtTileSizeOneReadsItRepeated)
{
    const MemoryPicture picture = testing_pictures::Patterned(4, 3, 11);
    const testing_pictures::WindowPicture bounded = testing_pictures::WithMargins(picture, 8, 8);
    const struct {
        int tileRows, tileCols;
    } grids[] = {{3, 9}, {7, 4}, {6, 11}};
    for (const auto& grid : grids) {
        MemoryPicture repeated(grid.tileCols, grid.tileRows);
        for (int y = 0; y < grid.tileRows; ++y) {
            for (int x = 0; x < grid.tileCols; ++x) {
                repeated.SetPixel(x, y, picture.Pixel(x % 4, y % 3));
            }
        }
        const auto count = static_cast<std::size_t>(grid.tileRows * grid.tileCols);
        for (bool colour : {false, true}) {
            std::vector<std::int32_t> moves(count);
            std::vector<std::uint8_t> turns(count);
            TMatImageIn key(1, 1);
            GenVettScrambling(moves, turns, key, 1, grid.tileRows, grid.tileCols, u"wide", true, colour);
            const ColourKeyUse colourUse = colour ? ColourKeyUse::AtSourcePosition : ColourKeyUse::None;
            for (PlanUse use : {PlanUse::Scatter, PlanUse::Undo}) {
                const TilePlan plan{use, moves, turns, 1, grid.tileRows, grid.tileCols};
                const auto pass = [&](const Picture& input) {
                    const TReadMapping mapping(input);
                    TMatImageIn output(grid.tileRows, grid.tileCols);
                    MoveTiles(mapping.Pixels(), output, plan, key, colourUse);
                    return output;
                };
                const TMatImageIn fromPicture = pass(bounded);
                const TMatImageIn fromRepeated = pass(repeated);
                for (int r = 0; r < grid.tileRows; ++r) {
                    ASSERT_TRUE(std::equal(fromPicture[r], fromPicture[r] + grid.tileCols, fromRepeated[r]))
                        << grid.tileCols << " x " << grid.tileRows << " plan over a 4 x 3 picture, row " << r
                        << (use == PlanUse::Undo ? ", undone" : ", scattered") << (colour ? ", with colour" : "");
                }
            }
        }
    }
}

// A plan of tiles over a picture without pixels is a caller's error: the
// padding could repeat nothing (it would divide by the picture's size).
TEST(TilePass, APictureWithoutPixelsIsRefused)
{
    const std::vector<std::int32_t> moves{0};
    const std::vector<std::uint8_t> turns{0};
    const TilePlan plan{PlanUse::Scatter, moves, turns, 2, 1, 1};
    const auto pass = [&plan] {
        const MemoryPicture empty;
        const TReadMapping mapping(empty);
        TMatImageIn output(2, 2);
        MoveTiles(mapping.Pixels(), output, plan, TMatImageIn(), ColourKeyUse::None);
    };
    ASSERT_ENDS_NORMALLY(pass()) << "the pass over a picture without pixels must end normally";
    EXPECT_THROW(pass(), std::invalid_argument);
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
