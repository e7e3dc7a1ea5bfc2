/*
 * Encodes a QImage as JPEG 2000 through OpenJPEG in the layout that Jpeg2000Choices describes, and
 * wraps the program's own encoder so its output can be compared. EncodedJpeg2000 sizes each
 * component on the reference grid, fills it from the ARGB pixels through Channel, sets OpenJPEG's
 * coding parameters, writes into a temporary directory and reads the file back. The image, codec
 * and stream are destroyed before that read, whether or not encoding succeeded.
 */
#include "EncodedJpeg2000.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <openjpeg.h>

#include <algorithm>
#include <cmath>

#include "Jpeg2000Codec.h"
#include "TestFiles.h"

namespace {

// Rounds to the nearest integer, then keeps it within 0..255: 255.6 becomes 256 and then 255.
int Clamped(double value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

// The sample of `component`: red, green, blue and alpha, or luma, blue and red chroma.
int Channel(QRgb pixel, int component, bool ycc)
{
    // Without ycc, or for a fourth component, the switch below gives red, green, blue or alpha, so
    // a one-component picture takes the red channel.
    const double r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (ycc && component == 0)
        return Clamped(0.299 * r + 0.587 * g + 0.114 * b);
    if (ycc && component == 1)
        return Clamped(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    if (ycc && component == 2)
        return Clamped(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
    switch (component) {
    case 0:
        return qRed(pixel);
    case 1:
        return qGreen(pixel);
    case 2:
        return qBlue(pixel);
    default:
        return qAlpha(pixel);
    }
}

}  // namespace

QByteArray EncodedJpeg2000(const QImage& picture, const Jpeg2000Choices& choices)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    opj_image_cmptparm_t parameters[4] = {};
    // Rounds up for positive operands: ceilDiv(8, 2) is 4. With origin 3, width 5 and dx 2, a
    // component runs from ceil(3/2) = 2 to ceil(8/2) = 4, so it is 2 samples wide.
    const auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
    for (int c = 0; c < choices.components; ++c) {
        const bool chroma = c == 1 || c == 2;
        parameters[c].dx = OPJ_UINT32(chroma ? choices.chromaDx : 1);
        parameters[c].dy = OPJ_UINT32(chroma ? choices.chromaDy : 1);
        parameters[c].x0 = OPJ_UINT32(ceilDiv(choices.origin, int(parameters[c].dx)));
        parameters[c].y0 = OPJ_UINT32(ceilDiv(choices.origin, int(parameters[c].dy)));
        parameters[c].w =
            OPJ_UINT32(ceilDiv(choices.origin + source.width(), int(parameters[c].dx))) - parameters[c].x0;
        parameters[c].h =
            OPJ_UINT32(ceilDiv(choices.origin + source.height(), int(parameters[c].dy))) - parameters[c].y0;
        parameters[c].prec = OPJ_UINT32(choices.precision);
    }
    const OPJ_COLOR_SPACE space =
        choices.ycc ? OPJ_CLRSPC_SYCC : (choices.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    opj_image_t* image = opj_image_create(OPJ_UINT32(choices.components), parameters, space);
    if (!image)
        return {};
    image->x0 = image->y0 = OPJ_UINT32(choices.origin);
    image->x1 = OPJ_UINT32(choices.origin + source.width());
    image->y1 = OPJ_UINT32(choices.origin + source.height());
    if (choices.components == 4)
        image->comps[3].alpha = 1;
    // Each sample from the pixel at its place on the reference grid.
    for (int c = 0; c < choices.components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        for (OPJ_UINT32 y = 0; y < comp.h; ++y) {
            for (OPJ_UINT32 x = 0; x < comp.w; ++x) {
                // Since x0 is ceil(origin/dx), the first sample lies at or after the origin and
                // the last lies before origin + width, so px stays inside the picture. In the
                // example above, sample 0 sits at 2 * 2 = 4 on the grid, which is pixel 1.
                const int px = int((comp.x0 + x) * comp.dx) - choices.origin;
                const int py = int((comp.y0 + y) * comp.dy) - choices.origin;
                const int value = Channel(source.pixel(px, py), c, choices.ycc);
                // At 16 bits the 8-bit value is repeated: 0xAB * 257 is 0xABAB.
                comp.data[y * comp.w + x] = choices.precision == 16 ? value * 257 : value;
            }
        }
    }
    opj_cparameters_t coding;
    opj_set_default_encoder_parameters(&coding);
    // One quality layer, rate 0, with distortion allocation on: OpenJPEG puts no size limit on
    // that layer.
    coding.tcp_numlayers = 1;
    coding.tcp_rates[0] = 0;
    coding.cp_disto_alloc = 1;
    coding.numresolution = choices.resolutions;
    coding.cblockw_init = choices.blockSide;
    coding.cblockh_init = choices.blockHeight > 0 ? choices.blockHeight : choices.blockSide;
    // The component transform needs components of one size.
    const bool subsampled = choices.chromaDx > 1 || choices.chromaDy > 1;
    // sYCC samples already hold luma and chroma, so the RGB component transform stays off for
    // them, as it does for grey.
    coding.tcp_mct = choices.components >= 3 && !choices.ycc && !subsampled ? 1 : 0;
    coding.image_offset_x0 = coding.image_offset_y0 = choices.origin;
    coding.cp_tx0 = coding.cp_ty0 = choices.tileOrigin;
    if (choices.tileSide > 0) {
        coding.tile_size_on = OPJ_TRUE;
        coding.cp_tdx = coding.cp_tdy = choices.tileSide;
    }
    if (choices.partsByResolution) {
        coding.tp_on = 1;
        coding.tp_flag = 'R';
    }
    if (choices.precinctSide > 0) {
        // Bit 0 of the coding style marks precinct sizes as given in the COD. With res_spec 1 only
        // one size is given, and OpenJPEG derives the sizes for the lower resolutions from it.
        coding.csty |= 0x01;
        coding.res_spec = 1;
        coding.prcw_init[0] = choices.precinctSide;
        coding.prch_init[0] = choices.precinctHeight > 0 ? choices.precinctHeight : choices.precinctSide;
    }
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(choices.codeStreamOnly ? "made.j2k" : "made.jp2"));
    opj_codec_t* codec = opj_create_compress(choices.codeStreamOnly ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.constData(), OPJ_FALSE);
    // The chain stops at the first step that fails. In that case written stays false, and the
    // function returns empty after the cleanup below.
    const bool written = opj_setup_encoder(codec, &coding, image) && opj_start_compress(codec, image, stream) &&
                         opj_encode(codec, stream) && opj_end_compress(codec, stream);
    // Destroying the file stream closes the file, so this must happen before FileBytes reads it.
    // The temporary directory itself lasts until the return.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return written ? FileBytes(QFile::decodeName(path)) : QByteArray();
}

QByteArray SavedJpeg2000(const QImage& picture)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so the result is exactly what EncodeJpeg2000 put out,
    // or empty if it wrote nothing.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EncodeJpeg2000(picture, buffer);
    return bytes;
}
