#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "EndsNormally.h"
#include "ImageScrambling.h"
#include "TestPictures.h"

namespace {

using namespace testing_pictures;

// Values that no header below carries, so that a read shows in each one it sets.
constexpr TScramblingOptions Unread{777, false, true, true, true, 99};

std::int32_t Read(const Picture& picture, TScramblingOptions& options)
{
    TVetHeader header;
    return ReadHeader(picture, header, options);
}

TEST(PictureHeader, StoredFormOfAKnownPicture)
{
    TVetImgIn pixels(HeaderPixels, 0);
    TVetHeader header;
    WriteVetHeader(pixels, header, 1000, 750, 188, 1, 0, 5, true, false, false, false, 5, HeaderLen);
    const HeaderBytes expected = {0x82, 0x03, 0xE8, 0x02, 0xEE, 0x00, 0xBC, 0x01,
                                  0x00, 0x05, 0x05, 0x0A, 0xE0, 0x48, 0xE5};
    EXPECT_EQ(BytesOf(pixels), expected);
    EXPECT_EQ(header.Checksum, 0x0AE048E5u);
    for (std::uint32_t pixel : pixels) {
        EXPECT_TRUE(pixel == HeaderWhite || pixel == HeaderBlack);
    }
}

// The writer knows only the 15-byte header, and gives a pixel list that is
// too short the 120 entries it needs rather than write past its end.
TEST(PictureHeader, WriterKnowsOnlyTheFifteenByteHeaderAndSizesItsPixels)
{
    const auto write = [](TVetImgIn& pixels, std::int32_t length) {
        TVetHeader header;
        WriteVetHeader(pixels, header, 1000, 750, 188, 1, 0, 5, true, false, false, false, 5, length);
    };
    TVetImgIn pixels;
    EXPECT_THROW(write(pixels, 14), std::invalid_argument);
    // Writing past an empty list would crash: a child process tries first.
    ASSERT_ENDS_NORMALLY(TVetImgIn empty; write(empty, HeaderLen))
        << "the writer wrote past the end of an empty pixel list";
    write(pixels, HeaderLen);
    ASSERT_EQ(pixels.size(), std::size_t(HeaderPixels));
    EXPECT_EQ(BytesOf(pixels)[0], 0x82);
}

TEST(PictureHeader, ReaderAcceptsBothLayoutsAndReportsOtherVersions)
{
    const struct {
        const char* name;
        HeaderFields fields;
        std::int32_t result;
        std::uint8_t seconds;
    } cases[] = {
        {"layout 2", {0x80 | 0x20 | HeaderLayoutCurrent, 240, 2, 7, 1, 0, 5, 42}, 0, 42},
        {"layout 1, nine bytes checked, no viewing time", {0x80 | 0x20 | HeaderLayoutOld, 240, 2, 7, 1, 0, 5, 0}, 0, 0},
        {"version 1.0.4", {0x80 | 0x20 | HeaderLayoutCurrent, 240, 2, 7, 1, 0, 4, 3}, 0x01000402, 3},
        {"version 2.3.9", {0x80 | 0x20 | HeaderLayoutCurrent, 240, 2, 7, 2, 3, 9, 3}, 0x02030902, 3},
    };
    for (const auto& c : cases) {
        TScramblingOptions out = Unread;
        EXPECT_EQ(Read(WithHeader(Stored(c.fields), 245, 9), out), c.result) << c.name;  // a 7-pixel tile fits
        EXPECT_EQ(out.DimBox, 7) << c.name;
        EXPECT_TRUE(out.FlagRotazione) << c.name;
        EXPECT_TRUE(out.FlagColore) << c.name;
        EXPECT_FALSE(out.NoSave) << c.name;
        EXPECT_FALSE(out.TimeLimitOn) << c.name;
        EXPECT_EQ(out.TimeLimitSeconds, c.seconds) << c.name;
    }
}

TEST(PictureHeader, FlagBitsReachTheirOwnOutputs)
{
    TScramblingOptions out = Unread;
    HeaderFields fields;
    fields.flags = 0x40 | 0x10 | HeaderLayoutCurrent;
    ASSERT_EQ(Read(WithHeader(Stored(fields)), out), 0);
    EXPECT_FALSE(out.FlagRotazione);
    EXPECT_TRUE(out.NoSave);
    EXPECT_FALSE(out.FlagColore);
    EXPECT_TRUE(out.TimeLimitOn);
}

TEST(PictureHeader, ViewingTimeLiesOutsideTheChecksum)
{
    HeaderFields fields;
    fields.seconds = 5;
    HeaderBytes bytes = Stored(fields);
    bytes[10] = 200;
    TScramblingOptions out = Unread;
    EXPECT_EQ(Read(WithHeader(bytes), out), 0);
    EXPECT_EQ(out.TimeLimitSeconds, 200);
}

// Headers that are not valid leave every output as it was: a failed
// checksum, an unknown layout, a picture too small for a header, and a
// header whose tile grid this picture cannot hold (refused before a run
// could size anything after it).
TEST(PictureHeader, InvalidHeadersChangeNothing)
{
    HeaderFields layout0;
    layout0.flags = 0x80;
    HeaderFields layout3;
    layout3.flags = 0x83;
    HeaderBytes badChecksum = Stored(HeaderFields{});
    badChecksum[14] ^= 1;
    std::vector<ForgedHeader> cases = {
        {"layout 0", WithHeader(Stored(layout0))},      {"layout 3", WithHeader(Stored(layout3))},
        {"checksum", WithHeader(badChecksum)},          {"239 wide", MemoryPicture(239, 4, HeaderWhite)},
        {"1 high", MemoryPicture(500, 1, HeaderWhite)}, {"empty", MemoryPicture()},
    };
    for (ForgedHeader& forged : ForgedHeaders()) {
        cases.push_back(std::move(forged));
    }
    for (const auto& c : cases) {
        // A lost guard here would crash (a division by a tile size of 0):
        // a child process tries first, so that it shows as a failed check.
        ASSERT_ENDS_NORMALLY(TScramblingOptions probe; Read(c.picture, probe))
            << c.name << ": reading the header must end normally";
        TVetHeader before = VetHeader;
        TScramblingOptions out = Unread;
        EXPECT_EQ(Read(c.picture, out), ResultNotValid) << c.name;
        EXPECT_EQ(out, Unread) << c.name;
        EXPECT_EQ(VetHeader.Checksum, before.Checksum) << c.name;

        EXPECT_FALSE(HeaderTest(c.picture, out)) << c.name;
        EXPECT_EQ(out, Unread) << c.name;
    }
}

// A picture too narrow or too low to hold a header is not read at all. Each
// one here is a window onto a block whose two bottom rows hold a complete
// header (of another version, which the reader takes whatever grid it
// records), so that a read past the picture's edge would find it.
TEST(PictureHeader, NothingBeyondASmallPicturesEdgeIsRead)
{
    HeaderFields fields;
    fields.release = 4;
    const MemoryPicture block = WithHeader(Stored(fields), HeaderColumns, 4);
    TScramblingOptions whole = Unread;
    ASSERT_EQ(Read(block, whole), 0x01000402) << "the block holds a header";
    const struct {
        const char* name;
        int top, width, height;
    } cases[] = {
        {"239 wide", 0, 239, 4}, {"238 wide", 0, 238, 4}, {"180 wide", 0, 180, 4}, {"121 wide", 0, 121, 4},
        {"120 wide", 0, 120, 4}, {"1 wide", 0, 1, 4},     {"1 high", 3, 240, 1},   {"0 high", 3, 240, 0},
    };
    for (const auto& c : cases) {
        const WindowPicture picture(block, 0, c.top, c.width, c.height);
        TScramblingOptions out = Unread;
        EXPECT_EQ(Read(picture, out), ResultNotValid) << c.name;
        EXPECT_EQ(out, Unread) << c.name;
        EXPECT_FALSE(HeaderTest(picture, out)) << c.name;
        EXPECT_EQ(out, Unread) << c.name;
        EXPECT_EQ(RunScrambling(picture, u"x", OpDecode, Unread).EsitoCodifica, ResultNotValid) << c.name;
    }
}

// A genuine picture is exactly its grid: the recorded size padded to whole
// tiles, plus the two header rows. That grid, and a picture larger than
// it, are accepted.
TEST(PictureHeader, AGridThatFitsIsAccepted)
{
    HeaderFields fields;
    fields.width = 239;  // pads to 245 with tile 7
    fields.height = 7;
    fields.tileSize = 7;
    for (const auto& [width, height] : {std::pair{245, 9}, std::pair{250, 12}}) {
        TScramblingOptions out = Unread;
        EXPECT_EQ(Read(WithHeader(Stored(fields), width, height), out), 0) << width << " x " << height;
        EXPECT_EQ(out.DimBox, 7);
    }
}

// The version is looked at before the grid: a header of another version
// reports its version and hands its values over, whatever sizes it records.
TEST(PictureHeader, AnotherVersionIsReportedWhateverItsGrid)
{
    HeaderFields fields;
    fields.release = 4;
    fields.width = 20000;
    fields.height = 0;
    fields.tileSize = 0;
    fields.seconds = 8;
    const MemoryPicture picture = WithHeader(Stored(fields));
    TScramblingOptions out = Unread;
    EXPECT_EQ(Read(picture, out), 0x01000402);
    EXPECT_EQ(out.DimBox, 0);
    EXPECT_EQ(out.TimeLimitSeconds, 8);

    out = Unread;
    EXPECT_FALSE(HeaderTest(picture, out));
    EXPECT_EQ(out.DimBox, 0);
    EXPECT_EQ(VetHeader.Width, 20000);
}

// The design's form of the reader hands the values back one by one, each
// to its own place (the flags are passed in another order than they are
// stored), and knows only the 15-byte header.
TEST(PictureHeader, ReadVetHeaderHandsTheValuesBackOneByOne)
{
    HeaderFields rotationNoSave;
    rotationNoSave.flags = HeaderBitRotation | HeaderBitNoSave | HeaderLayoutCurrent;
    rotationNoSave.seconds = 6;
    HeaderFields rotationColour;
    rotationColour.flags = HeaderBitRotation | HeaderBitColour | HeaderLayoutCurrent;
    rotationColour.release = 4;
    const struct {
        const char* name;
        MemoryPicture picture;
        std::int32_t length;
        std::int32_t result;
        TScramblingOptions after;
    } cases[] = {
        {"rotation and no-save", WithHeader(Stored(rotationNoSave)), HeaderLen, 0, {1, true, false, true, false, 6}},
        {"rotation and colour, version 1.0.4",
         WithHeader(Stored(rotationColour)),
         HeaderLen,
         0x01000402,
         {1, true, true, false, false, 0}},
        {"no header", MemoryPicture(240, 4), HeaderLen, ResultNotValid, Unread},
        {"header length 14", WithHeader(Stored(rotationNoSave)), 14, ResultNotValid, Unread},
    };
    for (const auto& c : cases) {
        TScramblingOptions out = Unread;
        TVetHeader header;
        EXPECT_EQ(ReadVetHeader(c.picture, c.length, header, out.DimBox, out.FlagRotazione, out.NoSave, out.TimeLimitOn,
                                out.FlagColore, out.TimeLimitSeconds),
                  c.result)
            << c.name;
        EXPECT_EQ(out, c.after) << c.name;
        EXPECT_EQ(header.Width, c.after == Unread ? 0 : 240) << c.name;
    }
}

TEST(PictureHeader, UnreadablePixelsReadAsNoHeader)
{
    MemoryPicture picture = WithHeader(Stored(HeaderFields{}));
    picture.SetMappable(false);
    TScramblingOptions out = Unread;
    EXPECT_EQ(Read(picture, out), ResultNotValid);
}

// The bit of a block is the mean of the three channel means (each rounded
// down) compared with 200; alpha does not count.
TEST(PictureHeader, BlockThreshold)
{
    const struct {
        const char* name;
        std::uint32_t pixels[4];
        bool white;
    } cases[] = {
        {"three white, one black", {HeaderWhite, HeaderWhite, HeaderWhite, HeaderBlack}, false},
        {"all channels 201", {0xFFC9C9C9u, 0xFFC9C9C9u, 0xFFC9C9C9u, 0xFFC9C9C9u}, true},
        {"all channels 200", {0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u}, false},
        {"transparent 201", {0x00C9C9C9u, 0x00C9C9C9u, 0x00C9C9C9u, 0x00C9C9C9u}, true},
        {"channel means 255, 255, 93", {0xFFFFFF5Du, 0xFFFFFF5Du, 0xFFFFFF5Du, 0xFFFFFF5Du}, true},
        {"channel mean rounded down to 200", {0xFFC9C9C9u, 0xFFC9C9C9u, 0xFFC9C9C9u, 0xFFC6C6C6u}, false},
        // Channel sums of 803: means of 200.75, which rounding would make 201.
        {"channel means 200.75 rounded down, not to the nearest",
         {0xFFC9C9C9u, 0xFFC9C9C9u, 0xFFC9C9C9u, 0xFFC8C8C8u},
         false},
    };
    HeaderFields fields;
    fields.flags = 0x80 | HeaderLayoutCurrent;  // block 0 is the rotation bit, a 1
    for (const auto& c : cases) {
        MemoryPicture picture = WithHeader(Stored(fields));
        picture.SetPixel(0, 2, c.pixels[0]);
        picture.SetPixel(1, 2, c.pixels[1]);
        picture.SetPixel(0, 3, c.pixels[2]);
        picture.SetPixel(1, 3, c.pixels[3]);
        TScramblingOptions out = Unread;
        EXPECT_EQ(Read(picture, out), c.white ? 0 : ResultNotValid) << c.name;
    }
}

TEST(PictureHeader, HeaderTestReturnsTrueOnlyForTheCurrentVersion)
{
    HeaderFields fields;
    fields.flags = 0x80 | 0x40 | HeaderLayoutCurrent;
    fields.tileSize = 3;  // two header rows below one tile row: 5 rows
    fields.seconds = 12;
    std::int32_t tileSize = 1;
    bool rotation = false, colour = true, noSave = false, timeLimit = true;
    std::uint8_t seconds = 0;
    EXPECT_TRUE(ImgScramblingIsEncoded(WithHeader(Stored(fields), 240, 5), tileSize, rotation, colour, noSave,
                                       timeLimit, seconds));
    EXPECT_EQ(tileSize, 3);
    EXPECT_TRUE(rotation && noSave);
    EXPECT_FALSE(colour || timeLimit);
    EXPECT_EQ(seconds, 12);

    fields.release = 4;
    fields.tileSize = 5;
    // An encoding leaves its header's pixels behind; every header test starts anew.
    ASSERT_EQ(RunScrambling(Patterned(240, 4), u"x", OpEncode, TScramblingOptions{4}).EsitoCodifica, 0);
    ASSERT_NE(VetHeaderImg, TVetImgIn(HeaderPixels, 0));
    EXPECT_FALSE(
        ImgScramblingIsEncoded(WithHeader(Stored(fields)), tileSize, rotation, colour, noSave, timeLimit, seconds));
    EXPECT_EQ(tileSize, 5) << "another version's values are taken over all the same";
    EXPECT_EQ(VetHeaderImg, TVetImgIn(HeaderPixels, 0)) << "the header test starts with the header pixels at 0";
}

// Header pixel k fills columns 2k and 2k + 1 of both rows, repeating every
// 240 columns; an odd last column stays 0.
TEST(PictureHeader, HeaderRowsAcrossTheWidth)
{
    TVetImgIn pixels(HeaderPixels);
    for (int k = 0; k < HeaderPixels; ++k) {
        pixels[static_cast<std::size_t>(k)] = 0xFF000000u + static_cast<std::uint32_t>(k);
    }
    for (int width : {240, 245, 481, 600}) {
        // A row above and a row below, so that a write past either shows.
        TMatImageIn matrix(4, width);
        WriteHeaderRows(matrix, 1, width, pixels);
        for (int row : {1, 2}) {
            for (int c = 0; c < width; ++c) {
                const std::uint32_t expected = (c == width - 1 && width % 2 == 1)
                                                   ? 0u
                                                   : 0xFF000000u + static_cast<std::uint32_t>((c / 2) % HeaderPixels);
                ASSERT_EQ(matrix[row][c], expected) << "width " << width << " column " << c;
            }
        }
        EXPECT_TRUE(std::all_of(matrix[0], matrix[0] + width, [](std::uint32_t p) { return p == 0; }))
            << "width " << width << ": the row above is not touched";
        EXPECT_TRUE(std::all_of(matrix[3], matrix[3] + width, [](std::uint32_t p) { return p == 0; }))
            << "width " << width << ": the row below is not touched";
    }
}

}  // namespace
