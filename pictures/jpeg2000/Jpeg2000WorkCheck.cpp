#include "Jpeg2000WorkCheck.h"

#include <algorithm>

#include "PictureDataChecks.h"
#include "PictureLimits.h"

namespace {

// A layer's share of a code-block's or a precinct's work.
constexpr double LayerShare = 1.0 / 16;

std::int64_t CeilShift(std::int64_t value, int exponent)
{
    return (value + (std::int64_t{1} << exponent) - 1) >> exponent;
}

// The cells of a grid of 2^exponent that the span [low, high) meets.
std::int64_t Cells(std::int64_t low, std::int64_t high, int exponent)
{
    return high > low ? CeilShift(high, exponent) - (low >> exponent) : 0;
}

// A span of a tile-component on its own grid: [low, high).
struct Span {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

// The code-blocks and precincts of one resolution of a tile-component, as
// the standard lays them out: the resolution's precincts, and the
// code-blocks of each of its sub-bands, cut by the precincts (whose side in
// a sub-band above the lowest resolution is half their side).
struct ResolutionWork {
    double blocks = 0;
    double precincts = 0;
};

// `across` and `down`: the tile-component. Negative blocks: a precinct of
// one sample above the lowest resolution, which the standard does not allow.
ResolutionWork WorkOfResolution(const Jpeg2000Coding& coding, int resolution, Span across, Span down)
{
    const int scale = coding.levels - resolution;
    const int precinctWidth = coding.precinctWidthExp[std::size_t(resolution)];
    const int precinctHeight = coding.precinctHeightExp[std::size_t(resolution)];
    ResolutionWork work;
    work.precincts = double(Cells(CeilShift(across.low, scale), CeilShift(across.high, scale), precinctWidth)) *
                     double(Cells(CeilShift(down.low, scale), CeilShift(down.high, scale), precinctHeight));
    if (resolution == 0) {
        const int blockWidth = std::min(coding.blockWidthExp, precinctWidth);
        const int blockHeight = std::min(coding.blockHeightExp, precinctHeight);
        work.blocks = double(Cells(CeilShift(across.low, scale), CeilShift(across.high, scale), blockWidth)) *
                      double(Cells(CeilShift(down.low, scale), CeilShift(down.high, scale), blockHeight));
        return work;
    }
    if (precinctWidth == 0 || precinctHeight == 0)
        return {-1, 0};
    const int blockWidth = std::min(coding.blockWidthExp, precinctWidth - 1);
    const int blockHeight = std::min(coding.blockHeightExp, precinctHeight - 1);
    const int bandScale = scale + 1;  // the sub-bands of this resolution
    const std::int64_t half = std::int64_t{1} << scale;
    // A sub-band's span: its side's offset is 0 for the low-pass half, 1 for the high-pass.
    const auto band = [&](Span span, int offset) {
        return Span{CeilShift(span.low - half * offset, bandScale), CeilShift(span.high - half * offset, bandScale)};
    };
    for (const auto& [x, y] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        const Span bandAcross = band(across, x);
        const Span bandDown = band(down, y);
        work.blocks += double(Cells(bandAcross.low, bandAcross.high, blockWidth)) *
                       double(Cells(bandDown.low, bandDown.high, blockHeight));
    }
    return work;
}

// The span of tile `index` on the reference grid, within the picture.
std::pair<Span, Span> TileSpans(const Jpeg2000Layout& l, std::int64_t index)
{
    const std::int64_t column = index % std::int64_t(l.tilesAcross);
    const std::int64_t row = index / std::int64_t(l.tilesAcross);
    const auto span = [](std::int64_t origin, std::int64_t side, std::int64_t n, std::int64_t low, std::int64_t high) {
        return Span{std::max(origin + n * side, low), std::min(origin + (n + 1) * side, high)};
    };
    return {span(l.tileLeft, l.tileWidth, column, l.left, l.right),
            span(l.tileTop, l.tileHeight, row, l.top, l.bottom)};
}

std::optional<Refusal> ChannelProblem(const Jpeg2000Layout& layout)
{
    const int components = int(layout.components.size());
    const int channels = layout.Channels();
    if (std::max(components, channels) > MaxJpeg2000Components)
        return Refusal(RefusalReason::TooManyComponents, std::max(components, channels));
    int precision = layout.palettePrecision;
    for (const Jpeg2000Component& component : layout.components)
        precision = std::max(precision, component.precision);
    if (precision > MaxJpeg2000Precision)
        return Refusal(RefusalReason::ComponentBitsBeyondBound, precision);
    return std::nullopt;
}

std::int64_t TileResolutions(const Jpeg2000Layout& layout)
{
    std::int64_t tileResolutions = 0;
    for (const Jpeg2000Coding& coding : layout.mainCoding)
        tileResolutions += std::int64_t(layout.Tiles() - layout.tileCoding.size()) * (coding.levels + 1);
    for (const auto& [tile, own] : layout.tileCoding)
        for (int c = 0; c < int(layout.components.size()); ++c)
            tileResolutions += layout.CodingOf(tile, c).levels + 1;
    return tileResolutions;
}

// The decoding work of the layout, as MaxJpeg2000DecodingWork counts it;
// negative when a precinct of one sample lies above the lowest resolution.
double DecodingWork(const Jpeg2000Layout& layout)
{
    double work = 0;
    for (std::int64_t tile = 0; tile < std::int64_t(layout.Tiles()); ++tile) {
        const auto [across, down] = TileSpans(layout, tile);
        for (int c = 0; c < int(layout.components.size()); ++c) {
            const Jpeg2000Component& component = layout.components[std::size_t(c)];
            const Jpeg2000Coding& coding = layout.CodingOf(int(tile), c);
            const Span componentAcross{(across.low + component.dx - 1) / component.dx,
                                       (across.high + component.dx - 1) / component.dx};
            const Span componentDown{(down.low + component.dy - 1) / component.dy,
                                     (down.high + component.dy - 1) / component.dy};
            for (int r = 0; r <= coding.levels; ++r) {
                const ResolutionWork own = WorkOfResolution(coding, r, componentAcross, componentDown);
                if (own.blocks < 0)
                    return -1;
                work += (own.blocks + own.precincts) * (1 + coding.layers * LayerShare);
            }
        }
    }
    return work;
}

}  // namespace

std::optional<Refusal> Jpeg2000LayoutProblem(const Jpeg2000Layout& layout)
{
    if (std::optional<Refusal> problem = ChannelProblem(layout))
        return problem;
    if (const std::int64_t tileResolutions = TileResolutions(layout); tileResolutions > MaxJpeg2000TileResolutions)
        return Refusal(RefusalReason::TooManyTileResolutions, tileResolutions);
    const double work = DecodingWork(layout);
    if (work < 0)
        return Refusal(RefusalReason::OneSamplePrecincts);
    if (work > double(MaxJpeg2000DecodingWork))
        return Refusal(RefusalReason::CodeBlockWork, qint64(std::min(work, 1e18)));
    return std::nullopt;
}

std::optional<Refusal> Jpeg2000WorkProblem(QIODevice& file, std::int64_t maxPixels)
{
    const Jpeg2000Survey survey = SurveyJpeg2000(file);
    const Jpeg2000Layout& layout = survey.layout;
    // A grid of more tiles than tile-parts can name is refused by the data
    // check before its main header is read, so there is no coding to judge.
    if (!survey.readable || layout.mainCoding.size() != layout.components.size())
        return std::nullopt;
    if (ExceedsPictureLimit(layout.Width(), layout.Height(), maxPixels))
        return Refusal(RefusalReason::PictureTooLarge, layout.Width(), layout.Height());
    return Jpeg2000LayoutProblem(layout);
}
