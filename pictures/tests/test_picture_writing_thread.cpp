// The writers that use every core: each lossless format reopens to the very
// pixels it was given, at sizes that cut the picture into many bands, strips
// and tiles with ragged last ones; the PNG file holds one valid zlib stream
// with libpng's own filter choice; the TIFF file is compressed and holds no
// alpha channel that says nothing; progress reaches the saving thread in
// order; and the jobs on the cores hand back their results and their errors.

#include <QBuffer>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PictureFiles.h"
#include "ParallelJobs.h"
#include "PicturesTestMain.h"
#include "TestFiles.h"
#include "TestPicture.h"

namespace {

// What a PNG file holds, read without libpng: every chunk's CRC is checked,
// and the IDAT chunks joined must be one zlib stream that inflates, checksum
// and all, to exactly the filtered rows.
struct PngContent {
    QString problem;  // empty when the file is sound
    int width = 0;
    int height = 0;
    int colourType = -1;
    int bitDepth = 0;
    QByteArray filteredRows;
    QList<QByteArray> chunkTypes;
};

PngContent ReadPng(const QByteArray& file)
{
    PngContent png;
    if (!file.startsWith("\x89PNG\r\n\x1a\n")) {
        png.problem = "no PNG signature";
        return png;
    }
    QByteArray stream;
    for (qsizetype at = 8; at < file.size();) {
        if (file.size() - at < 12) {
            png.problem = "a chunk is cut short";
            return png;
        }
        const auto length = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArray type = file.mid(at + 4, 4);
        const QByteArray data = file.mid(at + 8, length);
        const auto* checked = reinterpret_cast<const Bytef*>(file.constData() + at + 4);
        if (data.size() != qsizetype(length) || file.size() - at - 12 < qsizetype(length) ||
            crc32(0, checked, length + 4) != qFromBigEndian<quint32>(file.constData() + at + 8 + length)) {
            png.problem = "bad chunk " + QString(type);
            return png;
        }
        png.chunkTypes.append(type);
        if (type == "IHDR") {
            png.width = static_cast<int>(qFromBigEndian<quint32>(data.constData()));
            png.height = static_cast<int>(qFromBigEndian<quint32>(data.constData() + 4));
            png.bitDepth = static_cast<quint8>(data[8]);
            png.colourType = static_cast<quint8>(data[9]);
        } else if (type == "IDAT") {
            stream += data;
        }
        at += 12 + length;
    }
    // Room for the rows that IHDR announces (RGB or RGBA, 8 bits a channel), and more.
    const qsizetype channels = png.colourType == 6 ? 4 : 3;
    z_stream inflater{};
    inflateInit(&inflater);
    png.filteredRows.resize(qsizetype(png.height) * (png.width * channels + 1) + 1024);
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    inflater.next_out = reinterpret_cast<Bytef*>(png.filteredRows.data());
    inflater.avail_out = static_cast<uInt>(png.filteredRows.size());
    const int result = inflate(&inflater, Z_FINISH);
    png.filteredRows.resize(static_cast<qsizetype>(inflater.total_out));
    if (result != Z_STREAM_END)
        png.problem = QString("the zlib stream does not end as it should: %1").arg(result);
    else if (inflater.avail_in != 0)
        png.problem = "bytes follow the zlib stream";
    inflateEnd(&inflater);
    return png;
}

// The filter type of each row of a PNG of the given row length.
QByteArray FilterTypes(const PngContent& png, qsizetype rowBytes)
{
    QByteArray types;
    for (qsizetype at = 0; at < png.filteredRows.size(); at += rowBytes + 1)
        types.append(png.filteredRows[at]);
    return types;
}

// The tags of a TIFF file that say how it holds its pixels.
struct TiffLayout {
    bool read = false;
    quint16 samplesPerPixel = 0;
    quint16 bitsPerSample = 0;
    quint16 compression = 0;
    quint16 predictor = 0;
    quint16 extraSamples = 0;
    quint16 extraSampleKind = 0;
    quint32 strips = 0;
};

TiffLayout ReadTiffLayout(const QString& path)
{
    TiffLayout layout;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return layout;
    layout.read = true;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &layout.predictor);
    quint16* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &layout.extraSamples, &kinds);
    if (layout.extraSamples > 0)
        layout.extraSampleKind = kinds[0];
    layout.strips = TIFFNumberOfStrips(tiff);
    TIFFClose(tiff);
    return layout;
}

// Five bands of rows, each of which one of PNG's five filters suits best:
// black (none), rows of one colour each (left), the first row repeated (up),
// each sample near the mean of its left and upper ones (average), and a
// plane sloping both ways (Paeth). With alpha, it is one more such channel.
QImage FilterShowcase(int width, int height, bool withAlpha)
{
    const int channels = withAlpha ? 4 : 3;
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(height), std::vector<int>(std::size_t(width) * 4, 255));
    quint32 state = 99;
    const auto random = [&state] { return static_cast<int>((state = state * 1664525u + 1013904223u) >> 24); };
    const int band = height / 5;
    for (int y = 0; y < height; ++y) {
        std::vector<int>& row = rows[static_cast<std::size_t>(y)];
        const int rowColour = random();
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                int& sample = row[std::size_t(x) * 4 + c];
                if (y < band)
                    sample = 0;
                else if (y < 2 * band)
                    sample = (rowColour + 40 * c) & 0xFF;
                else if (y < 3 * band)
                    sample = y == 2 * band ? random() : rows[std::size_t(y) - 1][std::size_t(x) * 4 + c];
                else if (y < 4 * band)
                    sample =
                        x == 0 || y == 3 * band
                            ? random()
                            : ((row[std::size_t(x - 1) * 4 + c] + rows[std::size_t(y) - 1][std::size_t(x) * 4 + c]) /
                                   2 +
                               random() % 3 - 1) &
                                  0xFF;
                else
                    sample = (x * (c + 1) + 2 * y) & 0xFF;
            }
        }
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const std::vector<int>& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const int* sample = &row[std::size_t(x) * 4];
            image.setPixel(x, y, qRgba(sample[0], sample[1], sample[2], sample[3]));
        }
    }
    return image;
}

}  // namespace

class TestPictureWriting : public QObject {
    Q_OBJECT
private slots:
    // Sizes that give many bands, strips and tiles with ragged last ones;
    // rows so short that a band is primed with many rows before it, and so
    // long that one row fills the window.
    void losslessFormatsReopenExactly_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("translucent");
        const QSize sizes[] = {{1, 1}, {3, 2}, {1, 700}, {1030, 1100}, {100, 8000}, {20000, 60}};
        for (const char* format : {"png", "tif", "jp2", "bmp"}) {
            for (const QSize& size : sizes) {
                // Qt's BMP writer keeps no alpha.
                for (bool translucent : {false, qstrcmp(format, "bmp") != 0}) {
                    QTest::addRow("%s, %dx%d%s", format, size.width(), size.height(),
                                  translucent ? ", translucent" : "")
                        << format << size << translucent;
                }
            }
        }
    }
    void losslessFormatsReopenExactly()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(bool, translucent);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture." + format);
        const QImage picture = NoisyPicture(size.width(), size.height(), translucent);
        SaveImageFile(picture, path);
        const QImage reopened = LoadImageFile(path);
        QCOMPARE(reopened.size(), picture.size());
        QVERIFY2(reopened == picture,
                 qPrintable(QString("largest difference %1").arg(LargestChannelDifference(reopened, picture))));
    }

    // One zlib stream, 8-bit RGB for an opaque picture and RGBA for a
    // translucent one, each row filtered as libpng (Qt's own PNG writer)
    // chooses, so the file is as small as libpng's at the same level.
    void pngHoldsOneStreamWithLibpngsFilters_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<int>("colourType");
        QTest::newRow("opaque: RGB") << false << 2;
        QTest::newRow("translucent: RGBA") << true << 6;
    }
    void pngHoldsOneStreamWithLibpngsFilters()
    {
        QFETCH(bool, translucent);
        QFETCH(int, colourType);
        QTemporaryDir dir;
        const QImage picture = FilterShowcase(1500, 1500, translucent);
        SaveImageFile(picture, dir.filePath("ours.png"));
        const PngContent ours = ReadPng(FileBytes(dir.filePath("ours.png")));
        QVERIFY2(ours.problem.isEmpty(), qPrintable(ours.problem));
        QCOMPARE(ours.colourType, colourType);
        QCOMPARE(ours.bitDepth, 8);
        QCOMPARE(ours.width, picture.width());
        QCOMPARE(ours.height, picture.height());
        const qsizetype rowBytes = qsizetype(picture.width()) * (translucent ? 4 : 3);
        QCOMPARE(ours.filteredRows.size(), picture.height() * (rowBytes + 1));
        QVERIFY(ours.chunkTypes.count("IDAT") > 2);

        QBuffer libpngFile;
        libpngFile.open(QIODevice::WriteOnly);
        QImageWriter writer(&libpngFile, "png");
        writer.setQuality(90);
        QVERIFY(writer.write(translucent ? picture : picture.convertToFormat(QImage::Format_RGB32)));
        const PngContent libpng = ReadPng(libpngFile.data());
        QVERIFY2(libpng.problem.isEmpty(), qPrintable(libpng.problem));
        QCOMPARE(libpng.colourType, colourType);
        const QByteArray filters = FilterTypes(ours, rowBytes);
        QCOMPARE(filters, FilterTypes(libpng, rowBytes));
        QCOMPARE(QSet<char>(filters.begin(), filters.end()).size(), 5);
    }

    // Compressed with deflate and the horizontal predictor, in many strips;
    // an opaque picture as 8-bit RGB without an alpha channel, a translucent
    // one as 16-bit RGBA with unassociated alpha (Qt's reader premultiplies
    // 8-bit alpha and would lose the colour of translucent pixels).
    void tiffIsCompressedWithoutEmptyAlpha_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("opaque") << false;
        QTest::newRow("translucent") << true;
    }
    void tiffIsCompressedWithoutEmptyAlpha()
    {
        QFETCH(bool, translucent);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        const QImage picture = SmoothPicture(1200, 900, translucent);
        SaveImageFile(picture, path);
        const TiffLayout layout = ReadTiffLayout(path);
        QVERIFY(layout.read);
        QCOMPARE(layout.compression, quint16(COMPRESSION_ADOBE_DEFLATE));
        QCOMPARE(layout.predictor, quint16(PREDICTOR_HORIZONTAL));
        QVERIFY(layout.strips > 1);
        QCOMPARE(layout.samplesPerPixel, quint16(translucent ? 4 : 3));
        QCOMPARE(layout.bitsPerSample, quint16(translucent ? 16 : 8));
        QCOMPARE(layout.extraSamples, quint16(translucent ? 1 : 0));
        if (translucent)
            QCOMPARE(layout.extraSampleKind, quint16(EXTRASAMPLE_UNASSALPHA));
        const qint64 raw = qint64(picture.width()) * picture.height() * 3;
        QVERIFY2(QFileInfo(path).size() < raw / 4, qPrintable(QString("%1 bytes").arg(QFileInfo(path).size())));
    }

    // Progress comes on the saving thread, never decreasing, and ends at 100.
    void progressReachesTheSavingThread_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* format : {"png", "tif", "jp2", "bmp", "jpg"})
            QTest::newRow(format) << format;
    }
    void progressReachesTheSavingThread()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        std::vector<int> reports;
        bool otherThread = false;
        const std::thread::id saving = std::this_thread::get_id();
        SaveImageFile(NoisyPicture(2100, 1500), dir.filePath("picture." + format), [&](int percent) {
            reports.push_back(percent);
            otherThread = otherThread || std::this_thread::get_id() != saving;
        });
        QVERIFY(!otherThread);
        QVERIFY(!reports.empty());
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        QVERIFY(reports.front() >= 0);
        QCOMPARE(reports.back(), 100);
    }

    void jobsRunOnceAndAreHandedOnInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("more than cores") << 1000;
    }
    void jobsRunOnceAndAreHandedOnInOrder()
    {
        QFETCH(int, count);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        std::vector<int> ended;
        bool otherThread = false;
        const std::thread::id calling = std::this_thread::get_id();
        RunJobsOnCores(
            count,
            [&](int index) {
                // Some jobs take longer, so that they end out of order.
                if (index % 5 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++runs[static_cast<std::size_t>(index)];
            },
            [&](int index) {
                // The job's own result is there to be taken.
                QCOMPARE(runs[static_cast<std::size_t>(index)].load(), 1);
                ended.push_back(index);
                otherThread = otherThread || std::this_thread::get_id() != calling;
            });
        QVERIFY(!otherThread);
        for (const std::atomic<int>& run : runs)
            QCOMPARE(run.load(), 1);
        // Each job once, in the order of their index.
        std::vector<int> inOrder(static_cast<std::size_t>(count));
        std::iota(inOrder.begin(), inOrder.end(), 0);
        QVERIFY(ended == inOrder);
    }

    // A job's error comes out of the call, and the jobs not yet started are
    // left alone; so is an error of the calling thread's own handling.
    void theFirstErrorStopsTheJobs_data()
    {
        QTest::addColumn<bool>("inJob");
        QTest::newRow("a job raises") << true;
        QTest::newRow("the handling of an ended job raises") << false;
    }
    void theFirstErrorStopsTheJobs()
    {
        QFETCH(bool, inJob);
        constexpr int Count = 2000;
        std::atomic<int> started{0};
        int endedAfterError = 0;
        bool raised = false;
        try {
            RunJobsOnCores(
                Count,
                [&](int index) {
                    ++started;
                    if (inJob && index == 0)
                        throw std::runtime_error("job 0 failed");
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                },
                [&](int index) {
                    if (raised)
                        ++endedAfterError;
                    if (!inJob && index >= 0 && !raised) {
                        raised = true;
                        throw std::runtime_error("handling failed");
                    }
                });
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString(error.what()), QString(inJob ? "job 0 failed" : "handling failed"));
            QCOMPARE(endedAfterError, 0);
            QVERIFY2(started < Count / 2, qPrintable(QString("%1 jobs started").arg(started.load())));
            return;
        }
        QFAIL("the error did not come out of the call");
    }
};

QM_PICTURES_TEST_MAIN(TestPictureWriting)
#include "test_picture_writing_thread.moc"
