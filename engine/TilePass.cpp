#include "TilePass.h"

#include <algorithm>
#include <thread>

#include "ImageScrambling.h"

namespace {

// Edge of the square blocks in which a tile is turned, so that both the
// rows read and the rows written stay in the cache.
constexpr int TurnBlock = 32;
// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t PixelsPerThread = 1 << 18;

struct Unchanged {
    std::uint32_t operator()(std::uint32_t pixel, int, int, int, int) const { return pixel; }
};

struct KeyAtSource {
    const TMatImageIn& key;
    std::uint32_t operator()(std::uint32_t pixel, int si, int sj, int, int) const {
        return ColoroScrambling(pixel, key[si][sj]);
    }
};

struct KeyAtTarget {
    const TMatImageIn& key;
    std::uint32_t operator()(std::uint32_t pixel, int, int, int di, int dj) const {
        return ColoroScrambling(pixel, key[di][dj]);
    }
};

// Destination (i, j) of a tile turned by `Code` takes source (si, sj).
template <int Code>
inline void SourceOf(int T, int i, int j, int& si, int& sj) {
    if constexpr (Code == 0) {
        si = i;
        sj = j;
    } else if constexpr (Code == 1) {
        si = T - 1 - j;
        sj = i;
    } else if constexpr (Code == 2) {
        si = T - 1 - i;
        sj = T - 1 - j;
    } else {
        si = j;
        sj = T - 1 - i;
    }
}

template <int Code, class PixelOp>
void MoveTile(const std::uint32_t* source, std::uint32_t* target, std::size_t stride, int T, const PixelOp& op) {
    for (int bi = 0; bi < T; bi += TurnBlock) {
        const int endI = std::min(T, bi + TurnBlock);
        for (int bj = 0; bj < T; bj += TurnBlock) {
            const int endJ = std::min(T, bj + TurnBlock);
            for (int i = bi; i < endI; ++i) {
                std::uint32_t* out = target + i * stride;
                for (int j = bj; j < endJ; ++j) {
                    int si;
                    int sj;
                    SourceOf<Code>(T, i, j, si, sj);
                    out[j] = op(source[si * stride + sj], si, sj, i, j);
                }
            }
        }
    }
}

template <class PixelOp>
void MoveTileRange(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, std::int32_t first,
                   std::int32_t last, const PixelOp& op) {
    const int T = plan.TileSize;
    const std::size_t stride = static_cast<std::size_t>(input.Cols());
    if (T == 1) {
        // Every pixel is a tile: turns change nothing.
        const std::uint32_t* source = input[0];
        std::uint32_t* target = output[0];
        for (std::int32_t k = first; k < last; ++k) {
            target[plan.Vettras[k]] = op(source[k], 0, 0, 0, 0);
        }
        return;
    }
    for (std::int32_t k = first; k < last; ++k) {
        const std::int32_t d = plan.Vettras[k];
        const std::uint32_t* source = input[(k / plan.TileCols) * T] + (k % plan.TileCols) * T;
        std::uint32_t* target = output[(d / plan.TileCols) * T] + (d % plan.TileCols) * T;
        switch (plan.VetRotaz[k]) {
            case 0: MoveTile<0>(source, target, stride, T, op); break;
            case 1: MoveTile<1>(source, target, stride, T, op); break;
            case 2: MoveTile<2>(source, target, stride, T, op); break;
            default: MoveTile<3>(source, target, stride, T, op); break;
        }
    }
}

template <class PixelOp>
void MoveAllTiles(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, const PixelOp& op) {
    const std::int32_t tileCount = plan.TileRows * plan.TileCols;
    const std::int64_t pixels = std::int64_t{tileCount} * plan.TileSize * plan.TileSize;
    const std::int64_t byWork = std::max<std::int64_t>(1, pixels / PixelsPerThread);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::int32_t threadCount =
        static_cast<std::int32_t>(std::min<std::int64_t>({byWork, cores, std::max(1, tileCount)}));
    if (threadCount <= 1) {
        MoveTileRange(input, output, plan, 0, tileCount, op);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threadCount - 1));
    const auto boundary = [&](std::int32_t n) {
        return static_cast<std::int32_t>(std::int64_t{tileCount} * n / threadCount);
    };
    for (std::int32_t n = 1; n < threadCount; ++n) {
        workers.emplace_back([&, n] { MoveTileRange(input, output, plan, boundary(n), boundary(n + 1), op); });
    }
    MoveTileRange(input, output, plan, 0, boundary(1), op);
}

}  // namespace

void MoveTiles(const TMatImageIn& input, TMatImageIn& output, const TilePlan& plan, const TMatImageIn& colourKey,
               ColourKeyUse colourUse) {
    switch (colourUse) {
        case ColourKeyUse::None: MoveAllTiles(input, output, plan, Unchanged{}); break;
        case ColourKeyUse::AtSourcePosition: MoveAllTiles(input, output, plan, KeyAtSource{colourKey}); break;
        case ColourKeyUse::AtTargetPosition: MoveAllTiles(input, output, plan, KeyAtTarget{colourKey}); break;
    }
}
