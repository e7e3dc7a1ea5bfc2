// Writing JPEG 2000 files through OpenJPEG, losslessly. The picture goes to
// OpenJPEG one tile at a time, so that beside the picture only one tile's
// samples exist (a whole picture at OpenJPEG's 32 bits a sample would take
// four times the picture's memory), and OpenJPEG's own threads encode each
// tile's code blocks on all cores.

#include "Jpeg2000Codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Jpeg2000Support.h"
#include "OpaquePixels.h"
#include "WholeFileWriting.h"

namespace {

// The side of a tile. Measured on a 24-megapixel photograph: tiles of 512
// take nearly twice the time (each tile has work that only one core does),
// tiles of 2048 are hardly faster and hold four times the samples; the file
// is the same size to within 0.1 %.
constexpr int TileSide = 1024;

// The samples of one tile as opj_write_tile takes them: a byte a sample,
// all of the first component's, then all of the next one's.
void PackTile(const QImage& picture, const QRect& tile, int components, std::vector<OPJ_BYTE>& samples)
{
    const std::size_t plane = static_cast<std::size_t>(tile.width()) * static_cast<std::size_t>(tile.height());
    samples.resize(plane * static_cast<std::size_t>(components));
    OPJ_BYTE* red = samples.data();
    OPJ_BYTE* green = red + plane;
    OPJ_BYTE* blue = green + plane;
    OPJ_BYTE* alpha = blue + plane;
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + tile.left();
        for (int x = 0; x < tile.width(); ++x) {
            *red++ = static_cast<OPJ_BYTE>(qRed(line[x]));
            *green++ = static_cast<OPJ_BYTE>(qGreen(line[x]));
            *blue++ = static_cast<OPJ_BYTE>(qBlue(line[x]));
            if (components == 4)
                *alpha++ = static_cast<OPJ_BYTE>(qAlpha(line[x]));
        }
    }
}

// The picture's description without its samples, which come tile by tile:
// 8-bit red, green and blue, and alpha unless the picture is opaque.
Jpeg2000ImagePtr DescribePicture(const QImage& picture, bool opaque)
{
    const OPJ_UINT32 components = opaque ? 3 : 4;
    opj_image_cmptparm_t componentParameters[4];
    std::memset(componentParameters, 0, sizeof componentParameters);
    for (OPJ_UINT32 i = 0; i < components; ++i) {
        componentParameters[i].dx = 1;
        componentParameters[i].dy = 1;
        componentParameters[i].w = static_cast<OPJ_UINT32>(picture.width());
        componentParameters[i].h = static_cast<OPJ_UINT32>(picture.height());
        componentParameters[i].prec = 8;
        componentParameters[i].sgnd = 0;
    }
    Jpeg2000ImagePtr image(opj_image_tile_create(components, componentParameters, OPJ_CLRSPC_SRGB));
    if (!image)
        FailJpeg2000(RefusalReason::NoMemoryForPicture);
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(picture.width());
    image->y1 = static_cast<OPJ_UINT32>(picture.height());
    if (!opaque)
        image->comps[3].alpha = 1;
    return image;
}

// One lossless layer (reversible wavelet, no rate limit): the best quality,
// in tiles of `tile`, with as many resolutions as the tiles allow up to six.
opj_cparameters_t LosslessCoding(const QSize& tile)
{
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 0;
    parameters.tcp_mct = 1;
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = 0;
    parameters.cp_ty0 = 0;
    parameters.cp_tdx = tile.width();
    parameters.cp_tdy = tile.height();
    // Each resolution level halves a tile; the smallest must keep a pixel.
    int levels = 1;
    while (levels < 6 && (std::min(tile.width(), tile.height()) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;
    return parameters;
}

// Hands the picture to the started encoder tile by tile; false when
// OpenJPEG fails.
bool WriteTiles(opj_codec_t* codec, opj_stream_t* stream, const QImage& picture, const QSize& tileSize, int components,
                const SaveProgress& progress)
{
    const int columns = (picture.width() + tileSize.width() - 1) / tileSize.width();
    const int rows = (picture.height() + tileSize.height() - 1) / tileSize.height();
    std::vector<OPJ_BYTE> samples;
    for (int index = 0; index < columns * rows; ++index) {
        const QRect tile =
            QRect(QPoint(index % columns * tileSize.width(), index / columns * tileSize.height()), tileSize)
                .intersected(picture.rect());
        PackTile(picture, tile, components, samples);
        if (!opj_write_tile(codec, static_cast<OPJ_UINT32>(index), samples.data(),
                            static_cast<OPJ_UINT32>(samples.size()), stream))
            return false;
        ReportPart(progress, index + 1, columns * rows);
    }
    return true;
}

}  // namespace

void EncodeJpeg2000(const QImage& source, QIODevice& output, const SaveProgress& progress)
{
    const QImage picture = ArgbPixels(source);
    if (picture.isNull())
        FailJpeg2000(RefusalReason::NoPictureToWrite);
    const bool opaque = IsOpaque(picture);
    const Jpeg2000ImagePtr image = DescribePicture(picture, opaque);
    const QSize tileSize(std::min(TileSide, picture.width()), std::min(TileSide, picture.height()));
    opj_cparameters_t parameters = LosslessCoding(tileSize);

    std::string reason;
    Jpeg2000CodecPtr codec =
        MakeJpeg2000Codec(opj_create_compress(OPJ_CODEC_JP2), reason, RefusalReason::CodecNotSetUpToWrite);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        FailJpeg2000(RefusalReason::EncoderNotSetUp, reason);
    // A library built without threads answers false and encodes on this
    // thread alone: slower, with the same file.
    opj_codec_set_threads(codec.get(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    Jpeg2000StreamPtr stream = MakeJpeg2000Stream(output, false);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !WriteTiles(codec.get(), stream.get(), picture, tileSize, opaque ? 3 : 4, progress) ||
        !opj_end_compress(codec.get(), stream.get())) {
        // A failed write fails OpenJPEG, but the device knows why (a full disk).
        RaiseWriteFailure(output);
        FailJpeg2000(RefusalReason::EncodingFailed, reason);
    }
}
