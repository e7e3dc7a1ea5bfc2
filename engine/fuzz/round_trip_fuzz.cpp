// Encoding and then decoding with the same password gives the picture back
// to the last bit: the bytes give a small picture (its pixels, its size), a
// tile size that may be larger than the picture, the options and a password.
// An encoding that the engine refuses must be one that EncodingRefusal
// names; an accepted one must carry a header that the header test reads back
// with the options it was given.

#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ImageScrambling.h"
#include "MemoryPicture.h"
#include "TileArithmetic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const int width = 1 + input.Word() % 480;
    const int height = 1 + input.Byte() % 40;
    TScramblingOptions options;
    // Up to 256: past the 240 columns that a header needs, so that one tile
    // may be wider than the whole picture.
    options.DimBox = 1 + input.Word() % 256;
    const std::uint8_t flags = input.Byte();
    options.FlagRotazione = flags & 1;
    options.FlagColore = flags & 2;
    options.NoSave = flags & 4;
    options.TimeLimitOn = flags & 8;
    options.TimeLimitSeconds = input.Byte();
    const std::u16string password = input.Text(32);
    MemoryPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, input.Pixel(static_cast<std::size_t>(y) * width + x));

    const TScramblingResult encoded = RunScrambling(picture, password, OpEncode, options);
    FuzzRequire(encoded.EsitoCodifica == EncodingRefusal(height, width, options.DimBox),
                "an encoding is refused exactly when EncodingRefusal says so");
    if (encoded.EsitoCodifica != ResultSuccess)
        return 0;
    FuzzRequire(encoded.Hn == PaddedToTiles(height, options.DimBox) + 2 &&
                    encoded.Wn == PaddedToTiles(width, options.DimBox),
                "the encoded picture is the padded picture and two header rows");
    const MemoryPicture scrambled(encoded.MatImgOut, encoded.Wn, encoded.Hn);

    TScramblingOptions tested;
    tested.DimBox = 0;
    FuzzRequire(ImgScramblingIsEncoded(scrambled, tested.DimBox, tested.FlagRotazione, tested.FlagColore, tested.NoSave,
                                       tested.TimeLimitOn, tested.TimeLimitSeconds),
                "the header test recognises an encoded picture");
    FuzzRequire(tested == options, "the header carries the options of the encoding");

    const TScramblingResult decoded = RunScrambling(scrambled, password, OpDecode, TScramblingOptions{});
    FuzzRequire(decoded.EsitoCodifica == ResultSuccess, "an encoded picture decodes");
    FuzzRequire(decoded.Hn == height && decoded.Wn == width, "decoding gives the size before encoding");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            FuzzRequire(decoded.MatImgOut[y][x] == picture.Pixel(x, y), "decoding restores every pixel");

    return 0;
}
