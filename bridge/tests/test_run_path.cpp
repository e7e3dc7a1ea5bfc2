// The part of a run that touches no window: the working picture shares the
// shown one unless a shrink must change it, and the engine's output becomes
// the result picture without a copy, exactly, also when decoding crops it.

#include <QtTest>

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "ScramblingRun.h"

namespace {

// Every pixel different from its neighbours, alpha included.
QImage Patterned(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = state;
        }
    }
    return image;
}

struct RunOutcome {
    std::int32_t result = -1;
    TScramblingOptions options;  // those the run ended with
    QImage picture;
};

// The run as the main window makes it, from the shown picture to the picture it shows next.
RunOutcome Run(const QImage& shown, char16_t operation, const TScramblingOptions& options)
{
    const QImagePicture work = WorkingPicture(shown, operation, TOutputSize::FullSize, options.DimBox);
    TScramblingResult run = RunScrambling(work, u"run path", operation, options);
    return {run.EsitoCodifica, run.Options, ResultPicture(run)};
}

// A run's output of `rows` x `cols`, every entry different, reporting a
// result picture of `height` x `width`.
TScramblingResult RunOutput(int rows, int cols, int height, int width)
{
    TScramblingResult run;
    run.MatImgOut.SetSize(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            run.MatImgOut[r][c] = 0x80000000u | std::uint32_t(r * 16 + c);
    run.Hn = height;
    run.Wn = width;
    return run;
}

}  // namespace

Q_DECLARE_METATYPE(TOutputSize)

class RunPathTest : public QObject {
    Q_OBJECT
private slots:
    void workingPictureIsTheShownOneUnlessShrunk_data();
    void workingPictureIsTheShownOneUnlessShrunk();
    void workingPictureShrinksJustPastTheLimit();
    void readingSharesThePictureWritingDetachesIt();
    void resultPictureLiesOverTheOutput();
    void resultPictureRefusesASizeBeyondTheOutput();
    void runPathRestoresEveryPixel_data();
    void runPathRestoresEveryPixel();
};

void RunPathTest::workingPictureIsTheShownOneUnlessShrunk_data()
{
    QTest::addColumn<QChar>("operation");
    QTest::addColumn<TOutputSize>("outputSize");
    QTest::addColumn<QSize>("workSize");
    QTest::newRow("decoding") << QChar(OpDecode) << TOutputSize::FacebookSize << QSize(1000, 1000);
    QTest::newRow("full size") << QChar(OpEncode) << TOutputSize::FullSize << QSize(1000, 1000);
    QTest::newRow("fits 1200") << QChar(OpEncode) << TOutputSize::WhatsAppSize << QSize(1000, 1000);
    QTest::newRow("shrunk to 950") << QChar(OpEncode) << TOutputSize::FacebookSize << QSize(899, 899);
}

void RunPathTest::workingPictureIsTheShownOneUnlessShrunk()
{
    QFETCH(QChar, operation);
    QFETCH(TOutputSize, outputSize);
    QFETCH(QSize, workSize);
    const QImage shown = Patterned(1000, 1000);
    const QImage before = shown.copy();
    const QImagePicture work = WorkingPicture(shown, operation.unicode(), outputSize, 100);
    QCOMPARE(work.Image().size(), workSize);
    // Shared: the very same pixels, no copy; a shrunk picture has its own.
    QCOMPARE(work.Image().constBits() == shown.constBits(), workSize == shown.size());
    QCOMPARE(shown, before);
}

// With tiles of one pixel, a picture at its size's limit stays, one pixel
// more is shrunk.
void RunPathTest::workingPictureShrinksJustPastTheLimit()
{
    for (const auto& [size, limit] :
         {std::pair{TOutputSize::FacebookSize, 950}, std::pair{TOutputSize::WhatsAppSize, 1200}}) {
        QCOMPARE(WorkingPicture(Patterned(limit, 10), OpEncode, size, 1).Image().width(), limit);
        QVERIFY(WorkingPicture(Patterned(limit + 1, 10), OpEncode, size, 1).Image().width() <= limit);
    }
}

// The engine reads the shown picture where it lies; writing gives the
// working picture pixels of its own, so the view's picture never changes.
void RunPathTest::readingSharesThePictureWritingDetachesIt()
{
    const QImage shown = Patterned(8, 4);
    const QImage before = shown.copy();
    QImagePicture picture(shown);
    {
        const TReadMapping reading(picture);
        QVERIFY(reading);
        QCOMPARE(reinterpret_cast<const uchar*>(reading.Pixels().Row(0)), shown.constBits());
        QCOMPARE(reading.Pixels().Row(3)[7], shown.pixel(7, 3));
        QCOMPARE(reading.Pixels().Row(3) - reading.Pixels().Row(0), std::ptrdiff_t(3 * 8));
    }
    {
        const TWriteMapping writing(picture);
        QVERIFY(writing);
        QVERIFY(reinterpret_cast<const uchar*>(writing.Pixels().Row(0)) != shown.constBits());
        writing.Pixels().Row(0)[0] = ~before.pixel(0, 0);
    }
    QCOMPARE(picture.Image().pixel(0, 0), ~before.pixel(0, 0));
    QCOMPARE(shown, before);

    QImagePicture empty;
    QVERIFY(!TReadMapping(empty));
    QVERIFY(!TWriteMapping(empty));
}

void RunPathTest::resultPictureLiesOverTheOutput()
{
    TScramblingResult run = RunOutput(6, 5, 4, 3);
    const std::uint32_t* block = run.MatImgOut[0];
    // A decoded picture keeps the top left part: rows stay the output's rows apart.
    QImage picture = ResultPicture(run);
    QVERIFY(run.MatImgOut.Empty());
    QCOMPARE(picture.size(), QSize(3, 4));
    QCOMPARE(picture.format(), QImage::Format_ARGB32);
    QCOMPARE(reinterpret_cast<const std::uint32_t*>(picture.constBits()), block);
    QCOMPARE(picture.bytesPerLine(), qsizetype(5 * 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(picture.pixel(x, y), 0x80000000u | std::uint32_t(y * 16 + x));
    // Copies share the block; it goes with the last of them.
    const QImage copy = picture;
    picture = QImage();
    QCOMPARE(copy.pixel(2, 3), 0x80000000u | std::uint32_t(3 * 16 + 2));

    // A run that reported no picture (either side 0) leaves the output as it is.
    for (const auto& [height, width] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 2}}) {
        TScramblingResult untouched = RunOutput(2, 2, height, width);
        QVERIFY(ResultPicture(untouched).isNull());
        QVERIFY(!untouched.MatImgOut.Empty());
    }
}

void RunPathTest::resultPictureRefusesASizeBeyondTheOutput()
{
    for (const auto& [height, width] : {std::pair{5, 4}, std::pair{4, 5}}) {
        TScramblingResult run = RunOutput(4, 4, height, width);
        QVERIFY_THROWS_EXCEPTION(std::length_error, ResultPicture(run));
        QVERIFY(!run.MatImgOut.Empty());
    }
}

void RunPathTest::runPathRestoresEveryPixel_data()
{
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<bool>("colour");
    QTest::newRow("tile 7") << 7 << false;
    QTest::newRow("tile 16 with colour") << 16 << true;
    QTest::newRow("tile 1 with colour") << 1 << true;
}

// Encoding, decoding (a picture cropped from its output), then encoding and
// decoding that cropped picture once more: every pixel comes back.
void RunPathTest::runPathRestoresEveryPixel()
{
    QFETCH(int, tileSize);
    QFETCH(bool, colour);
    const QImage original = Patterned(250, 37);
    QImage shown = original;
    for (int round = 0; round < 2; ++round) {
        TScramblingOptions options;
        options.DimBox = tileSize;
        options.FlagColore = colour;
        const RunOutcome encoded = Run(shown, OpEncode, options);
        QCOMPARE(encoded.result, 0);
        const int padded = (250 + tileSize - 1) / tileSize * tileSize;
        QCOMPARE(encoded.picture.width(), padded);
        QVERIFY(encoded.picture != shown);
        // The header names the size that decoding gives back; a picture
        // without one names none.
        QCOMPARE(DecodedSize(QImagePicture(encoded.picture)), QSize(250, 37));
        QVERIFY(!DecodedSize(QImagePicture(shown)).isValid());

        const RunOutcome decoded = Run(encoded.picture, OpDecode, TScramblingOptions{});
        QCOMPARE(decoded.result, 0);
        QCOMPARE(decoded.options, options);
        QCOMPARE(decoded.picture, original);
        shown = decoded.picture;
    }
}

QTEST_GUILESS_MAIN(RunPathTest)
#include "test_run_path.moc"
