#include "Jpeg2000Colours.h"

namespace {

// The names of the enumerated colour spaces of JP2 and JPX files.
QString ColourSpaceName(int space)
{
    switch (space) {
    case 0:
    case 15:
        return QStringLiteral("bi-level");
    case 1:
    case 3:
    case 4:
        return QStringLiteral("YCbCr");
    case 9:
        return QStringLiteral("PhotoYCC");
    case 11:
        return QStringLiteral("CMY");
    case Jpeg2000Cmyk:
        return QStringLiteral("CMYK");
    case 13:
        return QStringLiteral("YCCK");
    case 14:
        return QStringLiteral("CIELab");
    case Jpeg2000Srgb:
        return QStringLiteral("sRGB");
    case Jpeg2000Greyscale:
        return QStringLiteral("greyscale");
    case Jpeg2000Sycc:
        return QStringLiteral("sYCC");
    case 19:
        return QStringLiteral("CIEJab");
    case 20:
        return QStringLiteral("e-sRGB");
    case 21:
        return QStringLiteral("ROMM-RGB");
    case 22:
    case 23:
        return QStringLiteral("YPbPr");
    case Jpeg2000ExtendedSycc:
        return QStringLiteral("e-sYCC");
    default:
        return QString("number %1").arg(space);
    }
}

// Grey or colour, each with or without alpha, by the count of channels.
Jpeg2000Colours ByChannels(int channels)
{
    const bool grey = channels <= 2;
    return {grey ? Jpeg2000ColourModel::Grey : Jpeg2000ColourModel::Rgb, grey ? 1 : 3, channels, {}};
}

// Three components, the first at every pixel and the other two at fewer:
// luma and chroma, since no one samples green and blue more coarsely than
// red. OpenJPEG's own tool, Grok and Pillow show a code stream of chroma at
// every second column, or column and row, as sYCC.
bool HasSubsampledChroma(const Jpeg2000Layout& layout)
{
    const auto& c = layout.components;
    const auto subsampled = [](const Jpeg2000Component& component) { return component.dx > 1 || component.dy > 1; };
    return layout.paletteChannels == 0 && c.size() == 3 && !subsampled(c[0]) && subsampled(c[1]) && subsampled(c[2]);
}

}  // namespace

Jpeg2000Colours Jpeg2000ColoursOf(const Jpeg2000Layout& layout)
{
    const int channels = layout.Channels();
    Jpeg2000Colours colours = ByChannels(channels);
    switch (layout.colourSpace) {
    case NoEnumeratedColourSpace:
        if (!layout.colourSpecified && HasSubsampledChroma(layout))
            colours.model = Jpeg2000ColourModel::Ycc;
        return colours;
    case Jpeg2000Srgb:
        return colours;
    case Jpeg2000Greyscale:
        colours = {Jpeg2000ColourModel::Grey, 1, channels, {}};
        break;
    case Jpeg2000Sycc:
    case Jpeg2000ExtendedSycc:
        colours = {Jpeg2000ColourModel::Ycc, 3, channels, {}};
        break;
    case Jpeg2000Cmyk:
        colours = {Jpeg2000ColourModel::Cmyk, 4, channels, {}};
        break;
    default:
        colours.problem = Refusal(RefusalReason::ColourSpaceNotTaken, ColourSpaceName(layout.colourSpace));
        return colours;
    }
    // The colour's channels, and at most one more for alpha.
    if (channels < colours.colourChannels || channels > colours.colourChannels + 1)
        colours.problem = Refusal(RefusalReason::ColourSpaceChannels, ColourSpaceName(layout.colourSpace), channels);
    return colours;
}
