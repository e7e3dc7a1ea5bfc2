// Reading JPEG 2000 files through OpenJPEG. The code stream is surveyed
// before OpenJPEG reads anything, and refused when it asks for more work or
// memory than a picture that opens needs, or when its colours are in a space
// that is not shown. A picture of several tiles is then decoded in parts on
// every core; a large picture of one tile in bands, one after the other, by
// OpenJPEG's own threads; a smaller one whole.

#include "Jpeg2000Codec.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ImageCodecError.h"
#include "Jpeg2000CodeStream.h"
#include "Jpeg2000Colours.h"
#include "Jpeg2000PictureParts.h"
#include "Jpeg2000Pixels.h"
#include "Jpeg2000Support.h"
#include "Jpeg2000WorkCheck.h"
#include "ParallelFor.h"
#include "ParallelJobs.h"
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
        FailJpeg2000(RefusalReason::FileNotRead);
    decoder.codec = MakeJpeg2000Codec(opj_create_decompress(IsCodeStream(device) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2),
                                      decoder.reason, RefusalReason::CodecNotSetUpToRead);
    decoder.stream = MakeJpeg2000Stream(device, true);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Without strict mode OpenJPEG decodes a code stream that ends early and
    // leaves the missing part as noise.
    if (!opj_setup_decoder(decoder.codec.get(), &parameters) ||
        !opj_decoder_set_strict_mode(decoder.codec.get(), OPJ_TRUE) ||
        !opj_codec_set_threads(decoder.codec.get(), threads))
        FailJpeg2000(RefusalReason::DecoderNotSetUp, decoder.reason);
    opj_image_t* rawImage = nullptr;
    const bool headerRead = opj_read_header(decoder.stream.get(), decoder.codec.get(), &rawImage);
    decoder.image.reset(rawImage);
    if (!headerRead || !decoder.image)
        FailJpeg2000(RefusalReason::NotReadableFile, decoder.reason);
    if (!HeaderAgrees(decoder.codec.get(), *decoder.image, layout))
        FailJpeg2000(RefusalReason::HeaderInconsistent);
}

// Sets the decoder to decode `part` of the picture. A component sampled
// every few columns or rows gives a pixel the sample at or before it, which
// can lie before the part: the area decoded reaches back to it.
void SetDecodeArea(Jpeg2000Decoder& decoder, const Jpeg2000Layout& layout, const Jpeg2000GridArea& part)
{
    auto [left, top, right, bottom] = part;
    for (const Jpeg2000Component& component : layout.components) {
        left = std::min(left, part[0] / component.dx * component.dx);
        top = std::min(top, part[1] / component.dy * component.dy);
    }
    left = std::max<std::int64_t>(left, layout.left);
    top = std::max<std::int64_t>(top, layout.top);
    if (!opj_set_decode_area(decoder.codec.get(), decoder.image.get(), OPJ_INT32(left), OPJ_INT32(top),
                             OPJ_INT32(right), OPJ_INT32(bottom)))
        FailJpeg2000(RefusalReason::Undecodable, decoder.reason);
}

// Where `part` of the reference grid lies in the picture.
QRect PictureArea(const Jpeg2000Layout& layout, const Jpeg2000GridArea& part)
{
    const auto [left, top, right, bottom] = part;
    return {int(left - layout.left), int(top - layout.top), int(right - left), int(bottom - top)};
}

// Decodes `part` of the picture, which the decoder's area holds (all of
// the picture unless an area was set), checks what came out, and answers
// where its pixels go: `area` of a picture. The pixels hold the decoder's
// samples until it decodes again.
DecodedPixels DecodeArea(Jpeg2000Decoder& decoder, const Jpeg2000Layout& layout, const Jpeg2000GridArea& part,
                         const QRect& area)
{
    opj_image_t& image = *decoder.image;
    if (!opj_decode(decoder.codec.get(), decoder.stream.get(), &image))
        FailJpeg2000(RefusalReason::Undecodable, decoder.reason);
    const Jpeg2000Colours colours = Jpeg2000ColoursOf(layout);
    if (image.numcomps == 0 || image.numcomps != OPJ_UINT32(colours.channels) ||
        image.numcomps > OPJ_UINT32(MaxJpeg2000Components))
        FailJpeg2000(RefusalReason::ComponentMalformed, decoder.reason);
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& comp = image.comps[i];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > OPJ_UINT32(MaxJpeg2000Precision))
            FailJpeg2000(RefusalReason::ComponentMalformed, decoder.reason);
    }
    return DecodedPixels(image, part[0], part[1], area, colours);
}

// Reads what follows the code stream in a JP2 file, after the last area.
void FinishDecoding(Jpeg2000Decoder& decoder)
{
    if (!opj_end_decompress(decoder.codec.get(), decoder.stream.get()))
        FailJpeg2000(RefusalReason::Undecodable, decoder.reason);
}

void WriteInParallel(const DecodedPixels& pixels, const PixelRows& rows)
{
    ParallelFor(pixels.Rows(), pixels.SamplesPerRow(),
                [&](std::int64_t first, std::int64_t last) { pixels.WriteRows(rows, int(first), int(last)); });
}

QImage NewPicture(std::int64_t width, std::int64_t height)
{
    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    if (picture.isNull())
        FailJpeg2000(RefusalReason::NoMemoryForPicture);
    return picture;
}

// Decodes the whole picture at once, spreading the turn to 32-bit pixels over the cores.
void DecodeWhole(QIODevice& device, const Jpeg2000Layout& layout, int threads, QImage& picture)
{
    Jpeg2000Decoder decoder;
    OpenDecoder(device, layout, threads, decoder);
    const Jpeg2000GridArea whole = {layout.left, layout.top, layout.right, layout.bottom};
    WriteInParallel(DecodeArea(decoder, layout, whole, picture.rect()), PixelRows(picture));
    FinishDecoding(decoder);
}

void DecodeInBands(QIODevice& device, const Jpeg2000Layout& layout, const Jpeg2000Bands& bands, QImage& picture)
{
    Jpeg2000Decoder decoder;
    OpenDecoder(device, layout, std::max(1, opj_get_num_cpus()), decoder);
    const PixelRows rows(picture);
    for (int index = 0; index < bands.Count(); ++index) {
        const Jpeg2000GridArea band = bands.Bounds(index);
        SetDecodeArea(decoder, layout, band);
        WriteInParallel(DecodeArea(decoder, layout, band, PictureArea(layout, band)), rows);
    }
    FinishDecoding(decoder);
}

// Tiles decode each on their own, so a picture of several tiles is decoded in
// parts on every core, each part by a decoder on one thread that writes its
// pixels straight into the picture: no tile waits for another, and beside
// the picture only the parts being decoded are held.
bool DecodesInParts(const Jpeg2000Layout& layout)
{
    return Jpeg2000PictureParts(layout).Count() > 1;
}

void DecodeInParts(const QByteArray& file, const Jpeg2000Layout& layout, QImage& picture)
{
    const Jpeg2000PictureParts parts(layout);
    const PixelRows rows(picture);
    // A damaged file is refused with the reason of its first damaged part,
    // the same at every try, whichever part a thread found first.
    std::vector<std::exception_ptr> errors(std::size_t(parts.Count()));
    RunJobsOnCores(
        parts.Count(),
        [&](int index) {
            try {
                QBuffer device;
                device.setData(file);
                device.open(QIODevice::ReadOnly);
                Jpeg2000Decoder decoder;
                OpenDecoder(device, layout, 1, decoder);
                const Jpeg2000GridArea part = parts.Bounds(index);
                SetDecodeArea(decoder, layout, part);
                const DecodedPixels pixels = DecodeArea(decoder, layout, part, PictureArea(layout, part));
                pixels.WriteRows(rows, 0, pixels.Rows());
                FinishDecoding(decoder);
            } catch (const ImageCodecError&) {
                errors[std::size_t(index)] = std::current_exception();
            }
        },
        [&](int index) {
            if (errors[std::size_t(index)])
                std::rethrow_exception(errors[std::size_t(index)]);
        });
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
    const std::int64_t columns = std::min<std::int64_t>(layout.Width(), 240);
    const Jpeg2000GridArea corner = {layout.left, std::int64_t{layout.bottom} - 2, layout.left + columns,
                                     layout.bottom};
    SetDecodeArea(decoder, layout, corner);
    QImage bottomRows = NewPicture(columns, 2);
    const DecodedPixels pixels = DecodeArea(decoder, layout, corner, bottomRows.rect());
    pixels.WriteRows(PixelRows(bottomRows), 0, pixels.Rows());
    if (const std::optional<Refusal> tooLarge = PictureSizeRefusal(layout.Width(), layout.Height(), bottomRows))
        throw ImageCodecError(*tooLarge);
}

}  // namespace

QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels)
{
    return DecodeJpeg2000(device, maxPixels, MostJpeg2000SamplesDecodedWhole);
}

QImage DecodeJpeg2000(QIODevice& device, std::int64_t maxPixels, std::int64_t mostSamplesDecodedWhole)
{
    if (!device.seek(0))
        FailJpeg2000(RefusalReason::FileNotRead);
    const Jpeg2000Survey survey = SurveyJpeg2000(device);
    if (!survey.readable)
        FailJpeg2000(RefusalReason::NotReadableFile);
    if (survey.dataProblem)
        FailJpeg2000(*survey.dataProblem);
    const Jpeg2000Layout& layout = survey.layout;
    if (ExceedsPictureLimit(layout.Width(), layout.Height(), maxPixels))
        throw ImageCodecError(Refusal(RefusalReason::PictureTooLarge, layout.Width(), layout.Height()));
    if (const std::optional<Refusal> workProblem = Jpeg2000LayoutProblem(layout))
        FailJpeg2000(*workProblem);
    if (const std::optional<Refusal> colourProblem = Jpeg2000ColoursOf(layout).problem)
        FailJpeg2000(*colourProblem);
    RefuseUnlessEncoded(device, layout);
    QImage picture = NewPicture(layout.Width(), layout.Height());
    if (DecodesInParts(layout)) {
        // Every decoder reads the file's bytes on its own.
        if (!device.seek(0))
            FailJpeg2000(RefusalReason::FileNotRead);
        const QByteArray file = device.readAll();
        if (file.size() != device.size())
            FailJpeg2000(RefusalReason::FileNotRead);
        DecodeInParts(file, layout, picture);
    } else if (layout.Width() * layout.Height() * std::int64_t(layout.components.size()) > mostSamplesDecodedWhole) {
        DecodeInBands(device, layout, Jpeg2000Bands(layout), picture);
    } else {
        DecodeWhole(device, layout, DecodingThreads(layout), picture);
    }
    return picture;
}
