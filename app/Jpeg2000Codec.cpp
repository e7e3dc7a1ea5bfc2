#include "Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ImageCodecs.h"

namespace {

// OpenJPEG's error messages end with a newline; the last one is the reason.
void KeepError(const char* message, void* clientData)
{
    auto* reason = static_cast<std::string*>(clientData);
    *reason = message;
    while (!reason->empty() && (reason->back() == '\n' || reason->back() == '\r'))
        reason->pop_back();
}

void IgnoreMessage(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// A byte buffer that OpenJPEG reads from or writes into, with a position.
struct MemoryStream {
    QByteArray* bytes;
    qint64 position = 0;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* stream = static_cast<MemoryStream*>(userData);
    const qint64 left = stream->bytes->size() - stream->position;
    if (left <= 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const qint64 n = std::min<qint64>(left, static_cast<qint64>(count));
    std::memcpy(buffer, stream->bytes->constData() + stream->position, static_cast<std::size_t>(n));
    stream->position += n;
    return static_cast<OPJ_SIZE_T>(n);
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* stream = static_cast<MemoryStream*>(userData);
    const qint64 end = stream->position + static_cast<qint64>(count);
    if (end > stream->bytes->size())
        stream->bytes->resize(end);
    std::memcpy(stream->bytes->data() + stream->position, buffer, count);
    stream->position = end;
    return count;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* userData)
{
    auto* stream = static_cast<MemoryStream*>(userData);
    if (stream->position + count < 0)
        return -1;
    stream->position += count;
    return count;
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* userData)
{
    auto* stream = static_cast<MemoryStream*>(userData);
    if (offset < 0)
        return OPJ_FALSE;
    stream->position = offset;
    return OPJ_TRUE;
}

StreamPtr MakeStream(MemoryStream& memory, bool input)
{
    StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream)
        throw ImageCodecError("JPEG 2000: out of memory");
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    if (input) {
        opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(memory.bytes->size()));
        opj_stream_set_read_function(stream.get(), ReadBytes);
    } else {
        opj_stream_set_write_function(stream.get(), WriteBytes);
    }
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);
    return stream;
}

void SetHandlers(opj_codec_t* codec, std::string& reason)
{
    opj_set_error_handler(codec, KeepError, &reason);
    opj_set_warning_handler(codec, IgnoreMessage, nullptr);
    opj_set_info_handler(codec, IgnoreMessage, nullptr);
}

[[noreturn]] void Fail(const char* what, const std::string& reason)
{
    QString message = QString("JPEG 2000: %1").arg(what);
    if (!reason.empty())
        message += QString(" (%1)").arg(QString::fromStdString(reason));
    throw ImageCodecError(message);
}

// One sample of a component scaled to 0..255.
int Sample8(const opj_image_comp_t& comp, int x, int y, const opj_image_t& image)
{
    const auto cx = static_cast<int>((image.x0 + static_cast<OPJ_UINT32>(x)) / comp.dx) -
                    static_cast<int>(comp.x0);
    const auto cy = static_cast<int>((image.y0 + static_cast<OPJ_UINT32>(y)) / comp.dy) -
                    static_cast<int>(comp.y0);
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

bool IsCodeStream(const QByteArray& bytes)
{
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0x4F && static_cast<unsigned char>(bytes[2]) == 0xFF &&
           static_cast<unsigned char>(bytes[3]) == 0x51;
}

}  // namespace

QImage DecodeJpeg2000(const QByteArray& bytes, std::int64_t maxPixels)
{
    QByteArray input = bytes;
    MemoryStream memory{&input};
    StreamPtr stream = MakeStream(memory, true);
    CodecPtr codec(opj_create_decompress(IsCodeStream(bytes) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    std::string reason;
    SetHandlers(codec.get(), reason);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        Fail("the decoder could not be set up", reason);

    opj_image_t* rawImage = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &rawImage);
    ImagePtr image(rawImage);
    if (!headerRead || !image)
        Fail("not a readable JPEG 2000 file", reason);
    const qint64 width = static_cast<qint64>(image->x1) - image->x0;
    const qint64 height = static_cast<qint64>(image->y1) - image->y0;
    if (width <= 0 || height <= 0 || image->numcomps == 0)
        Fail("the picture has no pixels", reason);
    if (width * height > maxPixels)
        throw ImageCodecError(QString("The picture is too large to open: %1 x %2 pixels is more than %3 megapixels.")
                                  .arg(width)
                                  .arg(height)
                                  .arg(maxPixels / 1'000'000));
    if (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC ||
        image->color_space == OPJ_CLRSPC_CMYK)
        Fail("this colour space is not supported", "");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        Fail("the picture data cannot be decoded", reason);
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& comp = image->comps[i];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > 31)
            Fail("a colour component is missing or malformed", reason);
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

QByteArray EncodeJpeg2000(const QImage& source)
{
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        throw ImageCodecError("JPEG 2000: there is no picture to write");
    const int width = picture.width();
    const int height = picture.height();
    const bool opaque = IsOpaque(picture);
    const OPJ_UINT32 numComps = opaque ? 3 : 4;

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
    ImagePtr image(opj_image_create(numComps, componentParameters, OPJ_CLRSPC_SRGB));
    if (!image)
        throw ImageCodecError("JPEG 2000: not enough memory for the picture");
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    if (!opaque)
        image->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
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
    parameters.tcp_mct = 1;
    // Each resolution level halves the picture; the smallest must keep a pixel.
    int levels = 1;
    while (levels < 6 && (std::min(width, height) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;

    CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
    std::string reason;
    SetHandlers(codec.get(), reason);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        Fail("the encoder could not be set up", reason);
    QByteArray output;
    MemoryStream memory{&output};
    StreamPtr stream = MakeStream(memory, false);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        Fail("the picture could not be encoded", reason);
    return output;
}
