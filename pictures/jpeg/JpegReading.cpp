// JPEG files through libjpeg-turbo. The decoder stops through longjmp, as
// libjpeg expects: everything that it skips is plain data, and the picture
// and the reason are made outside the guarded calls.

#include "JpegReading.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include <jpeglib.h>
// After jpeglib.h: which warnings exist depends on its configuration.
#include <jerror.h>

#include "ExifOrientation.h"
#include "ImageCodecError.h"
#include "JpegScanEnds.h"
#include "LibJpegCalls.h"
#include "PictureOrientation.h"

namespace {

// Why the decoder stopped.
enum class JpegStop { None, LibraryError, Damage, CutShort, TooManyScans };

// The longest segment: its length is a 16-bit number that counts itself.
constexpr std::size_t MaxSegmentBytes = 0xFFFF - 2;

// Everything that libjpeg's callbacks reach; plain data only, too large for
// a stack of its own.
struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    QIODevice* device = nullptr;
    std::array<JOCTET, 64 * 1024> buffer{};
    JpegStop stop = JpegStop::None;
    std::array<char, JMSG_LENGTH_MAX> message{};
    bool readingHeader = false;
    int scansCounted = 0;
    std::array<int, MAX_COMPONENTS> scansPerComponent{};
    JpegScanEnds scanEnds;
    bool exifRead = false;
    int orientation = 0;
    std::array<unsigned char, MaxSegmentBytes> segment{};
};

JpegReader& ReaderOf(j_common_ptr info)
{
    return *static_cast<JpegReader*>(info->client_data);
}

[[noreturn]] void Stop(j_common_ptr info, JpegStop stop)
{
    JpegReader& reader = ReaderOf(info);
    reader.stop = stop;
    if (stop == JpegStop::LibraryError || stop == JpegStop::Damage)
        info->err->format_message(info, reader.message.data());
    std::longjmp(reader.jump, 1);
}

void OnError(j_common_ptr info)
{
    Stop(info, JpegStop::LibraryError);
}

// The warnings that mean the compressed data is damaged: libjpeg would go on
// and show the damaged part grey or smeared.
bool MeansDamage(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_JPEG_EOF:
        return true;
    default:
        return false;
    }
}

// Level -1 is a warning; other levels are trace messages. Stray bytes
// between the segments ahead of the first scan, as some editors and cameras
// leave them, cost nothing of the picture: libjpeg skips them to the next
// marker. Anywhere later they stand in the picture's data.
void OnMessage(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level >= 0 || (code == JWRN_EXTRANEOUS_DATA && ReaderOf(info).readingHeader))
        return;
    if (MeansDamage(code))
        Stop(info, JpegStop::Damage);
}

void OnOutputMessage(j_common_ptr) {}

// The source reads the device in blocks. Its end before the end marker means
// the file was cut short; libjpeg would make up an end marker and go on.
void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegReader& reader = ReaderOf(reinterpret_cast<j_common_ptr>(info));
    const qint64 count = reader.device->read(reinterpret_cast<char*>(reader.buffer.data()), reader.buffer.size());
    if (count <= 0)
        Stop(reinterpret_cast<j_common_ptr>(info), JpegStop::CutShort);
    reader.source.next_input_byte = reader.buffer.data();
    reader.source.bytes_in_buffer = static_cast<size_t>(count);
    return TRUE;
}

// Metadata that is not read (EXIF with its thumbnail, XMP, comments) is
// skipped by seeking past it.
void SkipInputData(j_decompress_ptr info, long count)
{
    JpegReader& reader = ReaderOf(reinterpret_cast<j_common_ptr>(info));
    if (count <= 0)
        return;
    const auto skip = static_cast<size_t>(count);
    if (skip <= reader.source.bytes_in_buffer) {
        reader.source.next_input_byte += skip;
        reader.source.bytes_in_buffer -= skip;
        return;
    }
    const qint64 beyond = static_cast<qint64>(skip - reader.source.bytes_in_buffer);
    reader.source.bytes_in_buffer = 0;
    if (!reader.device->seek(reader.device->pos() + beyond))
        Stop(reinterpret_cast<j_common_ptr>(info), JpegStop::CutShort);
}

void TermSource(j_decompress_ptr) {}

// The progress hook runs before every row of every scan that is taken in:
// it counts the scans that carry each channel as each scan starts, and
// notes the scans whose arithmetic-coded data ended early.
void OnProgress(j_common_ptr common)
{
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    JpegReader& reader = ReaderOf(common);
    reader.scanEnds.Observe(*info);
    if (info->input_scan_number == reader.scansCounted)
        return;
    reader.scansCounted = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i)
        if (++reader.scansPerComponent[info->cur_comp_info[i]->component_index] > MaxJpegScansPerComponent)
            Stop(common, JpegStop::TooManyScans);
}

// Reads `count` bytes of a segment through the source, which never
// suspends: it stops the decoder when the file ends.
void ReadSegmentBytes(j_decompress_ptr info, unsigned char* to, std::size_t count)
{
    jpeg_source_mgr& source = *info->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0)
            source.fill_input_buffer(info);
        const std::size_t taken = std::min(count, source.bytes_in_buffer);
        std::memcpy(to, source.next_input_byte, taken);
        source.next_input_byte += taken;
        source.bytes_in_buffer -= taken;
        to += taken;
        count -= taken;
    }
}

// APP1 segments: the first that holds EXIF data gives the orientation; the
// others (XMP, a second EXIF) are skipped unread.
boolean ReadApp1(j_decompress_ptr info)
{
    JpegReader& reader = ReaderOf(reinterpret_cast<j_common_ptr>(info));
    std::array<unsigned char, 2> length{};
    ReadSegmentBytes(info, length.data(), length.size());
    const std::size_t size = std::max(length[0] << 8 | length[1], 2) - 2;
    std::size_t read = 0;
    if (!reader.exifRead) {
        read = std::min(size, ExifPrefixBytes);
        ReadSegmentBytes(info, reader.segment.data(), read);
        if (StartsAsExif(std::span(reader.segment.data(), read))) {
            ReadSegmentBytes(info, reader.segment.data() + read, size - read);
            read = size;
            reader.exifRead = true;
            reader.orientation = ExifOrientation(std::span(reader.segment.data(), size).subspan(ExifPrefixBytes));
        }
    }
    info->src->skip_input_data(info, static_cast<long>(size - read));
    return TRUE;
}

[[noreturn]] void Refuse(Refusal refusal)
{
    throw ImageCodecError(std::move(refusal));
}

[[noreturn]] void RefuseStopped(const JpegReader& reader)
{
    const QString message = QString::fromLatin1(reader.message.data());
    switch (reader.stop) {
    case JpegStop::CutShort:
        Refuse(RefusalReason::CutShort);
    case JpegStop::Damage:
        Refuse({RefusalReason::JpegDataDamaged, message});
    case JpegStop::TooManyScans:
        Refuse(RefusalReason::JpegTooManyScans);
    case JpegStop::LibraryError:
    case JpegStop::None:
        break;
    }
    const int code = reader.errors.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        Refuse(RefusalReason::DecodingMemoryBeyondBound);
    Refuse({RefusalReason::JpegUndecodable, message});
}

// The memory that the coefficients of every block take when the file holds
// more than one scan: libjpeg keeps them all until the last scan.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    std::int64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        const auto roundUp = [](std::int64_t value, std::int64_t step) { return (value + step - 1) / step * step; };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                 roundUp(component.height_in_blocks, component.v_samp_factor) * std::int64_t{sizeof(JBLOCK)};
    }
    return bytes;
}

// The budget, from the header alone.
void CheckBudget(const jpeg_decompress_struct& info)
{
    const int channels = info.num_components;
    if (channels != 1 && channels != 3 && channels != 4)
        Refuse({RefusalReason::JpegChannels, channels});
    if (ExceedsPictureLimit(info.image_width, info.image_height, MaxEncodedPicturePixels))
        Refuse({RefusalReason::PictureTooLarge, info.image_width, info.image_height});
    const std::int64_t working = CoefficientBytes(info);
    if (working > MaxJpegWorkingBytes)
        Refuse({RefusalReason::DecodingMemory, working});
}

// libjpeg writes 32-bit pixels in the byte order of 0xAARRGGBB in memory.
constexpr J_COLOR_SPACE ArgbColourSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Reads every row straight into the picture.
void ReadRows(jpeg_decompress_struct& info, QImage& image)
{
    std::array<JSAMPROW, 16> rows{};
    while (info.output_scanline < info.output_height) {
        const auto first = static_cast<int>(info.output_scanline);
        const int count = std::min<int>(rows.size(), image.height() - first);
        for (int i = 0; i < count; ++i)
            rows[i] = image.scanLine(first + i);
        jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
    }
}

// CMYK and YCCK (as Adobe writes them, inverted) become RGB through a row of
// CMYK samples: each of C, M and Y scaled by K.
void ReadCmykRows(jpeg_decompress_struct& info, QImage& image)
{
    JSAMPARRAY row =
        info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1);
    while (info.output_scanline < info.output_height) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(info.output_scanline)));
        jpeg_read_scanlines(&info, row, 1);
        const JSAMPLE* in = row[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, in += 4) {
            const int k = in[3];
            out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
        }
    }
}

// True unless a progressive file's scans have left coefficients of some
// channel unsent or short of their last bit: then the file ends before its
// picture does, even when its end marker is there. Read once all scans are
// in, before the picture is finished (which frees the record).
bool ProgressionComplete(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode || info.coef_bits == nullptr)
        return true;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}

// The resolution goes with the picture into a file it is saved as; JFIF
// gives it in dots per inch (unit 1) or per centimetre (unit 2).
void SetResolution(const jpeg_decompress_struct& info, QImage& image)
{
    const double centimetresPerUnit = info.density_unit == 1 ? 2.54 : info.density_unit == 2 ? 1 : 0;
    if (centimetresPerUnit == 0)
        return;
    image.setDotsPerMeterX(static_cast<int>(100. * info.X_density / centimetresPerUnit));
    image.setDotsPerMeterY(static_cast<int>(100. * info.Y_density / centimetresPerUnit));
}

// Prepares libjpeg to decode the file that `device` holds, from its start.
// The caller destroys the decoder that this creates.
void StartReading(JpegReader& reader, QIODevice& device)
{
    reader.device = &device;
    if (!device.seek(0))
        Refuse(RefusalReason::CutShort);
    jpeg_decompress_struct& info = reader.info;
    info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = OnError;
    reader.errors.emit_message = OnMessage;
    reader.errors.output_message = OnOutputMessage;
    jpeg_create_decompress(&info);
    info.client_data = &reader;
    reader.source.init_source = InitSource;
    reader.source.fill_input_buffer = FillInputBuffer;
    reader.source.skip_input_data = SkipInputData;
    reader.source.resync_to_restart = jpeg_resync_to_restart;
    reader.source.term_source = TermSource;
    info.src = &reader.source;
    reader.progress.progress_monitor = OnProgress;
    info.progress = &reader.progress;
    info.mem->max_memory_to_use = MaxJpegWorkingBytes + JpegBufferBytes;
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, ReadApp1);
}

// Reads the segments up to the first scan, and checks the budget.
void ReadHeader(JpegReader& reader)
{
    reader.readingHeader = true;
    if (!JpegCallsEnd(reader.jump, [&] { jpeg_read_header(&reader.info, TRUE); }))
        RefuseStopped(reader);
    reader.readingHeader = false;
    CheckBudget(reader.info);
}

// The picture as the file stores it, what its EXIF data says of turning it,
// and its scans that ended early.
struct StoredJpeg {
    QImage picture;
    int orientation = 0;
    JpegScanEnds scanEnds;
};

StoredJpeg DecodeStored(QIODevice& device)
{
    const auto reader = std::make_unique<JpegReader>();
    StartReading(*reader, device);
    jpeg_decompress_struct& info = reader->info;
    const JpegObjectGuard<jpeg_decompress_struct> destroy(info);
    ReadHeader(*reader);
    const bool cmyk = info.num_components == 4;
    info.out_color_space = cmyk ? JCS_CMYK : ArgbColourSpace;

    QImage image(static_cast<int>(info.image_width), static_cast<int>(info.image_height), QImage::Format_ARGB32);
    if (image.isNull())
        Refuse(RefusalReason::NoMemoryForPicture);
    bool complete = true;
    const bool decoded = JpegCallsEnd(reader->jump, [&] {
        jpeg_start_decompress(&info);
        if (cmyk)
            ReadCmykRows(info, image);
        else
            ReadRows(info, image);
        complete = ProgressionComplete(info);
        jpeg_finish_decompress(&info);
    });
    if (!decoded)
        RefuseStopped(*reader);
    if (!complete)
        Refuse(RefusalReason::JpegScansMissing);
    SetResolution(info, image);
    return {image, reader->orientation, reader->scanEnds};
}

// Reads the file's coefficients again to see what the scans whose
// arithmetic-coded data ended early decoded after it.
void CheckScanEnds(QIODevice& device, const JpegScanEnds& scanEnds)
{
    const auto reader = std::make_unique<JpegReader>();
    StartReading(*reader, device);
    jpeg_decompress_struct& info = reader->info;
    const JpegObjectGuard<jpeg_decompress_struct> destroy(info);
    ReadHeader(*reader);
    std::int64_t changing = 0;
    if (!JpegCallsEnd(reader->jump, [&] { changing = scanEnds.ChangingBlocks(info, jpeg_read_coefficients(&info)); }))
        RefuseStopped(*reader);
    if (changing > MaxChangingBlocksAfterScanData)
        Refuse({RefusalReason::JpegScanEndsEarly, scanEnds.RowsAfterData(info)});
}

}  // namespace

QImage DecodeJpeg(QIODevice& device)
{
    StoredJpeg stored = DecodeStored(device);
    if (stored.scanEnds.Any())
        CheckScanEnds(device, stored.scanEnds);
    // A picture above the bound for plain pictures opens only when it
    // carries a header of this program, which keeps it as stored: it is
    // not given a turned copy, which would take as much memory again.
    if (ExceedsPictureLimit(stored.picture.width(), stored.picture.height()))
        return stored.picture;
    return OrientAsTagged(std::move(stored.picture), stored.orientation);
}
