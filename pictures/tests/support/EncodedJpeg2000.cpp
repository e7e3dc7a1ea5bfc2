#include "EncodedJpeg2000.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <openjpeg.h>

#include "Jpeg2000Codec.h"
#include "TestFiles.h"

namespace {

int Channel(QRgb pixel, int component)
{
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
    for (int c = 0; c < choices.components; ++c) {
        parameters[c].dx = parameters[c].dy = 1;
        parameters[c].x0 = parameters[c].y0 = OPJ_UINT32(choices.origin);
        parameters[c].w = OPJ_UINT32(source.width());
        parameters[c].h = OPJ_UINT32(source.height());
        parameters[c].prec = OPJ_UINT32(choices.precision);
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(choices.components), parameters,
                                          choices.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!image)
        return {};
    image->x0 = image->y0 = OPJ_UINT32(choices.origin);
    image->x1 = OPJ_UINT32(choices.origin + source.width());
    image->y1 = OPJ_UINT32(choices.origin + source.height());
    if (choices.components == 4)
        image->comps[3].alpha = 1;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            for (int c = 0; c < choices.components; ++c) {
                const int value = Channel(source.pixel(x, y), c);
                image->comps[c].data[y * source.width() + x] = choices.precision == 16 ? value * 257 : value;
            }
        }
    }
    opj_cparameters_t coding;
    opj_set_default_encoder_parameters(&coding);
    coding.tcp_numlayers = 1;
    coding.tcp_rates[0] = 0;
    coding.cp_disto_alloc = 1;
    coding.numresolution = choices.resolutions;
    coding.cblockw_init = coding.cblockh_init = choices.blockSide;
    coding.tcp_mct = choices.components >= 3 ? 1 : 0;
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
        coding.csty |= 0x01;
        coding.res_spec = 1;
        coding.prcw_init[0] = coding.prch_init[0] = choices.precinctSide;
    }
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(choices.codeStreamOnly ? "made.j2k" : "made.jp2"));
    opj_codec_t* codec = opj_create_compress(choices.codeStreamOnly ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.constData(), OPJ_FALSE);
    const bool written = opj_setup_encoder(codec, &coding, image) && opj_start_compress(codec, image, stream) &&
                         opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return written ? FileBytes(QFile::decodeName(path)) : QByteArray();
}

QByteArray SavedJpeg2000(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EncodeJpeg2000(picture, buffer);
    return bytes;
}
