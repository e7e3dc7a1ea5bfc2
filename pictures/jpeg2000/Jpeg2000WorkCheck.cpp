#include "Jpeg2000WorkCheck.h"

#include <algorithm>

#include "PictureDataChecks.h"
#include "PictureLimits.h"

namespace {

// With 4 components of 16 bits the pixel bound keeps the decoded data within
// its own bound.
static_assert(MaxJpeg2000Components * MaxJpeg2000Precision / 8 <= MaxDecodedBytesPerPixel);

// The code-blocks that the coding makes at each resolution: a precinct cuts
// them to half its side above the lowest resolution, to its side there.
QString BlockProblem(const Jpeg2000Coding& coding)
{
    for (int r = 0; r <= coding.levels; ++r) {
        const int cut = r > 0 ? 1 : 0;
        const int widthExp = std::min(coding.blockWidthExp, coding.precinctWidthExp[r] - cut);
        const int heightExp = std::min(coding.blockHeightExp, coding.precinctHeightExp[r] - cut);
        if (widthExp < 0 || heightExp < 0 || (1 << widthExp) * (1 << heightExp) < MinJpeg2000BlockSamples)
            return QString("it is coded in blocks of %1 x %2 pixels, smaller than the 32 x 32 that are taken")
                .arg(widthExp < 0 ? 0 : 1 << widthExp)
                .arg(heightExp < 0 ? 0 : 1 << heightExp);
    }
    return {};
}

QString ChannelProblem(const Jpeg2000Layout& layout)
{
    const int components = int(layout.components.size());
    const int channels = layout.paletteChannels > 0 ? components - 1 + layout.paletteChannels : components;
    if (std::max(components, channels) > MaxJpeg2000Components)
        return QString("the picture has %1 colour components, more than the %2 that are taken")
            .arg(std::max(components, channels))
            .arg(MaxJpeg2000Components);
    int precision = layout.palettePrecision;
    for (const Jpeg2000Component& component : layout.components)
        precision = std::max(precision, component.precision);
    if (precision > MaxJpeg2000Precision)
        return QString("its colour components have %1 bits, more than the %2 that are taken")
            .arg(precision)
            .arg(MaxJpeg2000Precision);
    return {};
}

// Every coding of a tile-component: the main header's, then the tiles' own.
QString CodingProblem(const Jpeg2000Layout& layout)
{
    std::int64_t tileResolutions = 0;
    for (const Jpeg2000Coding& coding : layout.mainCoding) {
        if (QString problem = BlockProblem(coding); !problem.isEmpty())
            return problem;
        tileResolutions += std::int64_t(layout.Tiles() - layout.tileCoding.size()) * (coding.levels + 1);
    }
    for (const auto& [tile, own] : layout.tileCoding) {
        for (int c = 0; c < int(layout.components.size()); ++c) {
            const Jpeg2000Coding& coding = layout.CodingOf(tile, c);
            if (QString problem = BlockProblem(coding); !problem.isEmpty())
                return problem;
            tileResolutions += coding.levels + 1;
        }
    }
    if (tileResolutions > MaxJpeg2000TileResolutions)
        return QString("its tiles, colour components and resolutions make %1 parts to decode, more than the %2 "
                       "that are taken")
            .arg(tileResolutions)
            .arg(MaxJpeg2000TileResolutions);
    return {};
}

}  // namespace

QString Jpeg2000LayoutProblem(const Jpeg2000Layout& layout)
{
    if (QString problem = ChannelProblem(layout); !problem.isEmpty())
        return problem;
    return CodingProblem(layout);
}

QString Jpeg2000WorkProblem(QIODevice& file, std::int64_t maxPixels)
{
    const Jpeg2000Survey survey = SurveyJpeg2000(file);
    if (!survey.readable)
        return {};
    const Jpeg2000Layout& layout = survey.layout;
    if (ExceedsPictureLimit(layout.Width(), layout.Height(), maxPixels))
        return PictureTooLargeMessage(layout.Width(), layout.Height());
    return Jpeg2000LayoutProblem(layout);
}
