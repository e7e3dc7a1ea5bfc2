// The encoder stops through longjmp, as libjpeg expects: everything that it
// skips is plain data, and whatever needs building is built before the
// guarded calls.

#include "JpegWriting.h"

#include <QColorSpace>
#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "ImageCodecError.h"
#include "LibJpegCalls.h"
#include "WholeFileWriting.h"

namespace {

// Qt's writer takes at most this much for a marker's data.
constexpr int MaxMarkerBytes = 65533;
// A colour profile's marker starts with its name, the marker's number and the count of markers.
constexpr int ProfileMarkerHeader = 14;
// Rows handed to libjpeg at once, a whole number of its 16-row groups, and
// the step at which progress is reported.
constexpr int RowsPerStep = 256;

// Everything that libjpeg's callbacks reach; plain data only.
struct JpegWriter {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    QIODevice* device = nullptr;
    std::array<JOCTET, 64 * 1024> buffer{};
    bool writeFailed = false;
    std::array<char, JMSG_LENGTH_MAX> message{};
};

JpegWriter& WriterOf(j_common_ptr info)
{
    return *static_cast<JpegWriter*>(info->client_data);
}

void OnError(j_common_ptr info)
{
    JpegWriter& writer = WriterOf(info);
    info->err->format_message(info, writer.message.data());
    std::longjmp(writer.jump, 1);
}

void OnOutputMessage(j_common_ptr) {}

void InitDestination(j_compress_ptr info)
{
    JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(info));
    writer.destination.next_output_byte = writer.buffer.data();
    writer.destination.free_in_buffer = writer.buffer.size();
}

// Writes the first `count` bytes of the buffer; a failed write stops the
// encoder, with the device's reason kept for RaiseWriteFailure.
void WriteBuffer(j_compress_ptr info, std::size_t count)
{
    JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(info));
    if (!TryWriteAll(*writer.device, reinterpret_cast<const char*>(writer.buffer.data()), qint64(count))) {
        writer.writeFailed = true;
        std::longjmp(writer.jump, 1);
    }
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    WriteBuffer(info, WriterOf(reinterpret_cast<j_common_ptr>(info)).buffer.size());
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    const JpegWriter& writer = WriterOf(reinterpret_cast<j_common_ptr>(info));
    WriteBuffer(info, writer.buffer.size() - writer.destination.free_in_buffer);
}

// The resolution as Qt's writer records it: in dots per inch when the
// picture's is nearer a whole number of those than of dots per centimetre.
void SetDensity(const QImage& image, jpeg_compress_struct& info)
{
    const double dpiX = image.dotsPerMeterX() * 2.54 / 100.;
    const double dpiY = image.dotsPerMeterY() * 2.54 / 100.;
    const double dpcmX = image.dotsPerMeterX() / 100.;
    const double dpcmY = image.dotsPerMeterY() / 100.;
    const double offInches = std::abs(dpiX - qRound(dpiX)) + std::abs(dpiY - qRound(dpiY));
    const double offCentimetres = (std::abs(dpcmX - qRound(dpcmX)) + std::abs(dpcmY - qRound(dpcmY))) * 2.54;
    if (offInches < offCentimetres) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(dpiX));
        info.Y_density = UINT16(qRound(dpiY));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((image.dotsPerMeterX() + 50) / 100);
        info.Y_density = UINT16((image.dotsPerMeterY() + 50) / 100);
    }
}

// A marker to write after the header: its code and data.
struct Marker {
    int code;
    QByteArray data;
};

// The picture's texts, a comment each ("key: value", in the order of their
// keys), and its colour profile cut into as many markers as it needs.
std::vector<Marker> Markers(const QImage& image)
{
    std::vector<Marker> markers;
    QMap<QString, QString> texts;
    for (const QString& key : image.textKeys())
        if (!key.isEmpty())
            texts.insert(key, image.text(key));
    for (auto text = texts.cbegin(); text != texts.cend(); ++text)
        markers.push_back({JPEG_COM, (text.key().toUtf8() + ": " + text.value().toUtf8()).left(MaxMarkerBytes)});
    const QByteArray profile = image.colorSpace().iccProfile();
    const int chunk = MaxMarkerBytes - ProfileMarkerHeader;
    const auto count = int((profile.size() + chunk - 1) / chunk);
    for (int n = 0; n < count; ++n) {
        QByteArray data("ICC_PROFILE", 12);
        data += char(n + 1);
        data += char(count);
        data += profile.mid(qsizetype(n) * chunk, chunk);
        markers.push_back({JPEG_APP0 + 2, data});
    }
    return markers;
}

}  // namespace

bool IsJpegWritable(const QImage& image)
{
    const QImage::Format format = image.format();
    return format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

void EncodeJpeg(const QImage& image, QIODevice& output, const SaveProgress& progress)
{
    if (image.isNull() || !IsJpegWritable(image))
        throw ImageCodecError(Refusal(RefusalReason::NoArgbPictureToWrite).By(RefusalCodec::Jpeg));
    const std::vector<Marker> markers = Markers(image);
    // libjpeg reads the rows where they are: each pixel's bytes in memory,
    // alpha left out.
    std::vector<JSAMPROW> rows(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[std::size_t(y)] = const_cast<JSAMPROW>(image.constScanLine(y));

    JpegWriter writer;
    writer.device = &output;
    jpeg_compress_struct& info = writer.info;
    info.err = jpeg_std_error(&writer.errors);
    writer.errors.error_exit = OnError;
    writer.errors.output_message = OnOutputMessage;
    info.client_data = &writer;
    jpeg_create_compress(&info);
    const JpegObjectGuard<jpeg_compress_struct> guard(info);
    writer.destination.init_destination = InitDestination;
    writer.destination.empty_output_buffer = EmptyOutputBuffer;
    writer.destination.term_destination = TermDestination;
    info.dest = &writer.destination;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

    const bool encoded = JpegCallsEnd(writer.jump, [&] {
        jpeg_set_defaults(&info);
        SetDensity(image, info);
        jpeg_set_quality(&info, 100, TRUE);
        jpeg_start_compress(&info, TRUE);
        for (const Marker& marker : markers)
            jpeg_write_marker(&info, marker.code, reinterpret_cast<const JOCTET*>(marker.data.constData()),
                              unsigned(marker.data.size()));
        while (info.next_scanline < info.image_height) {
            const JDIMENSION first = info.next_scanline;
            jpeg_write_scanlines(&info, rows.data() + first,
                                 std::min<JDIMENSION>(RowsPerStep, info.image_height - first));
            ReportPart(progress, info.next_scanline, info.image_height);
        }
        jpeg_finish_compress(&info);
    });
    if (!encoded) {
        if (writer.writeFailed) {
            RaiseWriteFailure(output);
            throw ImageCodecError(Refusal(RefusalReason::EncodingWriteFailed).By(RefusalCodec::Jpeg));
        }
        const Refusal failed(RefusalReason::EncodingFailed, QString::fromLatin1(writer.message.data()));
        throw ImageCodecError(failed.By(RefusalCodec::Jpeg));
    }
}
