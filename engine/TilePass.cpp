#include "TilePass.h"

#include <algorithm>

#include "ImageScrambling.h"
#include "ParallelFor.h"

namespace {

// Edge of the square blocks in which a tile is turned a quarter, so that
// both the rows read and the rows written stay in the cache.
constexpr int TurnBlock = 32;

// Where destination row i of a tile turned by `Code` finds its pixels:
// pixel (i, j) is at offset start + j * step from the source tile's corner,
// in a matrix whose rows are `stride` apart.
template <int Code>
struct SourceWalk {
    std::ptrdiff_t start;
    std::ptrdiff_t step;

    SourceWalk(int T, int i, std::ptrdiff_t stride) {
        const std::ptrdiff_t last = T - 1;
        if constexpr (Code == 0) {  // (i, j)
            start = i * stride;
            step = 1;
        } else if constexpr (Code == 1) {  // (T - 1 - j, i)
            start = last * stride + i;
            step = -stride;
        } else if constexpr (Code == 2) {  // (T - 1 - i, T - 1 - j)
            start = (last - i) * stride + last;
            step = -1;
        } else {  // (j, T - 1 - i)
            start = last - i;
            step = stride;
        }
    }
};

template <int Code, ColourKeyUse Use>
void MoveTile(const std::uint32_t* source, std::uint32_t* target, std::ptrdiff_t stride, int T,
              const std::uint32_t* key) {
    // Quarter turns read columns: walk them in blocks. Other turns read rows.
    constexpr bool readsColumns = Code == 1 || Code == 3;
    const int block = readsColumns ? TurnBlock : T;
    for (int bi = 0; bi < T; bi += block) {
        const int endI = std::min(T, bi + block);
        for (int bj = 0; bj < T; bj += block) {
            const int endJ = std::min(T, bj + block);
            for (int i = bi; i < endI; ++i) {
                const SourceWalk<Code> pixel(T, i, stride);
                const SourceWalk<Code> keyCell(T, i, T);  // the key is one block of T rows of T
                std::uint32_t* out = target + i * stride;
                for (int j = bj; j < endJ; ++j) {
                    std::uint32_t value = source[pixel.start + j * pixel.step];
                    if constexpr (Use == ColourKeyUse::AtSourcePosition) {
                        value = ColoroScrambling(value, key[keyCell.start + j * keyCell.step]);
                    } else if constexpr (Use == ColourKeyUse::AtTargetPosition) {
                        value = ColoroScrambling(value, key[i * T + j]);
                    }
                    out[j] = value;
                }
            }
        }
    }
}

template <ColourKeyUse Use>
void MoveTileRange(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, const std::uint32_t* key,
                   std::int32_t first, std::int32_t last) {
    const int T = plan.TileSize;
    const std::ptrdiff_t stride = input.Cols();
    if (T == 1) {
        // Every pixel is a tile: turns change nothing.
        const std::uint32_t* source = input[0];
        std::uint32_t* target = output[0];
        const auto colour = [key](std::uint32_t value) {
            return Use == ColourKeyUse::None ? value : ColoroScrambling(value, key[0]);
        };
        if (plan.Use == PlanUse::Scatter) {
            for (std::int32_t k = first; k < last; ++k) {
                target[plan.Vettras[k]] = colour(source[k]);
            }
        } else {
            for (std::int32_t k = first; k < last; ++k) {
                target[k] = colour(source[plan.Vettras[k]]);
            }
        }
        return;
    }
    for (std::int32_t k = first; k < last; ++k) {
        std::int32_t from = k;
        std::int32_t to = plan.Vettras[k];
        std::uint8_t turn = plan.VetRotaz[k];
        if (plan.Use == PlanUse::Undo) {
            std::swap(from, to);
            turn = static_cast<std::uint8_t>((4 - turn) & 3);
        }
        const std::uint32_t* source = input[(from / plan.TileCols) * T] + (from % plan.TileCols) * T;
        std::uint32_t* target = output[(to / plan.TileCols) * T] + (to % plan.TileCols) * T;
        switch (turn) {
            case 0: MoveTile<0, Use>(source, target, stride, T, key); break;
            case 1: MoveTile<1, Use>(source, target, stride, T, key); break;
            case 2: MoveTile<2, Use>(source, target, stride, T, key); break;
            default: MoveTile<3, Use>(source, target, stride, T, key); break;
        }
    }
}

template <ColourKeyUse Use>
void MoveAllTiles(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, const std::uint32_t* key) {
    const std::int64_t tileCount = std::int64_t{plan.TileRows} * plan.TileCols;
    const std::int64_t tilePixels = std::int64_t{plan.TileSize} * plan.TileSize;
    ParallelFor(tileCount, tilePixels, [&](std::int64_t first, std::int64_t last) {
        MoveTileRange<Use>(input, output, plan, key, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
    });
}

}  // namespace

void MoveTiles(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, const TMatImageIn& colourKey,
               ColourKeyUse colourUse) {
    const std::uint32_t* key = colourKey.Empty() ? nullptr : colourKey[0];
    switch (colourUse) {
        case ColourKeyUse::None: MoveAllTiles<ColourKeyUse::None>(input, output, plan, key); break;
        case ColourKeyUse::AtSourcePosition: MoveAllTiles<ColourKeyUse::AtSourcePosition>(input, output, plan, key); break;
        case ColourKeyUse::AtTargetPosition: MoveAllTiles<ColourKeyUse::AtTargetPosition>(input, output, plan, key); break;
    }
}
