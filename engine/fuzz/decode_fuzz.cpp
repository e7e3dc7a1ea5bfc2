// Decoding whatever a picture's two bottom rows hold: the bytes give a small
// picture whose bottom rows carry a header drawn from the input (its checksum
// put right when the input asks, so that the fields behind it are reached too,
// and its blocks disturbed when the input asks, to try the reader's
// threshold), a password, and pixels. The header test and ReadHeader must
// agree, and a decoding run must give what ReadHeader found, never a size
// larger than its output.

#include <array>
#include <cstdint>

#include "BigEndian.h"
#include "CRC32Unit.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ImageScrambling.h"
#include "MemoryPicture.h"

namespace {

using StoredHeader = std::array<std::uint8_t, HeaderLen>;

constexpr std::uint8_t PutChecksumRight = 0x01;
constexpr std::uint8_t DisturbBlocks = 0x02;

// The checksum that the header's layout asks for, where that layout keeps it.
void SetChecksum(StoredHeader& header)
{
    const bool current = (header[0] & 0x0F) == HeaderLayoutCurrent;
    const std::int32_t covered = current ? HeaderLen - 5 : HeaderLen - 6;
    // Layout 2 keeps its time limit in the byte after the covered ones.
    WriteBigEndian32(&header[covered + 1], CRC32Any(header.data(), covered, 0xFFFFFFFFu));
}

// A width x height picture of input pixels whose two bottom rows hold
// `header` as the encoder draws it, each pixel changed in the bits of
// `disturbance`.
MemoryPicture PictureWithHeader(FuzzInput& input, int width, int height, const StoredHeader& header,
                                std::uint32_t disturbance)
{
    TMatImageIn matrix(height, width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            matrix[y][x] = input.Pixel(static_cast<std::size_t>(y) * width + x);
    if (height >= 2) {
        TVetImgIn bits(HeaderPixels);
        for (int i = 0; i < HeaderPixels; ++i)
            bits[i] = (header[i / 8] >> (7 - i % 8)) & 1 ? HeaderWhite : HeaderBlack;
        WriteHeaderRows(matrix, height - 2, width, bits);
        for (int y = height - 2; y < height; ++y)
            for (int x = 0; x < width; ++x)
                matrix[y][x] ^= input.Pixel(static_cast<std::size_t>(y) * width + x) & disturbance;
    }
    return MemoryPicture(matrix, width, height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const int width = 200 + input.Byte();  // some too narrow to hold a header
    const int height = 1 + input.Byte() % 48;
    const std::uint8_t how = input.Byte();
    const std::uint8_t disturbance = (how & DisturbBlocks) ? input.Byte() : 0;
    const std::u16string password = input.Text(32);
    StoredHeader header;
    for (std::uint8_t& byte : header)
        byte = input.Byte();
    if (how & PutChecksumRight)
        SetChecksum(header);
    const MemoryPicture picture = PictureWithHeader(input, width, height, header, disturbance * 0x01010101u);

    TVetHeader read;
    TScramblingOptions readOptions;
    const std::int32_t code = ReadHeader(picture, read, readOptions);

    TScramblingOptions tested;
    const bool encoded = ImgScramblingIsEncoded(picture, tested.DimBox, tested.FlagRotazione, tested.FlagColore,
                                                tested.NoSave, tested.TimeLimitOn, tested.TimeLimitSeconds);
    FuzzRequire(encoded == (code == ResultSuccess), "the header test agrees with ReadHeader");
    FuzzRequire(tested == readOptions, "the header test takes over what ReadHeader reads");

    const TScramblingResult result = RunScrambling(picture, password, OpDecode, TScramblingOptions{});
    FuzzRequire(result.EsitoCodifica == code, "decoding reads the header as ReadHeader does");
    if (code != ResultSuccess)
        return 0;
    FuzzRequire(result.Options == readOptions, "decoding works with the header's options");
    FuzzRequire(result.Hn == read.Height && result.Wn == read.Width, "decoding gives the recorded size");
    FuzzRequire(result.Hn <= result.MatImgOut.Rows() && result.Wn <= result.MatImgOut.Cols(),
                "the size given lies within the output");
    return 0;
}
