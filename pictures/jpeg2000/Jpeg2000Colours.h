#pragma once
// How the channels that decoding a JPEG 2000 file gives become colours, by
// the colour space that its JP2 header names. Without one (a bare code
// stream) or with an ICC profile, the channels are taken as they come: grey,
// grey and alpha, red green blue, and alpha; but without a colour box,
// three components whose second and third are subsampled are luma and
// chroma, as sYCC. sYCC and e-sYCC are turned into red, green and blue, CMYK
// too; any other colour space is refused rather than shown as another.

#include <optional>

#include "Jpeg2000CodeStream.h"
#include "PictureRefusal.h"

enum class Jpeg2000ColourModel { Grey, Rgb, Ycc, Cmyk };

struct Jpeg2000Colours {
    Jpeg2000ColourModel model = Jpeg2000ColourModel::Rgb;
    int colourChannels = 3;  // the channels of the colour; one more is alpha
    int channels = 3;        // all that decoding gives
    // None when the reader shows the colour space with these channels;
    // otherwise why it does not.
    std::optional<Refusal> problem;
};

Jpeg2000Colours Jpeg2000ColoursOf(const Jpeg2000Layout& layout);
