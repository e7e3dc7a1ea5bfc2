// Reading JPEG 2000 files through OpenJPEG.

#include "Jpeg2000Codec.h"

#include <algorithm>
#include <string>

#include "ImageCodecError.h"
#include "Jpeg2000Support.h"
#include "PictureDataChecks.h"
#include "PictureLimits.h"

namespace {

// One sample of a component scaled to 0..255.
int Sample8(const opj_image_comp_t& comp, int x, int y, const opj_image_t& image)
{
    const auto cx = static_cast<int>((image.x0 + static_cast<OPJ_UINT32>(x)) / comp.dx) - static_cast<int>(comp.x0);
    const auto cy = static_cast<int>((image.y0 + static_cast<OPJ_UINT32>(y)) / comp.dy) - static_cast<int>(comp.y0);
    const int col = std::clamp(cx, 0, static_cast<int>(comp.w) - 1);
    const int row = std::clamp(cy, 0, static_cast<int>(comp.h) - 1);
    long long v = comp.data[static_cast<std::size_t>(row) * comp.w + static_cast<std::size_t>(col)];
    if (comp.sgnd)
        v += 1LL << (comp.prec - 1);
    if (comp.prec > 8)
        v >>= (comp.prec - 8);
    else if (comp.prec < 8)
        v = v * 255 / ((1LL << comp.prec) - 1);
    return static_cast<int>(std::clamp<long long>(v, 0, 255));
}

// A bare code stream starts with the marks SOC and SIZ; a JP2 file with its signature box.
bool IsCodeStream(QIODevice& device)
{
    return device.peek(4) == QByteArray("\xFF\x4F\xFF\x51", 4);
}

}  // namespace

QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels)
{
    if (!device.seek(0))
        FailJpeg2000("the file cannot be read", "");
    std::string reason;
    Jpeg2000CodecPtr codec =
        MakeJpeg2000Codec(opj_create_decompress(IsCodeStream(device) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), reason);
    Jpeg2000StreamPtr stream = MakeJpeg2000Stream(device, true);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        FailJpeg2000("the decoder could not be set up", reason);
    // Without strict mode OpenJPEG decodes a code stream that ends early and
    // leaves the missing part as noise.
    if (!opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        FailJpeg2000("the decoder could not be set up", reason);

    opj_image_t* rawImage = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &rawImage);
    Jpeg2000ImagePtr image(rawImage);
    if (!headerRead || !image)
        FailJpeg2000("not a readable JPEG 2000 file", reason);
    const qint64 width = static_cast<qint64>(image->x1) - image->x0;
    const qint64 height = static_cast<qint64>(image->y1) - image->y0;
    if (width <= 0 || height <= 0 || image->numcomps == 0)
        FailJpeg2000("the picture has no pixels", reason);
    if (ExceedsPictureLimit(width, height, maxPixels))
        throw ImageCodecError(PictureTooLargeMessage(width, height, maxPixels));
    const QString dataProblem = Jpeg2000DataProblem(device);
    if (!dataProblem.isEmpty())
        FailJpeg2000(dataProblem, "");
    if (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC ||
        image->color_space == OPJ_CLRSPC_CMYK)
        FailJpeg2000("this colour space is not supported", "");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        FailJpeg2000("the picture data cannot be decoded", reason);
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& comp = image->comps[i];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > 31)
            FailJpeg2000("a colour component is missing or malformed", reason);
    }

    // Grey (1 component), grey and alpha (2), colour (3), colour and alpha (4 or more).
    const OPJ_UINT32 n = image->numcomps;
    const bool colour = n >= 3;
    const int alphaIndex = n == 2 ? 1 : (n >= 4 ? 3 : -1);
    QImage result(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (result.isNull())
        throw ImageCodecError("JPEG 2000: not enough memory for the picture");
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int r = Sample8(image->comps[0], x, y, *image);
            const int g = colour ? Sample8(image->comps[1], x, y, *image) : r;
            const int b = colour ? Sample8(image->comps[2], x, y, *image) : r;
            const int a = alphaIndex >= 0 ? Sample8(image->comps[alphaIndex], x, y, *image) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return result;
}
