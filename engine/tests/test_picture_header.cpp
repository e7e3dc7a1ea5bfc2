#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ImageScrambling.h"
#include "TestPictures.h"

namespace {

using namespace testing_pictures;

// What a header test hands back; starts from values that no header below carries.
struct Outputs {
    std::int32_t tileSize = 777;
    bool rotation = false;
    bool colour = true;
    bool noSave = true;
    bool timeLimit = true;
    std::uint8_t seconds = 99;

    std::int32_t Read(const Picture& picture) {
        TVetHeader header;
        return ReadVetHeader(picture, HeaderLen, header, tileSize, rotation, noSave, timeLimit, colour, seconds);
    }
};

TEST(PictureHeader, StoredFormOfAKnownPicture) {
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

TEST(PictureHeader, ReaderAcceptsBothLayoutsAndReportsOtherVersions) {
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
        Outputs out;
        EXPECT_EQ(out.Read(WithHeader(Stored(c.fields), 245, 9)), c.result) << c.name;  // a 7-pixel tile fits
        EXPECT_EQ(out.tileSize, 7) << c.name;
        EXPECT_TRUE(out.rotation) << c.name;
        EXPECT_TRUE(out.colour) << c.name;
        EXPECT_FALSE(out.noSave) << c.name;
        EXPECT_FALSE(out.timeLimit) << c.name;
        EXPECT_EQ(out.seconds, c.seconds) << c.name;
    }
}

TEST(PictureHeader, FlagBitsReachTheirOwnOutputs) {
    Outputs out;
    HeaderFields fields;
    fields.flags = 0x40 | 0x10 | HeaderLayoutCurrent;
    ASSERT_EQ(out.Read(WithHeader(Stored(fields))), 0);
    EXPECT_FALSE(out.rotation);
    EXPECT_TRUE(out.noSave);
    EXPECT_FALSE(out.colour);
    EXPECT_TRUE(out.timeLimit);
}

TEST(PictureHeader, ViewingTimeLiesOutsideTheChecksum) {
    HeaderFields fields;
    fields.seconds = 5;
    HeaderBytes bytes = Stored(fields);
    bytes[10] = 200;
    Outputs out;
    EXPECT_EQ(out.Read(WithHeader(bytes)), 0);
    EXPECT_EQ(out.seconds, 200);
}

// Headers that are not valid leave every output as it was: a failed
// checksum, an unknown layout, a picture too small for a header, and a
// header whose tile grid this picture cannot hold (refused before a run
// could size anything after it).
TEST(PictureHeader, InvalidHeadersChangeNothing) {
    HeaderFields layout0;
    layout0.flags = 0x80;
    HeaderFields layout3;
    layout3.flags = 0x83;
    HeaderBytes badChecksum = Stored(HeaderFields{});
    badChecksum[14] ^= 1;
    std::vector<ForgedHeader> cases = {
        {"layout 0", WithHeader(Stored(layout0))},
        {"layout 3", WithHeader(Stored(layout3))},
        {"checksum", WithHeader(badChecksum)},
        {"239 wide", MemoryPicture(239, 4, HeaderWhite)},
        {"1 high", MemoryPicture(500, 1, HeaderWhite)},
        {"empty", MemoryPicture()},
    };
    for (ForgedHeader& forged : ForgedHeaders()) {
        cases.push_back(std::move(forged));
    }
    for (const auto& c : cases) {
        TVetHeader before = VetHeader;
        Outputs out;
        EXPECT_EQ(out.Read(c.picture), ResultNotValid) << c.name;
        EXPECT_EQ(out.tileSize, 777) << c.name;
        EXPECT_FALSE(out.rotation) << c.name;
        EXPECT_TRUE(out.colour && out.noSave && out.timeLimit) << c.name;
        EXPECT_EQ(out.seconds, 99) << c.name;
        EXPECT_EQ(VetHeader.Checksum, before.Checksum) << c.name;

        std::int32_t tileSize = 777;
        EXPECT_FALSE(ImgScramblingIsEncoded(c.picture, tileSize, out.rotation, out.colour, out.noSave, out.timeLimit,
                                            out.seconds))
            << c.name;
        EXPECT_EQ(tileSize, 777) << c.name;
    }
}

// A genuine picture is exactly its grid: the recorded size padded to whole
// tiles, plus the two header rows. That grid, and a picture larger than
// it, are accepted.
TEST(PictureHeader, AGridThatFitsIsAccepted) {
    HeaderFields fields;
    fields.width = 239;  // pads to 245 with tile 7
    fields.height = 7;
    fields.tileSize = 7;
    for (const auto& [width, height] : {std::pair{245, 9}, std::pair{250, 12}}) {
        Outputs out;
        EXPECT_EQ(out.Read(WithHeader(Stored(fields), width, height)), 0) << width << " x " << height;
        EXPECT_EQ(out.tileSize, 7);
    }
}

// The version is looked at before the grid: a header of another version
// reports its version and hands its values over, whatever sizes it records.
TEST(PictureHeader, AnotherVersionIsReportedWhateverItsGrid) {
    HeaderFields fields;
    fields.release = 4;
    fields.width = 20000;
    fields.height = 0;
    fields.tileSize = 0;
    fields.seconds = 8;
    const MemoryPicture picture = WithHeader(Stored(fields));
    Outputs out;
    EXPECT_EQ(out.Read(picture), 0x01000402);
    EXPECT_EQ(out.tileSize, 0);
    EXPECT_EQ(out.seconds, 8);

    out = Outputs{};
    EXPECT_FALSE(ImgScramblingIsEncoded(picture, out.tileSize, out.rotation, out.colour, out.noSave, out.timeLimit,
                                        out.seconds));
    EXPECT_EQ(out.tileSize, 0);
    EXPECT_EQ(VetHeader.Width, 20000);
}

TEST(PictureHeader, UnreadablePixelsReadAsNoHeader) {
    MemoryPicture picture = WithHeader(Stored(HeaderFields{}));
    picture.SetMappable(false);
    Outputs out;
    EXPECT_EQ(out.Read(picture), ResultNotValid);
}

// The bit of a block is the mean of the three channel means (each rounded
// down) compared with 200; alpha does not count.
TEST(PictureHeader, BlockThreshold) {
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
    };
    HeaderFields fields;
    fields.flags = 0x80 | HeaderLayoutCurrent;  // block 0 is the rotation bit, a 1
    for (const auto& c : cases) {
        MemoryPicture picture = WithHeader(Stored(fields));
        picture.SetPixel(0, 2, c.pixels[0]);
        picture.SetPixel(1, 2, c.pixels[1]);
        picture.SetPixel(0, 3, c.pixels[2]);
        picture.SetPixel(1, 3, c.pixels[3]);
        Outputs out;
        EXPECT_EQ(out.Read(picture), c.white ? 0 : ResultNotValid) << c.name;
    }
}

TEST(PictureHeader, HeaderTestReturnsTrueOnlyForTheCurrentVersion) {
    HeaderFields fields;
    fields.flags = 0x80 | 0x40 | HeaderLayoutCurrent;
    fields.tileSize = 3;  // two header rows below one tile row: 5 rows
    fields.seconds = 12;
    std::int32_t tileSize = 1;
    bool rotation = false, colour = true, noSave = false, timeLimit = true;
    std::uint8_t seconds = 0;
    EXPECT_TRUE(ImgScramblingIsEncoded(WithHeader(Stored(fields), 240, 5), tileSize, rotation, colour, noSave, timeLimit,
                                       seconds));
    EXPECT_EQ(tileSize, 3);
    EXPECT_TRUE(rotation && noSave);
    EXPECT_FALSE(colour || timeLimit);
    EXPECT_EQ(seconds, 12);

    fields.release = 4;
    fields.tileSize = 5;
    EXPECT_FALSE(ImgScramblingIsEncoded(WithHeader(Stored(fields)), tileSize, rotation, colour, noSave, timeLimit,
                                        seconds));
    EXPECT_EQ(tileSize, 5) << "another version's values are taken over all the same";
    EXPECT_EQ(VetHeaderImg, TVetImgIn(HeaderPixels, 0));
}

// Header pixel k fills columns 2k and 2k + 1 of both rows, repeating every
// 240 columns; an odd last column stays 0.
TEST(PictureHeader, HeaderRowsAcrossTheWidth) {
    TVetImgIn pixels(HeaderPixels);
    for (int k = 0; k < HeaderPixels; ++k) {
        pixels[static_cast<std::size_t>(k)] = 0xFF000000u + static_cast<std::uint32_t>(k);
    }
    for (int width : {240, 245, 481, 600}) {
        TMatImageIn matrix(3, width);
        WriteHeaderRows(matrix, 1, width, pixels);
        for (int row : {1, 2}) {
            for (int c = 0; c < width; ++c) {
                const std::uint32_t expected = (c == width - 1 && width % 2 == 1)
                                                   ? 0u
                                                   : 0xFF000000u + static_cast<std::uint32_t>((c / 2) % HeaderPixels);
                ASSERT_EQ(matrix[row][c], expected) << "width " << width << " column " << c;
            }
        }
        EXPECT_EQ(matrix[0][0], 0u) << "the row above is not touched";
    }
}

}  // namespace
