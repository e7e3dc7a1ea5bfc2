// Writing JPEG 2000 files through OpenJPEG.

#include "Jpeg2000Codec.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <string>

#include "ImageCodecError.h"
#include "Jpeg2000Support.h"
#include "OpaquePixels.h"

// Turns the picture into an OpenJPEG image with one 8-bit unsigned component per channel at full
// resolution, sets lossless coding, and collects the JP2 file in memory. Set-up and encoding
// failures go through FailJpeg2000 with OpenJPEG's last error in `reason`.
QByteArray EncodeJpeg2000(const QImage& source)
{
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        throw ImageCodecError("JPEG 2000: there is no picture to write");
    const int width = picture.width();
    const int height = picture.height();
    // The alpha component is kept only when some pixel is not fully opaque, so an opaque picture
    // is written with three components.
    const bool opaque = IsOpaque(picture);
    const OPJ_UINT32 numComps = opaque ? 3 : 4;

    // The array is sized for the most components, four; zeroing it leaves the fields not set below
    // at zero, as well as the fourth entry when only three are used.
    opj_image_cmptparm_t componentParameters[4];
    std::memset(componentParameters, 0, sizeof componentParameters);
    for (OPJ_UINT32 i = 0; i < numComps; ++i) {
        componentParameters[i].dx = 1;
        componentParameters[i].dy = 1;
        componentParameters[i].w = static_cast<OPJ_UINT32>(width);
        componentParameters[i].h = static_cast<OPJ_UINT32>(height);
        componentParameters[i].prec = 8;
        componentParameters[i].sgnd = 0;
    }
    Jpeg2000ImagePtr image(opj_image_create(numComps, componentParameters, OPJ_CLRSPC_SRGB));
    if (!image)
        throw ImageCodecError("JPEG 2000: not enough memory for the picture");
    // The image area starts at the origin and matches the components, which each sample every
    // pixel (dx and dy of 1).
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    if (!opaque)
        image->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        // The row offset is computed in size_t because width times y can pass the int range: 50000
        // × 50000 is 2.5 billion.
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            image->comps[0].data[row + x] = qRed(line[x]);
            image->comps[1].data[row + x] = qGreen(line[x]);
            image->comps[2].data[row + x] = qBlue(line[x]);
            if (!opaque)
                image->comps[3].data[row + x] = qAlpha(line[x]);
        }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One lossless layer (reversible wavelet, no rate limit): the best quality.
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 0;
    // The component transform across the first three components follows the reversible path here,
    // because irreversible is 0.
    parameters.tcp_mct = 1;
    // Each resolution level halves the picture; the smallest must keep a pixel.
    int levels = 1;
    // For example, a 3 × 100 picture has min 3; at levels 1, 3 >> 1 is 1, so levels becomes 2; at
    // 2, 3 >> 2 is 0 and the loop stops. A one-pixel picture keeps 1 level, and any large picture
    // stops at 6.
    while (levels < 6 && (std::min(width, height) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;

    std::string reason;
    Jpeg2000CodecPtr codec = MakeJpeg2000Codec(opj_create_compress(OPJ_CODEC_JP2), reason);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        FailJpeg2000("the encoder could not be set up", reason);
    QByteArray output;
    QBuffer buffer(&output);
    if (!buffer.open(QIODevice::WriteOnly))
        FailJpeg2000("the picture could not be encoded", "");
    Jpeg2000StreamPtr stream = MakeJpeg2000Stream(buffer, false);
    // Start, encode and end must run in this order; a false from any of them fails the save.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        FailJpeg2000("the picture could not be encoded", reason);
    return output;
}
