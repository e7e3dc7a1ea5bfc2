#include "TilePass.h"

#include <algorithm>
#include <stdexcept>

#include "ColourKey.h"
#include "ParallelFor.h"

namespace {

// Edge of the square blocks in which a tile is turned a quarter, so that
// both the rows read and the rows written stay in the cache.
constexpr std::int32_t TurnBlock = 32;

// A source tile that lies wholly inside the picture: its rows are `stride`
// pixels apart from its top left corner on.
struct InsideTile {
    const std::uint32_t* corner;
    std::ptrdiff_t stride;

    std::uint32_t operator()(std::int32_t row, std::int32_t col) const { return corner[BlockOffset(row, col, stride)]; }
};

// A source tile that reaches beyond the picture's edge: its row r starts at
// rows[r] and its column c lies at cols[c] in that row, both wrapping
// around the picture as the padding repeats it.
struct WrappedTile {
    const std::uint32_t* const* rows;
    const std::int32_t* cols;

    std::uint32_t operator()(std::int32_t row, std::int32_t col) const { return rows[row][cols[col]]; }
};

// Where each row and column of the padded picture lies in the picture.
struct PaddedLayout {
    std::vector<const std::uint32_t*> Rows;
    std::vector<std::int32_t> Cols;
};

PaddedLayout LayoutOf(const TBitmapData& input, std::int64_t paddedRows, std::int64_t paddedCols)
{
    PaddedLayout layout;
    layout.Rows.resize(static_cast<std::size_t>(paddedRows));
    layout.Cols.resize(static_cast<std::size_t>(paddedCols));
    for (std::int64_t r = 0; r < paddedRows; ++r) {
        layout.Rows[static_cast<std::size_t>(r)] = input.Row(static_cast<int>(r % input.Height));
    }
    for (std::int64_t c = 0; c < paddedCols; ++c) {
        layout.Cols[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(c % input.Width);
    }
    return layout;
}

template <int Code, ColourKeyUse Use, class Source>
void MoveTile(const Source& source, std::uint32_t* target, std::ptrdiff_t targetStride, std::int32_t T,
              const std::uint32_t* key)
{
    // Quarter turns read columns: walk them in blocks. Other turns read rows.
    constexpr bool readsColumns = Code == 1 || Code == 3;
    const std::int32_t block = readsColumns ? TurnBlock : T;
    for (std::int32_t bi = 0; bi < T; bi += block) {
        const std::int32_t endI = std::min(T, bi + block);
        for (std::int32_t bj = 0; bj < T; bj += block) {
            const std::int32_t endJ = std::min(T, bj + block);
            for (std::int32_t i = bi; i < endI; ++i) {
                std::uint32_t* out = target + BlockOffset(i, 0, targetStride);
                for (std::int32_t j = bj; j < endJ; ++j) {
                    const TilePosition from = TurnedSource(Code, T, i, j);
                    std::uint32_t value = source(from.Row, from.Col);
                    if constexpr (Use == ColourKeyUse::AtSourcePosition) {
                        value = ColoroScrambling(value, key[BlockOffset(from.Row, from.Col, T)]);
                    } else if constexpr (Use == ColourKeyUse::AtTargetPosition) {
                        value = ColoroScrambling(value, key[BlockOffset(i, j, T)]);
                    }
                    out[j] = value;
                }
            }
        }
    }
}

template <ColourKeyUse Use, class Source>
void MoveTurnedTile(std::uint8_t turn, const Source& source, std::uint32_t* target, std::ptrdiff_t targetStride,
                    std::int32_t T, const std::uint32_t* key)
{
    switch (turn) {
    case 0:
        MoveTile<0, Use>(source, target, targetStride, T, key);
        break;
    case 1:
        MoveTile<1, Use>(source, target, targetStride, T, key);
        break;
    case 2:
        MoveTile<2, Use>(source, target, targetStride, T, key);
        break;
    default:
        MoveTile<3, Use>(source, target, targetStride, T, key);
        break;
    }
}

template <ColourKeyUse Use>
void MoveTileRange(const TBitmapData& input, const PaddedLayout& layout, TMatImageIn& output, const TilePlan& plan,
                   const std::uint32_t* key, std::int64_t first, std::int64_t last)
{
    const std::int32_t T = plan.TileSize;
    const std::ptrdiff_t outputStride = output.Cols();
    for (std::int64_t k = first; k < last; ++k) {
        std::int64_t from = k;
        std::int64_t to = plan.Vettras[static_cast<std::size_t>(k)];
        std::uint8_t turn = plan.VetRotaz[static_cast<std::size_t>(k)];
        if (plan.Use == PlanUse::Undo) {
            std::swap(from, to);
            turn = static_cast<std::uint8_t>((4 - turn) & 3);
        }
        const std::int64_t fromRow = from / plan.TileCols * T;
        const std::int64_t fromCol = from % plan.TileCols * T;
        std::uint32_t* target = output[static_cast<int>(to / plan.TileCols * T)] + to % plan.TileCols * T;
        if (fromRow + T <= input.Height && fromCol + T <= input.Width) {
            const InsideTile source{input.Row(static_cast<int>(fromRow)) + fromCol, input.Stride};
            MoveTurnedTile<Use>(turn, source, target, outputStride, T, key);
        } else {
            const WrappedTile source{layout.Rows.data() + fromRow, layout.Cols.data() + fromCol};
            MoveTurnedTile<Use>(turn, source, target, outputStride, T, key);
        }
    }
}

// Tile size 1: every pixel is a tile, turns change nothing, and the picture
// needs no padding.
template <ColourKeyUse Use>
void MovePixelRange(const TBitmapData& input, TMatImageIn& output, const TilePlan& plan, const std::uint32_t* key,
                    std::int64_t first, std::int64_t last)
{
    const std::int64_t cols = plan.TileCols;
    std::uint32_t* target = output[0];
    const auto colour = [=](std::uint32_t value) {
        if constexpr (Use == ColourKeyUse::None) {
            return value;
        } else {
            return ColoroScrambling(value, key[0]);
        }
    };
    if (plan.Use == PlanUse::Scatter) {
        // The picture is read in order, row by row.
        for (std::int64_t k = first; k < last;) {
            const std::int64_t row = k / cols;
            const std::uint32_t* source = input.Row(static_cast<int>(row));
            const std::int64_t rowEnd = std::min(last, (row + 1) * cols);
            for (std::int64_t c = k - row * cols; k < rowEnd; ++k, ++c) {
                target[plan.Vettras[static_cast<std::size_t>(k)]] = colour(source[c]);
            }
        }
        return;
    }
    // Pixels are fetched from all over the picture: straight by their number
    // when its rows follow each other without a gap.
    const bool gapless = input.Stride == cols;
    const std::uint32_t* pixels = input.Row(0);
    for (std::int64_t k = first; k < last; ++k) {
        const std::int64_t from = plan.Vettras[static_cast<std::size_t>(k)];
        target[k] = colour(gapless ? pixels[from] : input.Row(static_cast<int>(from / cols))[from % cols]);
    }
}

template <ColourKeyUse Use>
void MoveAllTiles(const TBitmapData& input, TMatImageIn& output, const TilePlan& plan, const std::uint32_t* key)
{
    const std::int64_t tileCount = std::int64_t{plan.TileRows} * plan.TileCols;
    const std::int32_t T = plan.TileSize;
    if (T == 1 && plan.TileRows <= input.Height && plan.TileCols <= input.Width) {
        ParallelFor(tileCount, 1, [&](std::int64_t first, std::int64_t last) {
            MovePixelRange<Use>(input, output, plan, key, first, last);
        });
        return;
    }
    const PaddedLayout layout = LayoutOf(input, std::int64_t{plan.TileRows} * T, std::int64_t{plan.TileCols} * T);
    ParallelFor(tileCount, std::int64_t{T} * T, [&](std::int64_t first, std::int64_t last) {
        MoveTileRange<Use>(input, layout, output, plan, key, first, last);
    });
}

}  // namespace

void MoveTiles(const TBitmapData& input, TMatImageIn& output, const TilePlan& plan, const TMatImageIn& colourKey,
               ColourKeyUse colourUse)
{
    if (plan.TileRows == 0 || plan.TileCols == 0) {
        return;
    }
    if (input.Width <= 0 || input.Height <= 0) {
        throw std::invalid_argument("the tile pass needs a picture with pixels");
    }
    const std::uint32_t* key = colourKey.Empty() ? nullptr : colourKey[0];
    switch (colourUse) {
    case ColourKeyUse::None:
        MoveAllTiles<ColourKeyUse::None>(input, output, plan, key);
        break;
    case ColourKeyUse::AtSourcePosition:
        MoveAllTiles<ColourKeyUse::AtSourcePosition>(input, output, plan, key);
        break;
    case ColourKeyUse::AtTargetPosition:
        MoveAllTiles<ColourKeyUse::AtTargetPosition>(input, output, plan, key);
        break;
    }
}
