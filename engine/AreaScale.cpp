/*
 * Shrinks a 32-bit picture by area averaging: each new pixel is the weighted mean of the source
 * pixels it covers, each weighted by its overlap. Coverage lists for each axis are built once.
 * Each output row comes from a horizontal pass over the source rows it needs, which are then
 * blended vertically. Colours are weighted by alpha, so fully clear pixels add no colour.
 */
#include "AreaScale.h"

#include <algorithm>
#include <cmath>

namespace {

// The source pixels that one new pixel covers along one axis, with the
// share of each (shares add up to 1).
struct Coverage {
    int first = 0;
    std::vector<double> shares;
};

std::vector<Coverage> CoverageAlong(int oldSize, int newSize)
{
    std::vector<Coverage> result(static_cast<std::size_t>(newSize));
    // Example: 10 columns down to 4 gives scale 2.5; new pixel 1 spans 2.5 to 5.0, so source 2 has
    // share 0.5/2.5 = 0.2, and sources 3 and 4 have 0.4 each.
    const double scale = static_cast<double>(oldSize) / newSize;
    for (int n = 0; n < newSize; ++n) {
        const double start = n * scale;
        // Clamping to oldSize keeps rounding in the last step from reaching past the edge.
        const double end = std::min<double>(oldSize, (n + 1) * scale);
        Coverage& coverage = result[static_cast<std::size_t>(n)];
        coverage.first = static_cast<int>(start);
        for (int s = coverage.first; s < end; ++s) {
            const double overlap = std::min<double>(end, s + 1) - std::max<double>(start, s);
            coverage.shares.push_back(overlap / scale);
        }
    }
    return result;
}

// Alpha and the alpha-weighted colours of one pixel or a mean of pixels.
struct Premultiplied {
    double a = 0, r = 0, g = 0, b = 0;

    void Add(const Premultiplied& p, double share)
    {
        a += p.a * share;
        r += p.r * share;
        g += p.g * share;
        b += p.b * share;
    }
};

Premultiplied FromPixel(std::uint32_t pixel)
{
    const double a = (pixel >> 24) & 0xFF;
    return {a, a * ((pixel >> 16) & 0xFF), a * ((pixel >> 8) & 0xFF), a * (pixel & 0xFF)};
}

std::uint32_t Channel(double value)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::uint32_t ToPixel(const Premultiplied& p)
{
    if (p.a <= 0) {
        // A mean with no alpha at all becomes transparent black, which also avoids dividing by
        // zero.
        return 0;
    }
    // Dividing by alpha undoes the weighting; for example, half opaque red and half clear gives a
    // = 127.5 and r = 127.5 * 255, hence red 255 and alpha 128.
    return (Channel(p.a) << 24) | (Channel(p.r / p.a) << 16) | (Channel(p.g / p.a) << 8) | Channel(p.b / p.a);
}

}  // namespace

std::vector<std::uint32_t> AreaAverageDownscale(const TBitmapData& source, int newWidth, int newHeight)
{
    std::vector<std::uint32_t> result(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
    if (newWidth <= 0 || newHeight <= 0) {
        return result;
    }
    const std::vector<Coverage> across = CoverageAlong(source.Width, newWidth);
    const std::vector<Coverage> down = CoverageAlong(source.Height, newHeight);

    // Horizontal pass for the source rows that one new row needs, then the
    // vertical mean of those rows.
    std::vector<Premultiplied> narrowRow(static_cast<std::size_t>(newWidth));
    std::vector<Premultiplied> newRow(static_cast<std::size_t>(newWidth));
    for (int y = 0; y < newHeight; ++y) {
        std::fill(newRow.begin(), newRow.end(), Premultiplied{});
        const Coverage& rows = down[static_cast<std::size_t>(y)];
        // Each source row under this output row is first narrowed to newWidth, then added in with
        // its vertical share.
        for (std::size_t dy = 0; dy < rows.shares.size(); ++dy) {
            const std::uint32_t* sourceRow = source.Row(rows.first + static_cast<int>(dy));
            for (int x = 0; x < newWidth; ++x) {
                const Coverage& columns = across[static_cast<std::size_t>(x)];
                Premultiplied sum;
                for (std::size_t dx = 0; dx < columns.shares.size(); ++dx) {
                    sum.Add(FromPixel(sourceRow[columns.first + static_cast<int>(dx)]), columns.shares[dx]);
                }
                narrowRow[static_cast<std::size_t>(x)] = sum;
            }
            for (int x = 0; x < newWidth; ++x) {
                newRow[static_cast<std::size_t>(x)].Add(narrowRow[static_cast<std::size_t>(x)], rows.shares[dy]);
            }
        }
        for (int x = 0; x < newWidth; ++x) {
            result[static_cast<std::size_t>(y) * newWidth + x] = ToPixel(newRow[static_cast<std::size_t>(x)]);
        }
    }
    return result;
}
