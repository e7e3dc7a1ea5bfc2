#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "EndsNormally.h"
#include "ImageScrambling.h"
#include "KeyStream.h"
#include "TestPictures.h"

namespace {

using namespace testing_pictures;

// The progress reports of a run.
struct Reports {
    int calls = 0;
    float max = -99;
    std::string message;
};

TScramblingResult RunEngine(const Picture& picture, const std::u16string& password, char16_t op,
                            const TScramblingOptions& options, Reports* reports = nullptr)
{
    Reports unread;
    Reports& into = reports != nullptr ? *reports : unread;
    return RunScrambling(picture, password, op, options,
                         [&into](const std::string& message, float value, float min, float max) {
                             ++into.calls;
                             into.message = message;
                             into.max = max;
                             EXPECT_EQ(value, 0.0f);
                             EXPECT_EQ(min, 0.0f);
                         });
}

const ProgressCallback NoProgressExpected = [](const std::string&, float, float, float) {
    ADD_FAILURE() << "progress reported";
};

MemoryPicture ToPicture(const TScramblingResult& run)
{
    return MemoryPicture(run.MatImgOut, run.Wn, run.Hn);
}

bool SamePixels(const MemoryPicture& a, const MemoryPicture& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
        }
    }
    return true;
}

struct RoundTrip {
    const char* name;
    int width, height, tile;
    bool rotation, colour;
    std::u16string encodePassword, decodePassword;
};

TEST(ScramblingRun, EncodeThenDecodeRestoresEveryPixel)
{
    const RoundTrip cases[] = {
        {"tile 1", 240, 5, 1, true, true, u"one", u"one"},
        {"odd tile, padded both ways", 250, 13, 7, true, false, u"odd", u"odd"},
        {"odd tile with colour", 253, 31, 9, true, true, u"colour", u"colour"},
        {"no padding", 256, 32, 16, true, true, u"exact", u"exact"},
        {"tile larger than the picture", 200, 50, 300, true, true, u"large", u"large"},
        {"turns off, colour on", 241, 10, 4, false, true, u"flat", u"flat"},
        {"turns and colour off", 300, 9, 5, false, false, u"plain", u"plain"},
        {"empty password", 240, 8, 3, true, true, u"", u""},
        {"outside the Basic Multilingual Plane", 240, 8, 3, true, true, u"\U0001F600\U00010348",
         u"\U0001F600\U00010348"},
        {"passwords agreeing in their low bytes", 244, 12, 4, true, true, u"Abc", u"\u0141\u0162\u0263"},
        {"many tiles over threads", 1024, 600, 8, true, true, u"threads", u"threads"},
        // Two threads whose ranges meet in the middle of a row.
        {"tile 1 over threads", 1000, 525, 1, true, true, u"pixels", u"pixels"},
    };
    for (const RoundTrip& c : cases) {
        const MemoryPicture original = Patterned(c.width, c.height, 7);
        TScramblingOptions encodeOptions{c.tile, c.rotation, c.colour, true, true, 9};
        const TScramblingResult encoded = RunEngine(original, c.encodePassword, OpEncode, encodeOptions);
        ASSERT_EQ(encoded.EsitoCodifica, 0) << c.name;
        const MemoryPicture encodedPicture = ToPicture(encoded);
        TScramblingOptions tested;
        EXPECT_TRUE(HeaderTest(encodedPicture, tested)) << c.name << ": a genuine picture holds its whole grid";
        if (c.width * c.height > c.tile * c.tile || c.colour) {
            EXPECT_FALSE(SamePixels(Patterned(c.width, c.height, 7), encodedPicture)) << c.name;
        }

        const TScramblingOptions decodeOptions{1, !c.rotation, !c.colour, false, false, 0};
        const TScramblingResult decoded = RunEngine(encodedPicture, c.decodePassword, OpDecode, decodeOptions);
        ASSERT_EQ(decoded.EsitoCodifica, 0) << c.name;
        EXPECT_EQ(decoded.Options.DimBox, c.tile) << c.name;
        EXPECT_EQ(decoded.Options.FlagRotazione, c.rotation) << c.name;
        EXPECT_EQ(decoded.Options.FlagColore, c.colour) << c.name;
        EXPECT_TRUE(decoded.Options.NoSave && decoded.Options.TimeLimitOn) << c.name;
        EXPECT_EQ(decoded.Options.TimeLimitSeconds, 9) << c.name;
        EXPECT_EQ(encoded.Options.DimBox, c.tile) << c.name << ": encoding keeps the options it was given";
        EXPECT_TRUE(encoded.Options.NoSave && encoded.Options.TimeLimitOn) << c.name;
        EXPECT_TRUE(SamePixels(original, ToPicture(decoded))) << c.name;
    }
}

TEST(ScramblingRun, WrongPasswordDecodesAtTheRecordedSizeStillScrambled)
{
    const MemoryPicture original = Patterned(300, 40);
    TScramblingOptions options{10, true, true};
    const TScramblingResult encoded = RunEngine(original, u"right", OpEncode, options);
    ASSERT_EQ(encoded.EsitoCodifica, 0);
    const TScramblingResult decoded = RunEngine(ToPicture(encoded), u"wrong", OpDecode, options);
    ASSERT_EQ(decoded.EsitoCodifica, 0);
    EXPECT_EQ(decoded.Wn, 300);
    EXPECT_EQ(decoded.Hn, 40);
    EXPECT_FALSE(SamePixels(original, ToPicture(decoded)));
}

// The encoded picture is the padded picture plus two header rows; decoding
// restores the padding too, which shows that it repeated the picture, and
// leaves the two rows below it at 0.
TEST(ScramblingRun, PaddingRepeatsThePictureAndHeaderRowsFollowIt)
{
    const int width = 250, height = 13, tile = 7;  // padded to 252 x 14
    const MemoryPicture original = Patterned(width, height);
    TScramblingOptions options{tile, true, false};
    const TScramblingResult encoded = RunEngine(original, u"pad", OpEncode, options);
    ASSERT_EQ(encoded.EsitoCodifica, 0);
    EXPECT_EQ(encoded.Wn, 252);
    EXPECT_EQ(encoded.Hn, 16);
    ASSERT_EQ(encoded.MatImgOut.Rows(), 16);
    ASSERT_EQ(encoded.MatImgOut.Cols(), 252);
    for (int c = 0; c < HeaderPixels; ++c) {
        ASSERT_EQ(encoded.MatImgOut[14][2 * c], VetHeaderImg[static_cast<std::size_t>(c)]);
        ASSERT_EQ(encoded.MatImgOut[15][2 * c + 1], VetHeaderImg[static_cast<std::size_t>(c)]);
    }
    EXPECT_EQ(VetHeader.Width, width);
    EXPECT_EQ(VetHeader.Height, height);

    const TScramblingResult decoded = RunEngine(ToPicture(encoded), u"pad", OpDecode, options);
    ASSERT_EQ(decoded.EsitoCodifica, 0);
    EXPECT_EQ(VetHeaderImg, TVetImgIn(HeaderPixels, 0)) << "a run starts with the header pixels at 0";
    ASSERT_EQ(decoded.MatImgOut.Rows(), 16);
    ASSERT_EQ(decoded.MatImgOut.Cols(), 252);
    for (int r = 0; r < 14; ++r) {
        for (int c = 0; c < 252; ++c) {
            ASSERT_EQ(decoded.MatImgOut[r][c], original.Pixel(c % width, r % height)) << r << "," << c;
        }
    }
    for (int c = 0; c < 252; ++c) {
        EXPECT_EQ(decoded.MatImgOut[14][c], 0u);
        EXPECT_EQ(decoded.MatImgOut[15][c], 0u);
    }
}

TEST(ScramblingRun, EncodedHeaderOfAKnownPicture)
{
    const TScramblingOptions options{188, true, false, false, false, 5};
    Reports reports;
    const TScramblingResult encoded =
        RunEngine(MemoryPicture(1000, 750, 0xFF336699u), u"k", OpEncode, options, &reports);
    ASSERT_EQ(encoded.EsitoCodifica, 0);
    ASSERT_EQ(encoded.Wn, 1128);
    ASSERT_EQ(encoded.Hn, 754);
    const HeaderBytes expected = {0x82, 0x03, 0xE8, 0x02, 0xEE, 0x00, 0xBC, 0x01,
                                  0x00, 0x05, 0x05, 0x0A, 0xE0, 0x48, 0xE5};
    TVetImgIn rowPixels;
    for (int k = 0; k < HeaderPixels; ++k)
        rowPixels.push_back(encoded.MatImgOut[752][2 * k]);
    EXPECT_EQ(BytesOf(rowPixels), expected);
    EXPECT_EQ(reports.calls, 1);
    EXPECT_EQ(reports.message, "Phase 3 of 4 ");
    EXPECT_EQ(reports.max, 3.0f);  // four tile rows
}

// Every tile lands where the plan sends it, turned as its code says, with
// the colour key of each pixel's place in its source tile added.
TEST(ScramblingRun, TilesMoveAndTurnAsThePlanSays)
{
    const int T = 80, tileRows = 2, tileCols = 3;
    const MemoryPicture original = Patterned(T * tileCols, T * tileRows);
    for (bool colour : {false, true}) {
        std::vector<std::int32_t> moves(6);
        std::vector<std::uint8_t> turns(6);
        TMatImageIn key(T, T);
        GenVettScrambling(moves, turns, key, T, tileRows, tileCols, u"abc", true, colour);
        ASSERT_EQ(turns, (std::vector<std::uint8_t>{0, 2, 0, 1, 1, 1}));
        TScramblingOptions options{T, true, colour};
        const TScramblingResult encoded = RunEngine(original, u"abc", OpEncode, options);
        ASSERT_EQ(encoded.EsitoCodifica, 0);
        for (int k = 0; k < 6; ++k) {
            const int d = moves[static_cast<std::size_t>(k)];
            for (int i = 0; i < T; ++i) {
                for (int j = 0; j < T; ++j) {
                    int si = i, sj = j;
                    switch (turns[static_cast<std::size_t>(k)]) {
                    case 1:
                        si = T - 1 - j;
                        sj = i;
                        break;
                    case 2:
                        si = T - 1 - i;
                        sj = T - 1 - j;
                        break;
                    case 3:
                        si = j;
                        sj = T - 1 - i;
                        break;
                    }
                    std::uint32_t expected = original.Pixel((k % tileCols) * T + sj, (k / tileCols) * T + si);
                    if (colour)
                        expected = ColoroScrambling(expected, key[si][sj]);
                    ASSERT_EQ(encoded.MatImgOut[(d / tileCols) * T + i][(d % tileCols) * T + j], expected)
                        << "tile " << k << " at " << i << "," << j << (colour ? " with colour" : "");
                }
            }
        }
    }
}

TEST(ScramblingRun, SingleTileIsOnlyTurnedAndReportsMaximumZero)
{
    const TScramblingOptions options{240, true, false};
    Reports reports;
    const TScramblingResult encoded = RunEngine(Patterned(240, 240), u"password", OpEncode, options, &reports);
    ASSERT_EQ(encoded.EsitoCodifica, 0);
    EXPECT_EQ(reports.max, 0.0f);
    // The plan of "password" for one tile turns it by code 3: destination (i, j) takes source (j, T - 1 - i).
    const MemoryPicture original = Patterned(240, 240);
    EXPECT_EQ(encoded.MatImgOut[0][0], original.Pixel(239, 0));
    EXPECT_EQ(encoded.MatImgOut[5][9], original.Pixel(240 - 1 - 5, 9));
}

// Refused encodings run nothing: no progress, no output, the options as given.
TEST(ScramblingRun, EncodingsThatCouldNeverBeDecodedAreRefused)
{
    const struct {
        const char* name;
        int width, height, tile;
        std::int32_t result;
    } cases[] = {
        {"239 wide", 239, 10, 1, ResultTooNarrow},
        {"padded to 120", 100, 10, 120, ResultTooNarrow},
        {"padded to 239", 239, 3, 239, ResultTooNarrow},
        {"no columns", 0, 10, 5, ResultTooNarrow},
        {"width above 65535", 65536, 1, 1, ResultTooLarge},
        {"height above 65535", 1, 65536, 1, ResultTooLarge},
        {"tile size above 65535", 300, 1, 65536, ResultTooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodingRefusal(c.height, c.width, c.tile), c.result) << c.name;
        const TScramblingOptions options{c.tile, false, true, true, true, 7};
        const TScramblingResult run =
            RunScrambling(MemoryPicture(c.width, c.height, HeaderWhite), u"x", OpEncode, options, NoProgressExpected);
        EXPECT_EQ(run.EsitoCodifica, c.result) << c.name;
        EXPECT_TRUE(run.MatImgOut.Empty()) << c.name;
        EXPECT_EQ(run.Hn, 0) << c.name;
        EXPECT_EQ(run.Wn, 0) << c.name;
        EXPECT_EQ(run.Options, options) << c.name;
    }
    EXPECT_EQ(EncodingRefusal(10, 100, 240), 0) << "padded to exactly 240";
    EXPECT_EQ(EncodingRefusal(65535, 65535, 65535), 0);
}

// A picture whose pixels cannot be read: the error reaches the caller with
// nothing reported, whether the mapping raises or is refused (a run over
// pixels it never saw would pass off a blank picture as the user's).
TEST(ScramblingRun, AnUnreadablePictureRaisesToTheCaller)
{
    class RaisingPicture : public MemoryPicture {
    public:
        using MemoryPicture::MemoryPicture;

    protected:
        bool Map(TBitmapData&) const override { throw std::runtime_error("pixels unreadable"); }
    };
    const RaisingPicture raising(300, 10);
    MemoryPicture refusing(300, 10);
    refusing.SetMappable(false);
    const struct {
        const char* name;
        const Picture& picture;
        const char* message;
    } cases[] = {
        {"mapping raises", raising, "pixels unreadable"},
        {"mapping refused", refusing, "the picture's pixels cannot be read"},
    };
    for (const auto& c : cases) {
        try {
            RunScrambling(c.picture, u"x", OpEncode, TScramblingOptions{4}, NoProgressExpected);
            ADD_FAILURE() << c.name << ": no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

// The design's signature: the options and the results one by one, by
// reference. The option values are read and, when decoding, rewritten from
// the header; the output, Hn and Wn are written only on success; a run
// that raises leaves the result code at 0 and the rest as it was.
TEST(ScramblingRun, TheDesignsSignatureHandsTheRunBackByReference)
{
    const TScramblingOptions encodedWith{7, true, true, true, true, 9};
    const MemoryPicture original = Patterned(250, 13);
    const MemoryPicture encoded = ToPicture(RunEngine(original, u"refs", OpEncode, encodedWith));
    HeaderFields fields;
    fields.release = 4;
    fields.tileSize = 3;
    fields.seconds = 8;
    const MemoryPicture otherVersion = WithHeader(Stored(fields));
    const MemoryPicture narrow = Patterned(100, 10);
    const TScramblingOptions given{33, false, false, false, false, 77};
    const struct {
        const char* name;
        const Picture& picture;
        char16_t op;
        std::int32_t result;
        int height, width;  // -1: as the caller passed them
        TScramblingOptions after;
    } cases[] = {
        {"encoding", original, OpEncode, 0, 35, 264, given},
        {"decoding", encoded, OpDecode, 0, 13, 250, encodedWith},
        {"version 1.0.4", otherVersion, OpDecode, 0x01000402, -1, -1, {3, false, false, false, false, 8}},
        {"no header", original, OpDecode, ResultNotValid, -1, -1, given},
        {"refused", narrow, OpEncode, ResultTooNarrow, -1, -1, given},
    };
    for (const auto& c : cases) {
        TScramblingOptions o = given;
        TMatImageIn matrix(1, 1);
        matrix[0][0] = 42;
        std::int32_t height = -1, width = -1, result = -1;
        ImgScramblingBG(c.picture, u"refs", c.op, o.DimBox, matrix, height, width, result, o.FlagRotazione,
                        o.FlagColore, o.NoSave, o.TimeLimitOn, o.TimeLimitSeconds, {});
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(o, c.after) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        if (c.height < 0) {
            EXPECT_EQ(matrix[0][0], 42u) << c.name << ": the output is the caller's";
        } else {
            EXPECT_TRUE(
                SamePixels(MemoryPicture(matrix, width, height), ToPicture(RunEngine(c.picture, u"refs", c.op, given))))
                << c.name;
        }
    }

    TScramblingOptions o = given;
    TMatImageIn matrix;
    std::int32_t height = -1, width = -1, result = -1;
    EXPECT_THROW(ImgScramblingBG(original, u"refs", u'X', o.DimBox, matrix, height, width, result, o.FlagRotazione,
                                 o.FlagColore, o.NoSave, o.TimeLimitOn, o.TimeLimitSeconds, {}),
                 std::invalid_argument);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(width, -1);
}

// A picture whose rows lie further apart than its width (a view of a wider
// block, as a cropped decoded picture is) gives the same run as the same
// pixels without gaps, for the tile pass by tiles and pixel by pixel.
TEST(ScramblingRun, RowsWithGapsGiveTheSameRun)
{
    const struct {
        int width, height, tile;
        bool colour;
    } cases[] = {{250, 13, 1, true}, {250, 13, 7, false}, {243, 40, 16, true}};
    for (const auto& c : cases) {
        const MemoryPicture original = Patterned(c.width, c.height, 5);
        TScramblingOptions options{c.tile, true, c.colour};
        const TScramblingResult plain = RunEngine(original, u"gaps", OpEncode, options);
        const TScramblingResult gapped = RunEngine(WithMargins(original, 3, 0), u"gaps", OpEncode, options);
        ASSERT_EQ(plain.EsitoCodifica, 0);
        ASSERT_EQ(gapped.EsitoCodifica, 0);
        EXPECT_TRUE(SamePixels(ToPicture(plain), ToPicture(gapped))) << "encoding at tile " << c.tile;

        const MemoryPicture encoded = ToPicture(plain);
        const TScramblingResult decoded = RunEngine(WithMargins(encoded, 5, 0), u"gaps", OpDecode, options);
        ASSERT_EQ(decoded.EsitoCodifica, 0);
        EXPECT_TRUE(SamePixels(original, ToPicture(decoded))) << "decoding at tile " << c.tile;
    }
}

// A picture of any size that holds no pixels, for runs that must stop
// before they read one.
class PixelLessPicture : public Picture {
public:
    PixelLessPicture(int width, int height) : width_(width), height_(height) {}
    int GetHeight() const override { return height_; }
    int GetWidth() const override { return width_; }
    void SetSize(int, int) override { throw std::logic_error("a pixel-less picture keeps its size"); }

protected:
    bool Map(TBitmapData&) const override
    {
        ADD_FAILURE() << "the run went on to read the pixels";
        return false;
    }
    bool Map(TWritableBitmapData&) override { throw std::logic_error("a pixel-less picture is only read"); }

private:
    int width_;
    int height_;
};

// The largest picture that can be encoded has more tiles of size 1 than the
// plan can number: refused before anything is read or sized.
TEST(ScramblingRun, AGridOfMoreTilesThanThePlanCanNumberIsRefused)
{
    EXPECT_EQ(EncodingRefusal(65535, 65535, 1), 0);
    const TScramblingOptions options{1};
    EXPECT_THROW(RunScrambling(PixelLessPicture(65535, 65535), u"x", OpEncode, options, NoProgressExpected),
                 std::length_error);
}

TEST(ScramblingRun, TileSizeBelowOneIsACallerError)
{
    for (int tile : {0, -3}) {
        // A lost check would divide by the tile size: a child process tries first.
        ASSERT_ENDS_NORMALLY(EncodingRefusal(10, 300, tile))
            << "tile size " << tile << ": the refusal must end normally";
        EXPECT_THROW(EncodingRefusal(10, 300, tile), std::invalid_argument);
        TScramblingOptions options{tile};
        EXPECT_THROW(RunEngine(Patterned(300, 10), u"x", OpEncode, options), std::invalid_argument);
    }
    TScramblingOptions options;
    EXPECT_THROW(RunEngine(Patterned(300, 10), u"x", u'c', options), std::invalid_argument);
}

// A decoding run of a picture without an acceptable header reports the
// header's code and changes nothing: a forged grid is refused before the
// run sizes anything for it.
TEST(ScramblingRun, DecodingWithoutAValidHeaderChangesNothing)
{
    HeaderFields otherVersion;  // sizes no picture could hold: the version is reported all the same
    otherVersion.release = 4;
    otherVersion.width = 20000;
    otherVersion.height = 20000;
    otherVersion.tileSize = 65535;
    struct Case {
        const char* name;
        MemoryPicture picture;
        std::int32_t result;
    };
    std::vector<Case> cases = {
        {"plain picture", Patterned(300, 20), ResultNotValid},
        {"version 1.0.4", WithHeader(Stored(otherVersion), 240, 10), 0x01000402},
    };
    for (ForgedHeader& forged : ForgedHeaders()) {
        cases.push_back({forged.name, std::move(forged.picture), ResultNotValid});
    }
    for (const auto& c : cases) {
        const TScramblingOptions options{33, false, true, true, true, 77};
        // A lost guard in the header test would crash (a division by a
        // tile size of 0): a child process tries first.
        ASSERT_ENDS_NORMALLY(TScramblingOptions probe; HeaderTest(c.picture, probe))
            << c.name << ": the header test must end normally";
        // Should the header test ever accept one of these, the run below
        // would size gigabytes: stop here with a message instead.
        TScramblingOptions tested;
        ASSERT_FALSE(HeaderTest(c.picture, tested)) << c.name;
        const TScramblingResult run = RunScrambling(c.picture, u"x", OpDecode, options, NoProgressExpected);
        EXPECT_EQ(run.EsitoCodifica, c.result) << c.name;
        EXPECT_TRUE(run.MatImgOut.Empty()) << c.name;
        EXPECT_EQ(run.Hn, 0) << c.name;
        EXPECT_EQ(run.Wn, 0) << c.name;
        if (c.result == ResultNotValid) {
            EXPECT_EQ(run.Options, options) << c.name;
        } else {
            EXPECT_EQ(run.Options.DimBox, 65535) << c.name;
        }
    }
}

TEST(ScramblingRun, DecodedSizeNeverExceedsTheMatrix)
{
    HeaderFields fits;  // the largest header that a 240 x 10 picture with tile 5 can carry
    fits.tileSize = 5;
    fits.width = 240;
    fits.height = 10;
    TScramblingOptions options;
    const TScramblingResult run = RunEngine(WithHeader(Stored(fits), 240, 12), u"x", OpDecode, options);
    ASSERT_EQ(run.EsitoCodifica, 0);
    EXPECT_EQ(run.Wn, 240);
    EXPECT_EQ(run.Hn, 10);
    EXPECT_LE(run.Hn, run.MatImgOut.Rows());
    EXPECT_LE(run.Wn, run.MatImgOut.Cols());
}

}  // namespace
