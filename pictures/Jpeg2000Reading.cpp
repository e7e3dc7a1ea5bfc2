// Reading JPEG 2000 files through OpenJPEG. The code stream is surveyed
// before OpenJPEG reads anything, and refused when it asks for more work or
// memory than a picture that opens needs.

#include "Jpeg2000Codec.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ImageCodecError.h"
#include "Jpeg2000CodeStream.h"
#include "Jpeg2000Support.h"
#include "Jpeg2000WorkCheck.h"
#include "ParallelFor.h"
#include "PictureLimits.h"

namespace {

// OpenJPEG's threads share the code-blocks and the wavelet passes of one
// tile, and wait for one another at the end of every tile: with smaller
// tiles the waiting costs more than the threads bring (at 100 megapixels in
// 256 x 256 tiles they make a picture of empty blocks four times slower).
constexpr std::int64_t MinSamplesPerTileForThreads = 1024 * 1024;

struct OpjCodestreamInfoDeleter {
    void operator()(opj_codestream_info_v2_t* info) const { opj_destroy_cstr_info(&info); }
};

// A bare code stream starts with the marks SOC and SIZ; a JP2 file with its signature box.
bool IsCodeStream(QIODevice& device)
{
    return device.peek(4) == QByteArray("\xFF\x4F\xFF\x51", 4);
}

int DecodingThreads(const Jpeg2000Layout& layout)
{
    const std::int64_t width = std::min<std::int64_t>(layout.tileWidth, layout.Width());
    const std::int64_t height = std::min<std::int64_t>(layout.tileHeight, layout.Height());
    if (layout.Tiles() > 1 && width * height < MinSamplesPerTileForThreads)
        return 1;
    return std::max(1, opj_get_num_cpus());
}

// OpenJPEG must have read the main header as the survey did: the budgets
// were judged on the survey's reading.
bool HeaderAgrees(opj_codec_t* codec, const opj_image_t& image, const Jpeg2000Layout& layout)
{
    if (image.x0 != layout.left || image.y0 != layout.top || image.x1 != layout.right || image.y1 != layout.bottom ||
        image.numcomps != layout.components.size())
        return false;
    const std::unique_ptr<opj_codestream_info_v2_t, OpjCodestreamInfoDeleter> info(opj_get_cstr_info(codec));
    if (!info || info->tdx != layout.tileWidth || info->tdy != layout.tileHeight ||
        std::uint64_t{info->tw} * info->th != layout.Tiles() || !info->m_default_tile_info.tccp_info)
        return false;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_tccp_info_t& read = info->m_default_tile_info.tccp_info[c];
        const Jpeg2000Coding& surveyed = layout.mainCoding[c];
        if (read.numresolutions != OPJ_UINT32(surveyed.levels + 1) ||
            read.cblkw != OPJ_UINT32(surveyed.blockWidthExp) || read.cblkh != OPJ_UINT32(surveyed.blockHeightExp))
            return false;
    }
    return true;
}

// Where one component's samples for the picture's pixels lie, and how they
// scale to 8 bits.
class ComponentSamples {
public:
    ComponentSamples(const opj_image_comp_t& comp, const opj_image_t& image, int width)
        : comp_(comp), shift_(comp.prec > 8 ? int(comp.prec) - 8 : 0), offset_(comp.sgnd ? 1LL << (comp.prec - 1) : 0),
          columns_(std::size_t(width))
    {
        // The column of each pixel, once for every row.
        for (int x = 0; x < width; ++x) {
            const auto cx = static_cast<std::int64_t>((image.x0 + OPJ_UINT32(x)) / comp.dx) - comp.x0;
            columns_[std::size_t(x)] = std::uint32_t(std::clamp<std::int64_t>(cx, 0, comp.w - 1));
        }
        rowOffset_ = image.y0;
    }

    // The 8-bit samples of picture row y.
    void Row(int y, std::uint8_t* out) const
    {
        const auto cy = static_cast<std::int64_t>((rowOffset_ + OPJ_UINT32(y)) / comp_.dy) - comp_.y0;
        const OPJ_INT32* row = comp_.data + std::size_t(std::clamp<std::int64_t>(cy, 0, comp_.h - 1)) * comp_.w;
        const std::size_t width = columns_.size();
        for (std::size_t x = 0; x < width; ++x)
            out[x] = Scaled(row[columns_[x]]);
    }

private:
    std::uint8_t Scaled(long long v) const
    {
        v += offset_;
        if (shift_ > 0)
            v >>= shift_;
        else if (comp_.prec < 8)
            v = v * 255 / ((1LL << comp_.prec) - 1);
        return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
    }

    const opj_image_comp_t& comp_;
    int shift_;
    long long offset_;
    OPJ_UINT32 rowOffset_ = 0;
    std::vector<std::uint32_t> columns_;
};

// Grey (1 component), grey and alpha (2), colour (3), colour and alpha (4).
QImage ToArgb32(const opj_image_t& image, int width, int height)
{
    QImage result(width, height, QImage::Format_ARGB32);
    if (result.isNull())
        throw ImageCodecError("JPEG 2000: not enough memory for the picture");
    const OPJ_UINT32 n = image.numcomps;
    std::vector<ComponentSamples> samples;
    samples.reserve(n);
    for (OPJ_UINT32 i = 0; i < n; ++i)
        samples.emplace_back(image.comps[i], image, width);
    const bool colour = n >= 3;
    const int alphaIndex = n == 2 ? 1 : (n >= 4 ? 3 : -1);
    ParallelFor(height, std::int64_t{width} * n, [&](std::int64_t first, std::int64_t last) {
        std::vector<std::uint8_t> rows(std::size_t(width) * n);
        for (std::int64_t y = first; y < last; ++y) {
            for (OPJ_UINT32 i = 0; i < n; ++i)
                samples[i].Row(int(y), rows.data() + std::size_t(width) * i);
            const std::uint8_t* r = rows.data();
            const std::uint8_t* g = colour ? r + width : r;
            const std::uint8_t* b = colour ? r + 2 * std::size_t(width) : r;
            const std::uint8_t* a = alphaIndex >= 0 ? r + std::size_t(width) * alphaIndex : nullptr;
            auto* line = reinterpret_cast<QRgb*>(result.scanLine(int(y)));
            for (int x = 0; x < width; ++x)
                line[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
        }
    });
    return result;
}

// A decoder that has read the main header of the code stream on `device`.
struct Jpeg2000Decoder {
    std::string reason;  // OpenJPEG's last error
    Jpeg2000CodecPtr codec;
    Jpeg2000StreamPtr stream;
    Jpeg2000ImagePtr image;
};

void OpenDecoder(QIODevice& device, const Jpeg2000Layout& layout, int threads, Jpeg2000Decoder& decoder)
{
    if (!device.seek(0))
        FailJpeg2000("the file cannot be read", "");
    decoder.codec =
        MakeJpeg2000Codec(opj_create_decompress(IsCodeStream(device) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), decoder.reason);
    decoder.stream = MakeJpeg2000Stream(device, true);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Without strict mode OpenJPEG decodes a code stream that ends early and
    // leaves the missing part as noise.
    if (!opj_setup_decoder(decoder.codec.get(), &parameters) ||
        !opj_decoder_set_strict_mode(decoder.codec.get(), OPJ_TRUE) ||
        !opj_codec_set_threads(decoder.codec.get(), threads))
        FailJpeg2000("the decoder could not be set up", decoder.reason);
    opj_image_t* rawImage = nullptr;
    const bool headerRead = opj_read_header(decoder.stream.get(), decoder.codec.get(), &rawImage);
    decoder.image.reset(rawImage);
    if (!headerRead || !decoder.image)
        FailJpeg2000("not a readable JPEG 2000 file", decoder.reason);
    if (!HeaderAgrees(decoder.codec.get(), *decoder.image, layout))
        FailJpeg2000("the code stream's header cannot be read consistently", "");
    if (decoder.image->color_space == OPJ_CLRSPC_SYCC || decoder.image->color_space == OPJ_CLRSPC_EYCC ||
        decoder.image->color_space == OPJ_CLRSPC_CMYK)
        FailJpeg2000("this colour space is not supported", "");
}

// Decodes what the decoder's area holds (all of the picture unless an area
// was set) into 32-bit pixels.
QImage DecodeArea(Jpeg2000Decoder& decoder, int width, int height)
{
    opj_image_t& image = *decoder.image;
    if (!opj_decode(decoder.codec.get(), decoder.stream.get(), &image) ||
        !opj_end_decompress(decoder.codec.get(), decoder.stream.get()))
        FailJpeg2000("the picture data cannot be decoded", decoder.reason);
    if (image.numcomps == 0 || image.numcomps > OPJ_UINT32(MaxJpeg2000Components))
        FailJpeg2000("a colour component is missing or malformed", decoder.reason);
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& comp = image.comps[i];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > OPJ_UINT32(MaxJpeg2000Precision))
            FailJpeg2000("a colour component is missing or malformed", decoder.reason);
    }
    return ToArgb32(image, width, height);
}

// Above 100 megapixels only an encoded picture is taken, and its two bottom
// rows tell whether it is one: they are decoded first, so that a large
// picture that is not one costs no more than its corner.
void RefuseUnlessEncoded(QIODevice& device, const Jpeg2000Layout& layout)
{
    if (!ExceedsPictureLimit(layout.Width(), layout.Height()))
        return;
    Jpeg2000Decoder decoder;
    OpenDecoder(device, layout, 1, decoder);
    const auto columns = OPJ_INT32(std::min<std::int64_t>(layout.Width(), 240));
    if (!opj_set_decode_area(decoder.codec.get(), decoder.image.get(), OPJ_INT32(layout.left),
                             OPJ_INT32(layout.bottom) - 2, OPJ_INT32(layout.left) + columns, OPJ_INT32(layout.bottom)))
        FailJpeg2000("the picture data cannot be decoded", decoder.reason);
    const QImage bottomRows = DecodeArea(decoder, columns, 2);
    if (const QString problem = PictureSizeProblem(layout.Width(), layout.Height(), bottomRows); !problem.isEmpty())
        throw ImageCodecError(problem);
}

}  // namespace

QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels)
{
    if (!device.seek(0))
        FailJpeg2000("the file cannot be read", "");
    const Jpeg2000Survey survey = SurveyJpeg2000(device);
    if (!survey.readable)
        FailJpeg2000("not a readable JPEG 2000 file", "");
    if (!survey.dataProblem.isEmpty())
        FailJpeg2000(survey.dataProblem, "");
    const Jpeg2000Layout& layout = survey.layout;
    if (ExceedsPictureLimit(layout.Width(), layout.Height(), maxPixels))
        throw ImageCodecError(PictureTooLargeMessage(layout.Width(), layout.Height()));
    const QString workProblem = Jpeg2000LayoutProblem(layout);
    if (!workProblem.isEmpty())
        FailJpeg2000(workProblem, "");
    RefuseUnlessEncoded(device, layout);
    Jpeg2000Decoder decoder;
    OpenDecoder(device, layout, DecodingThreads(layout), decoder);
    return DecodeArea(decoder, int(layout.Width()), int(layout.Height()));
}
