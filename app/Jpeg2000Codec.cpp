/*
 * Decodes and encodes JPEG 2000 through OpenJPEG, with its stream callbacks routed to a Qt device.
 * The codec, stream and image handles are owned by unique_ptrs with OpenJPEG's destroy calls. The
 * codec's last error text is caught in a string that Fail adds to the thrown ImageCodecError.
 * Decoding picks J2K or JP2 from the first bytes and checks size and data before the full decode.
 * It then scales each used component to 8 bits into an ARGB32 QImage. Encoding writes 3 or 4 8-bit
 * components losslessly into a JP2 held in memory.
 */
#include "Jpeg2000Codec.h"

#include <QBuffer>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ImageCodecs.h"
#include "PictureDataChecks.h"

namespace {

// OpenJPEG's error messages end with a newline; the last one is the reason.
void KeepError(const char* message, void* clientData)
{
    // Each error replaces the one before, so after a failure `reason` holds the last message.
    // Trailing newlines and carriage returns are stripped so the text fits inside Fail's
    // parentheses.
    auto* reason = static_cast<std::string*>(clientData);
    *reason = message;
    while (!reason->empty() && (reason->back() == '\n' || reason->back() == '\r'))
        reason->pop_back();
}

// Warnings and info messages are dropped; only errors reach the reason.
void IgnoreMessage(const char*, void*) {}

// Each handle is released by its own OpenJPEG destroy function when its unique_ptr leaves scope,
// including when Fail throws.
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

// OpenJPEG's stream over a Qt device: the picture file when reading, a
// buffer when writing. A reading device never moves past its end.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* device = static_cast<QIODevice*>(userData);
    const qint64 n = device->read(static_cast<char*>(buffer), static_cast<qint64>(count));
    // OpenJPEG takes (OPJ_SIZE_T)-1 as end of data, so a read of zero bytes at the end is reported
    // the same way as a read error.
    return n > 0 ? static_cast<OPJ_SIZE_T>(n) : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* device = static_cast<QIODevice*>(userData);
    const qint64 n = device->write(static_cast<const char*>(buffer), static_cast<qint64>(count));
    // A write of zero bytes counts as success; only a negative result from the device becomes -1.
    return n >= 0 ? static_cast<OPJ_SIZE_T>(n) : static_cast<OPJ_SIZE_T>(-1);
}

bool MoveTo(QIODevice& device, qint64 position)
{
    // Negative positions are refused. A read-only device may not move past its size, so a skip
    // beyond the end of the file fails at once. A writable device is left to its own seek.
    if (position < 0 || (!device.isWritable() && position > device.size()))
        return false;
    return device.seek(position);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* userData)
{
    auto* device = static_cast<QIODevice*>(userData);
    // Returns the full count on success and -1 when the target is refused. For example, at
    // position 100 in a 120-byte file, skipping 30 asks for 130 and fails.
    return MoveTo(*device, device->pos() + count) ? count : -1;
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* userData)
{
    return MoveTo(*static_cast<QIODevice*>(userData), offset) ? OPJ_TRUE : OPJ_FALSE;
}

StreamPtr MakeStream(QIODevice& device, bool input)
{
    StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream)
        throw ImageCodecError("JPEG 2000: out of memory");
    // The device is passed with no free function, so the stream only borrows it and the device
    // must outlive the stream.
    opj_stream_set_user_data(stream.get(), &device, nullptr);
    if (input) {
        // The length is the whole device size, counted from the start; DecodeJpeg2000 moves the
        // device there before making the stream.
        opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(device.size()));
        opj_stream_set_read_function(stream.get(), ReadBytes);
    } else {
        opj_stream_set_write_function(stream.get(), WriteBytes);
    }
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);
    return stream;
}

[[noreturn]] void Fail(const QString& what, const std::string& reason)
{
    // For example, "the picture data cannot be decoded" with a reason becomes "JPEG 2000: the
    // picture data cannot be decoded (reason)". An empty reason adds no parentheses.
    QString message = QString("JPEG 2000: %1").arg(what);
    if (!reason.empty())
        message += QString(" (%1)").arg(QString::fromStdString(reason));
    throw ImageCodecError(message);
}

// A codec (from opj_create_decompress or opj_create_compress) whose last
// error message goes to `reason`.
CodecPtr MakeCodec(opj_codec_t* created, std::string& reason)
{
    // Taking ownership first means any later Fail in this function still destroys the codec.
    CodecPtr codec(created);
    if (!codec)
        Fail("out of memory", "");
    // `reason` is bound by address to the error handler, so the string must outlive the codec;
    // both callers declare it before the codec.
    if (!opj_set_error_handler(codec.get(), KeepError, &reason) ||
        !opj_set_warning_handler(codec.get(), IgnoreMessage, nullptr) ||
        !opj_set_info_handler(codec.get(), IgnoreMessage, nullptr))
        Fail("the codec could not be set up", reason);
    return codec;
}

// One sample of a component scaled to 0..255.
int Sample8(const opj_image_comp_t& comp, int x, int y, const opj_image_t& image)
{
    // Maps picture pixel (x, y) onto the component's grid. The image offset is added, the sum is
    // divided by the subsampling, and the component's origin is taken off. For example, with
    // image.x0 = 0, dx = 2 and comp.x0 = 0, x = 5 maps to column 2.
    const auto cx = static_cast<int>((image.x0 + static_cast<OPJ_UINT32>(x)) / comp.dx) - static_cast<int>(comp.x0);
    const auto cy = static_cast<int>((image.y0 + static_cast<OPJ_UINT32>(y)) / comp.dy) - static_cast<int>(comp.y0);
    // Clamping keeps edge pixels inside the component's data when rounding lands one step outside.
    const int col = std::clamp(cx, 0, static_cast<int>(comp.w) - 1);
    const int row = std::clamp(cy, 0, static_cast<int>(comp.h) - 1);
    long long v = comp.data[static_cast<std::size_t>(row) * comp.w + static_cast<std::size_t>(col)];
    // A signed component is shifted up by half its range, so -128..127 at 8 bits becomes 0..255.
    if (comp.sgnd)
        v += 1LL << (comp.prec - 1);
    // Higher precisions keep their top 8 bits, so at 12 bits 4095 >> 4 = 255. Lower ones are
    // stretched to the full range, so at 4 bits 15 becomes 255 and 7 becomes 119.
    if (comp.prec > 8)
        v >>= (comp.prec - 8);
    else if (comp.prec < 8)
        v = v * 255 / ((1LL << comp.prec) - 1);
    return static_cast<int>(std::clamp<long long>(v, 0, 255));
}

// A bare code stream starts with the marks SOC and SIZ; a JP2 file with its signature box.
bool IsCodeStream(QIODevice& device)
{
    // peek leaves the position unchanged, so the decoder still reads from the start.
    return device.peek(4) == QByteArray("\xFF\x4F\xFF\x51", 4);
}

}  // namespace

QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels)
{
    if (!device.seek(0))
        Fail("the file cannot be read", "");
    std::string reason;
    CodecPtr codec = MakeCodec(opj_create_decompress(IsCodeStream(device) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), reason);
    StreamPtr stream = MakeStream(device, true);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        Fail("the decoder could not be set up", reason);
    // Without strict mode OpenJPEG decodes a code stream that ends early and
    // leaves the missing part as noise.
    if (!opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        Fail("the decoder could not be set up", reason);

    opj_image_t* rawImage = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &rawImage);
    // The image is owned at once, so it is destroyed even when the header read fails after
    // creating it.
    ImagePtr image(rawImage);
    if (!headerRead || !image)
        Fail("not a readable JPEG 2000 file", reason);
    // Computed in 64 bits because the bounds are unsigned 32-bit; x1 below x0 gives a negative
    // width, which the next check catches.
    const qint64 width = static_cast<qint64>(image->x1) - image->x0;
    const qint64 height = static_cast<qint64>(image->y1) - image->y0;
    if (width <= 0 || height <= 0 || image->numcomps == 0)
        Fail("the picture has no pixels", reason);
    // The size limit, the data check and the colour space test all run before opj_decode, so such
    // files are refused without decoding any pixels.
    if (ExceedsPictureLimit(width, height, maxPixels))
        throw ImageCodecError(PictureTooLargeMessage(width, height, maxPixels));
    const QString dataProblem = Jpeg2000DataProblem(device);
    if (!dataProblem.isEmpty())
        Fail(dataProblem, "");
    // The components are used below as R, G and B directly, so these spaces, whose components are
    // not RGB, are refused.
    if (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC ||
        image->color_space == OPJ_CLRSPC_CMYK)
        Fail("this colour space is not supported", "");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        Fail("the picture data cannot be decoded", reason);
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& comp = image->comps[i];
        // Every component is checked before Sample8 reads it. A zero dx, dy, w or h would divide
        // by zero or clamp into an empty range, and prec must stay in 1..31 for its shifts.
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > 31)
            Fail("a colour component is missing or malformed", reason);
    }

    // Grey (1 component), grey and alpha (2), colour (3), colour and alpha (4 or more).
    const OPJ_UINT32 n = image->numcomps;
    const bool colour = n >= 3;
    // With n = 5, colour holds, alpha comes from component 3 and component 4 is not used; -1 means
    // every pixel gets alpha 255.
    const int alphaIndex = n == 2 ? 1 : (n >= 4 ? 3 : -1);
    QImage result(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    // A null QImage here means the pixel memory could not be allocated.
    if (result.isNull())
        throw ImageCodecError("JPEG 2000: not enough memory for the picture");
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int r = Sample8(image->comps[0], x, y, *image);
            // Grey pictures repeat component 0 into green and blue.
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
    // Any source format is brought to ARGB32 so each pixel reads as one QRgb.
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        throw ImageCodecError("JPEG 2000: there is no picture to write");
    const int width = picture.width();
    const int height = picture.height();
    const bool opaque = IsOpaque(picture);
    // Alpha is written as a fourth component only when some pixel has alpha below 255.
    const OPJ_UINT32 numComps = opaque ? 3 : 4;

    opj_image_cmptparm_t componentParameters[4];
    // Zeroes every field, including the fourth entry when only three components are used.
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
    // Marks component 3 as alpha, so readers treat it as opacity and not as a colour channel.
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
    // With three colour components, this applies the reversible colour transform across them.
    parameters.tcp_mct = 1;
    // Each resolution level halves the picture; the smallest must keep a pixel.
    int levels = 1;
    // For example, with a shortest side of 20, the shifts give 10, 5, 2 and 1, then 0, so levels
    // stops at 5. A shortest side of 32 or more reaches the cap of 6, and a side of 1 keeps 1.
    while (levels < 6 && (std::min(width, height) >> levels) > 0)
        ++levels;
    parameters.numresolution = levels;

    std::string reason;
    // The output is always a JP2 file, never a bare code stream.
    CodecPtr codec = MakeCodec(opj_create_compress(OPJ_CODEC_JP2), reason);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        Fail("the encoder could not be set up", reason);
    QByteArray output;
    // The buffer is declared before the stream, so the stream, which only borrows it, is destroyed
    // first.
    QBuffer buffer(&output);
    if (!buffer.open(QIODevice::WriteOnly))
        Fail("the picture could not be encoded", "");
    StreamPtr stream = MakeStream(buffer, false);
    // The three calls run in order and stop at the first failure, which is reported with the
    // codec's last error.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        Fail("the picture could not be encoded", reason);
    return output;
}
