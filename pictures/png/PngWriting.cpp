// Writing PNG files. A PNG file holds one zlib stream, yet deflate runs on one
// core: the rows are cut into bands that are filtered and compressed on all
// cores, each primed with the 32 KiB of filtered rows before it, as parallel
// gzip tools do; every band but the last ends on a byte boundary (zlib's sync
// flush), so the bands joined in order are one valid deflate stream, and
// their Adler-32 checksums combine into the stream's own.

#include "PngWriting.h"

#include <QColorSpace>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImageCodecError.h"
#include "OpaquePixels.h"
#include "ParallelJobs.h"
#include "WholeFileWriting.h"

namespace {

// zlib's fastest level, ImageMagick's fastest PNG setting too. Measured on a
// 24-megapixel photograph with sensor noise: level 2 is under 1 % smaller,
// zlib's default level 6 4 % smaller for twice the time.
constexpr int ZlibLevel = 1;
// Filtered bytes a band holds: enough that the 32 KiB it is primed with
// cost little, small enough to give every core many bands.
constexpr std::size_t BandBytes = std::size_t{1} << 20;
constexpr std::size_t DeflateWindow = 32768;

// The rows as the file holds them: RGB or RGBA, 8 bits a channel.
struct RowLayout {
    int width = 0;
    int channels = 0;
    std::size_t Bytes() const { return static_cast<std::size_t>(width) * channels; }
    // A filtered row starts with its filter type.
    std::size_t FilteredBytes() const { return Bytes() + 1; }
};

void PackRow(const QImage& image, int y, const RowLayout& layout, std::uint8_t* out)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (layout.channels == 3) {
        for (int x = 0; x < layout.width; ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(qRed(pixels[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(pixels[x]));
            out[2] = static_cast<std::uint8_t>(qBlue(pixels[x]));
        }
    } else {
        for (int x = 0; x < layout.width; ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(qRed(pixels[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(pixels[x]));
            out[2] = static_cast<std::uint8_t>(qBlue(pixels[x]));
            out[3] = static_cast<std::uint8_t>(qAlpha(pixels[x]));
        }
    }
}

enum FilterType : std::uint8_t { FilterNone, FilterSub, FilterUp, FilterAverage, FilterPaeth };

template <FilterType Type>
int Predicted(int left, int up, int upLeft)
{
    if constexpr (Type == FilterNone)
        return 0;
    else if constexpr (Type == FilterSub)
        return left;
    else if constexpr (Type == FilterUp)
        return up;
    else if constexpr (Type == FilterAverage)
        return (left + up) / 2;
    else {
        const int toLeft = std::abs(up - upLeft);
        const int toUp = std::abs(left - upLeft);
        const int toUpLeft = std::abs(left + up - 2 * upLeft);
        return toLeft <= toUp && toLeft <= toUpLeft ? left : (toUp <= toUpLeft ? up : upLeft);
    }
}

// libpng's measure of how well a filtered byte will compress: its size
// taken as a signed value.
std::uint32_t Cost(std::uint8_t filtered)
{
    return filtered < 128 ? filtered : 256 - filtered;
}

// Writes `row` filtered with `Type` (above it `previous`) to `out` and
// answers the sum of the costs of its bytes. The first pixel has no left
// neighbours; every input is an unfiltered byte, so the loop has no chain.
template <FilterType Type>
std::uint32_t ApplyFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, std::size_t step,
                          std::uint8_t* out)
{
    std::uint32_t cost = 0;
    const std::size_t firstPixel = std::min(step, bytes);
    for (std::size_t i = 0; i < firstPixel; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - Predicted<Type>(0, previous[i], 0));
        cost += Cost(out[i]);
    }
    for (std::size_t i = firstPixel; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - Predicted<Type>(row[i - step], previous[i], previous[i - step]));
        cost += Cost(out[i]);
    }
    return cost;
}

using FilterFunction = std::uint32_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t,
                                         std::uint8_t*);
constexpr FilterFunction OtherFilters[] = {ApplyFilter<FilterSub>, ApplyFilter<FilterUp>, ApplyFilter<FilterAverage>,
                                           ApplyFilter<FilterPaeth>};

// The filter that libpng's adaptive choice takes: the least cost, the first
// of equals. Writes the filter type and the filtered row to `out`.
void FilterRow(const std::uint8_t* row, const std::uint8_t* previous, const RowLayout& layout, std::uint8_t* out,
               std::vector<std::uint8_t>& trial)
{
    const std::size_t bytes = layout.Bytes();
    const auto step = static_cast<std::size_t>(layout.channels);
    trial.resize(bytes);
    out[0] = FilterNone;
    std::uint32_t best = ApplyFilter<FilterNone>(row, previous, bytes, step, out + 1);
    for (std::uint8_t type = FilterSub; type <= FilterPaeth; ++type) {
        const std::uint32_t cost = OtherFilters[type - FilterSub](row, previous, bytes, step, trial.data());
        if (cost < best) {
            best = cost;
            out[0] = type;
            std::memcpy(out + 1, trial.data(), bytes);
        }
    }
}

// The chunk's length, its type and the CRC of its type and data around the
// data that `chunk` holds after DataStart bytes.
constexpr qsizetype DataStart = 8;
void FrameChunk(QByteArray& chunk, const char* type)
{
    const qsizetype dataBytes = chunk.size() - DataStart;
    qToBigEndian(static_cast<std::uint32_t>(dataBytes), chunk.data());
    std::memcpy(chunk.data() + 4, type, 4);
    const auto* checked = reinterpret_cast<const Bytef*>(chunk.constData() + 4);
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), checked, static_cast<uInt>(dataBytes + 4)));
    char crcBytes[4];
    qToBigEndian(crc, crcBytes);
    chunk.append(crcBytes, 4);
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(DataStart, '\0');
    chunk.append(data);
    FrameChunk(chunk, type);
    return chunk;
}

QByteArray BigEndian32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A band: the rows first to last - 1 as an IDAT chunk holding its part of
// the file's one deflate stream (after the stream's header, for the first).
struct Band {
    QByteArray chunk;
    std::uint32_t adler = 0;  // of the band's filtered bytes
    std::size_t filteredBytes = 0;
};

Band CompressBand(const QImage& image, const RowLayout& layout, int first, int last, bool lastBand)
{
    // The band is primed with the filtered rows just before it, so that its
    // first matches may reach back as far as they would in one stream.
    const int primingRows =
        std::min<int>(first, static_cast<int>((DeflateWindow + layout.FilteredBytes() - 1) / layout.FilteredBytes()));
    const int start = first - primingRows;
    const std::size_t rowBytes = layout.Bytes();
    std::vector<std::uint8_t> previous(rowBytes, 0);
    std::vector<std::uint8_t> current(rowBytes);
    std::vector<std::uint8_t> trial;
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>(last - start) * layout.FilteredBytes());
    if (start > 0)
        PackRow(image, start - 1, layout, previous.data());
    for (int y = start; y < last; ++y) {
        PackRow(image, y, layout, current.data());
        FilterRow(current.data(), previous.data(), layout,
                  filtered.data() + static_cast<std::size_t>(y - start) * layout.FilteredBytes(), trial);
        std::swap(previous, current);
    }
    const std::size_t primingBytes = static_cast<std::size_t>(primingRows) * layout.FilteredBytes();
    const std::uint8_t* own = filtered.data() + primingBytes;

    Band band;
    band.filteredBytes = filtered.size() - primingBytes;
    band.adler =
        static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), own, static_cast<uInt>(band.filteredBytes)));
    z_stream stream{};
    // Raw deflate: the stream's header and checksum are written around the bands.
    if (deflateInit2(&stream, ZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ImageCodecError(Refusal(RefusalReason::NoMemoryToCompress).By(RefusalCodec::Png));
    struct StreamEnd {
        z_stream& stream;
        ~StreamEnd() { deflateEnd(&stream); }
    } streamEnd{stream};
    if (primingRows > 0) {
        const std::size_t dictionary = std::min(primingBytes, DeflateWindow);
        deflateSetDictionary(&stream, own - dictionary, static_cast<uInt>(dictionary));
    }
    // The zlib stream's header: deflate, 32 KiB window, fastest level.
    const QByteArray streamHeader = first == 0 ? QByteArray("\x78\x01", 2) : QByteArray();
    const qsizetype deflatedStart = DataStart + streamHeader.size();
    // Room for the worst case, the few bytes of the sync flush and the CRC.
    band.chunk.resize(deflatedStart +
                      static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(band.filteredBytes))) + 16);
    std::memcpy(band.chunk.data() + DataStart, streamHeader.constData(), static_cast<std::size_t>(streamHeader.size()));
    stream.next_in = const_cast<Bytef*>(own);
    stream.avail_in = static_cast<uInt>(band.filteredBytes);
    stream.next_out = reinterpret_cast<Bytef*>(band.chunk.data() + deflatedStart);
    stream.avail_out = static_cast<uInt>(band.chunk.size() - deflatedStart);
    const int result = deflate(&stream, lastBand ? Z_FINISH : Z_SYNC_FLUSH);
    if (result != (lastBand ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0)
        throw ImageCodecError(Refusal(RefusalReason::CompressionFailed).By(RefusalCodec::Png));
    band.chunk.resize(deflatedStart + static_cast<qsizetype>(stream.total_out));
    FrameChunk(band.chunk, "IDAT");
    band.chunk.squeeze();
    return band;
}

QByteArray HeaderData(const RowLayout& layout, int height)
{
    QByteArray data =
        BigEndian32(static_cast<std::uint32_t>(layout.width)) + BigEndian32(static_cast<std::uint32_t>(height));
    data.append(char(8));                             // bits per channel
    data.append(char(layout.channels == 3 ? 2 : 6));  // colour type: RGB or RGBA
    data.append(3, '\0');                             // deflate, adaptive filters, no interlace
    return data;
}

// The picture's colour profile, as Qt's own writer keeps it.
QByteArray ProfileData(const QImage& image)
{
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    if (profile.isEmpty())
        return {};
    uLongf size = compressBound(static_cast<uLong>(profile.size()));
    QByteArray compressed(static_cast<qsizetype>(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                  reinterpret_cast<const Bytef*>(profile.constData()), static_cast<uLong>(profile.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw ImageCodecError(Refusal(RefusalReason::ProfileNotCompressed).By(RefusalCodec::Png));
    compressed.resize(static_cast<qsizetype>(size));
    // The profile's name, the end of the name, the compression method (0: zlib), the compressed profile.
    return QByteArray("ICC profile\0\0", 13) + compressed;
}

QByteArray ResolutionData(const QImage& image)
{
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return {};
    return BigEndian32(static_cast<std::uint32_t>(image.dotsPerMeterX())) +
           BigEndian32(static_cast<std::uint32_t>(image.dotsPerMeterY())) + char(1);  // per metre
}

void Write(QIODevice& output, const QByteArray& bytes)
{
    WriteAll(output, bytes.constData(), bytes.size());
}

}  // namespace

void EncodePng(const QImage& source, QIODevice& output, const SaveProgress& progress)
{
    const QImage image = ArgbPixels(source);
    if (image.isNull())
        throw ImageCodecError(Refusal(RefusalReason::NoPictureToWrite).By(RefusalCodec::Png));
    const RowLayout layout{image.width(), IsOpaque(image) ? 3 : 4};
    const int height = image.height();
    const int rowsPerBand = static_cast<int>(std::max<std::size_t>(1, BandBytes / layout.FilteredBytes()));
    const int bandCount = (height + rowsPerBand - 1) / rowsPerBand;

    Write(output, QByteArray("\x89PNG\r\n\x1a\n", 8));
    Write(output, Chunk("IHDR", HeaderData(layout, height)));
    if (const QByteArray profile = ProfileData(image); !profile.isEmpty())
        Write(output, Chunk("iCCP", profile));
    if (const QByteArray resolution = ResolutionData(image); !resolution.isEmpty())
        Write(output, Chunk("pHYs", resolution));

    // Each band is written as soon as it and those before it are done; the
    // Adler-32 of all filtered bytes is combined from theirs.
    std::vector<Band> bands(static_cast<std::size_t>(bandCount));
    auto adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    RunJobsOnCores(
        bandCount,
        [&](int index) {
            const int first = index * rowsPerBand;
            bands[static_cast<std::size_t>(index)] =
                CompressBand(image, layout, first, std::min(height, first + rowsPerBand), index == bandCount - 1);
        },
        [&](int index) {
            Band& band = bands[static_cast<std::size_t>(index)];
            Write(output, band.chunk);
            band.chunk = QByteArray();
            adler = static_cast<std::uint32_t>(
                adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes)));
            ReportPart(progress, index + 1, bandCount);
        });
    Write(output, Chunk("IDAT", BigEndian32(adler)));
    Write(output, Chunk("IEND", QByteArray()));
}
