// Opening and saving picture files of a 24-megapixel photograph through the
// program's own LoadImageFile and SaveImageFile, each case right after what a
// user would otherwise run for the same work on the same picture:
//   open a JPEG      djpeg (libjpeg-turbo)
//   open JPEG 2000   opj_decompress (OpenJPEG) on 8 threads, writing a PPM: the
//                    program's own file (tiles of 1024) and one tile from opj_compress;
//                    a 100-megapixel photograph in one tile from opj_compress, in
//                    colour and with alpha, beside opj_decompress and Grok's
//                    grk_decompress -H 8, each writing raw samples
//   save PNG         ImageMagick at its fastest PNG setting: zlib level 1, adaptive filters
//   save TIFF        tiffcp -c zip (libtiff)
//   save JPEG 2000   opj_compress (OpenJPEG), one thread
//   save BMP         ImageMagick
//   save JPEG        cjpeg -quality 100 (libjpeg-turbo)
// The saved picture is a photograph with sensor noise, encoded at tile 188
// through the engine as the run path does (6016 x 4138). Every case reports
// its file's size and its peak memory: for the program's own calls the peak
// resident memory above the size before the call, for a tool the whole
// tool's. The program's cases also report their time and size as multiples
// of the tool's just before them. A 100-megapixel PNG save comes last.
// The tools come from Debian's imagemagick, libtiff-tools, libopenjp2-tools,
// grokj2k-tools and libjpeg-turbo-progs; GNU time (Debian's time) measures
// their memory.

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "QtBenchSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The photograph, painted once.
QImage PaintedPhoto(int width, int height)
{
    QImagePicture picture(QImage(width, height, QImage::Format_ARGB32));
    PaintNoisyPhoto(TWriteMapping(picture).Pixels());
    return picture.Image();
}

const QImage& Photo()
{
    static const QImage photo = PaintedPhoto(PictureWidth, PictureHeight);
    return photo;
}

// The photograph encoded at tile 188 through the window's run path.
const QImage& EncodedPhoto()
{
    static const QImage encoded = [] {
        std::int32_t result = 0;
        return RunPath(Photo(), OpEncode, 188, result);
    }();
    return encoded;
}

// The folder of every file the cases read and write.
const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

std::string InFolder(const std::string& name)
{
    return Folder().filePath(QString::fromStdString(name)).toStdString();
}

// The files the cases read: the encoded photograph as a PPM (ImageMagick,
// opj_compress, cjpeg) and as an uncompressed TIFF (tiffcp), the photograph
// as a camera's JPEG (quality 90) to open, and the encoded photograph as
// JPEG 2000 to open, as the program saves it and in one tile as
// opj_compress writes it by default.
const std::string InputPpm = "encoded.ppm";
const std::string InputTiff = "encoded.tif";
const std::string InputJpeg = "photo.jpg";
const std::string InputTiledJpeg2000 = "tiled.jp2";
const std::string InputOneTileJpeg2000 = "one-tile.jp2";
const std::string InputLargeJpeg2000 = "one-tile-100MP.jp2";
constexpr int LargeSide = 10000;
const std::string InputLargeAlphaJpeg2000 = "one-tile-100MP-alpha.jp2";

bool WritePpm(const QImage& image, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    file.write(QString("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
    for (int y = 0; y < rgb.height(); ++y)
        file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), qint64(rgb.width()) * 3);
    return file.error() == QFile::NoError;
}

double FileMegabytes(const std::string& path)
{
    return static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
}

// Runs a tool to its end with its output on /dev/null; answers its peak
// resident memory in kB, or -1 when it could not run or failed. GNU time
// starts it and reports its peak: a process started from this one would
// count this one's memory in its own peak. The environment is this one's,
// less OPJ_NUM_THREADS: opj_compress runs on one thread as it does by default.
long RunTool(const std::vector<std::string>& command)
{
    const std::string peakFile = InFolder("tool-peak.txt");
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    timed.insert(timed.end(), command.begin(), command.end());
    std::vector<char*> arguments;
    for (const std::string& argument : timed)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "OPJ_NUM_THREADS=", 16) != 0)
            environment.push_back(*variable);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::ifstream peak(peakFile);
    long peakKb = -1;
    peak >> peakKb;
    return peakKb;
}

// Writes the input files on the first call; false when they could not be.
bool InputsWritten()
{
    static const bool written = [] {
        QImageWriter tiffWriter(QString::fromStdString(InFolder(InputTiff)), "tif");
        QImageWriter jpegWriter(QString::fromStdString(InFolder(InputJpeg)), "jpg");
        jpegWriter.setQuality(90);
        if (!Folder().isValid() || !WritePpm(EncodedPhoto(), QString::fromStdString(InFolder(InputPpm))) ||
            !tiffWriter.write(EncodedPhoto().convertToFormat(QImage::Format_RGB888)) || !jpegWriter.write(Photo()))
            return false;
        try {
            SaveImageFile(EncodedPhoto(), QString::fromStdString(InFolder(InputTiledJpeg2000)));
        } catch (const ImageCodecError&) {
            return false;
        }
        return RunTool({"/usr/bin/opj_compress", "-threads", "8", "-i", InFolder(InputPpm), "-o",
                        InFolder(InputOneTileJpeg2000)}) >= 0;
    }();
    return written;
}

// The photograph at 100 megapixels as a PPM, and with alpha (falling from
// the top left corner to the bottom right) as a PAM.
bool WriteLargePhoto(const QString& colour, const QString& withAlpha)
{
    const QImage photo = PaintedPhoto(LargeSide, LargeSide);
    QFile file(withAlpha);
    if (!WritePpm(photo, colour) || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(QString("P7\nWIDTH %1\nHEIGHT %2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
                   .arg(photo.width())
                   .arg(photo.height())
                   .toLatin1());
    std::vector<char> row(std::size_t(photo.width()) * 4);
    for (int y = 0; y < photo.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const char rgba[4] = {char(qRed(pixels[x])), char(qGreen(pixels[x])), char(qBlue(pixels[x])),
                                  char(255 - (x + y) * 255 / (photo.width() + photo.height()))};
            std::memcpy(row.data() + std::size_t(x) * 4, rgba, 4);
        }
        file.write(row.data(), qint64(row.size()));
    }
    return file.error() == QFile::NoError;
}

// Writes the 100-megapixel files on the first call, through opj_compress
// with its defaults (one tile); false when they could not be.
bool LargeInputsWritten()
{
    static const bool written = [] {
        const std::string colour = InFolder("large.ppm");
        const std::string withAlpha = InFolder("large.pam");
        return Folder().isValid() &&
               WriteLargePhoto(QString::fromStdString(colour), QString::fromStdString(withAlpha)) &&
               RunTool({"/usr/bin/opj_compress", "-threads", "8", "-i", colour, "-o", InFolder(InputLargeJpeg2000)}) >=
                   0 &&
               RunTool({"/usr/bin/opj_compress", "-threads", "8", "-i", withAlpha, "-o",
                        InFolder(InputLargeAlphaJpeg2000)}) >= 0 &&
               QFile::remove(QString::fromStdString(colour)) && QFile::remove(QString::fromStdString(withAlpha));
    }();
    return written;
}

// What the tool's case just before measured, by step.
struct Figures {
    double seconds = 0;  // a run, on average
    double megabytes = 0;
};
std::map<std::string, Figures>& ToolFigures()
{
    static std::map<std::string, Figures> figures;
    return figures;
}

// One step's tool: its command line, and the file it writes (empty: none).
struct Tool {
    std::string step;
    std::vector<std::string> command;
    std::string output;
};

void BM_Tool(benchmark::State& state, const Tool& tool, bool large = false)
{
    if (!(large ? LargeInputsWritten() : InputsWritten())) {
        state.SkipWithError("the input files could not be written");
        return;
    }
    long peakKb = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const long peak = RunTool(tool.command);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (peak < 0) {
            state.SkipWithError(
                ("could not run " + tool.command[0] + " under /usr/bin/time (see the README for their packages)")
                    .c_str());
            return;
        }
        peakKb = std::max(peakKb, peak);
    }
    Figures& figures = ToolFigures()[tool.step];
    figures.seconds = seconds / static_cast<double>(state.iterations());
    figures.megabytes = tool.output.empty() ? 0 : FileMegabytes(tool.output);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    if (!tool.output.empty())
        state.counters["file_MB"] = figures.megabytes;
}

// The counters of one of the program's own cases: its peak memory above the
// size before it (also in multiples of the picture's bytes), its file, and
// how it compares with the step's tool.
void ReportOwn(benchmark::State& state, const std::string& step, double seconds, std::int64_t startKb,
               double pictureBytes, const std::string& output)
{
    const double peakBytes = static_cast<double>(StatusKb("VmHWM") - startKb) * 1024;
    state.counters["peak_MB"] = peakBytes / 1e6;
    state.counters["peak_x_picture"] = peakBytes / pictureBytes;
    const double megabytes = output.empty() ? 0 : FileMegabytes(output);
    if (!output.empty())
        state.counters["file_MB"] = megabytes;
    const auto tool = ToolFigures().find(step);
    if (tool == ToolFigures().end() || tool->second.seconds <= 0)
        return;
    state.counters["time_x_tool"] = seconds / static_cast<double>(state.iterations()) / tool->second.seconds;
    if (!output.empty() && tool->second.megabytes > 0)
        state.counters["size_x_tool"] = megabytes / tool->second.megabytes;
}

void BM_Open(benchmark::State& state, const std::string& step, const std::string& input, bool large = false)
{
    if (!(large ? LargeInputsWritten() : InputsWritten())) {
        state.SkipWithError("the input files could not be written");
        return;
    }
    const std::string path = InFolder(input);
    ResetPeakMemory();
    const std::int64_t startKb = StatusKb("VmRSS");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QImage picture = LoadImageFile(QString::fromStdString(path));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(picture.constBits());
    }
    ReportOwn(state, step, seconds, startKb, large ? 4.0 * LargeSide * LargeSide : double(PictureBytes), "");
}

void BM_Save(benchmark::State& state, const std::string& step, const QImage& picture, const std::string& output)
{
    ResetPeakMemory();
    const std::int64_t startKb = StatusKb("VmRSS");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        try {
            SaveImageFile(picture, QString::fromStdString(output));
        } catch (const ImageCodecError& error) {
            state.SkipWithError(error.what());
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    ReportOwn(state, step, seconds, startKb, static_cast<double>(picture.sizeInBytes()), output);
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& run)
{
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

const bool CasesRegistered = [] {
    const std::string convert = "/usr/bin/convert";
    const std::string ppm = InFolder(InputPpm);
    Register("BM_Tool/open_jpeg/djpeg", [](benchmark::State& state) {
        BM_Tool(state, {"open jpeg", {"/usr/bin/djpeg", "-outfile", "/dev/null", InFolder(InputJpeg)}, ""});
    });
    Register("BM_Open/jpeg/LoadImageFile", [](benchmark::State& state) { BM_Open(state, "open jpeg", InputJpeg); });
    for (const std::string& input : {InputTiledJpeg2000, InputOneTileJpeg2000}) {
        const std::string step = "open " + input;
        Register("BM_Tool/open_" + input + "/opj_decompress", [step, input](benchmark::State& state) {
            BM_Tool(state, {step,
                            {"/usr/bin/opj_decompress", "-threads", "8", "-i", InFolder(input), "-o",
                             InFolder("opj_decompress.ppm")},
                            ""});
        });
        Register("BM_Open/" + input + "/LoadImageFile",
                 [step, input](benchmark::State& state) { BM_Open(state, step, input); });
    }
    // A large picture of one tile is decoded in bands (the tools decode it whole).
    for (const std::string& input : {InputLargeJpeg2000, InputLargeAlphaJpeg2000}) {
        const std::string step = "open " + input;
        const std::string raw = InFolder("decompressed.raw");
        Register("BM_Tool/open_" + input + "/opj_decompress", [step, input, raw](benchmark::State& state) {
            BM_Tool(state, {step, {"/usr/bin/opj_decompress", "-threads", "8", "-i", InFolder(input), "-o", raw}, ""},
                    true);
        });
        Register("BM_Tool/open_" + input + "/grk_decompress", [input, raw](benchmark::State& state) {
            BM_Tool(state,
                    {"grk " + input, {"/usr/bin/grk_decompress", "-H", "8", "-i", InFolder(input), "-o", raw}, ""},
                    true);
        });
        Register("BM_Open/" + input + "/LoadImageFile",
                 [step, input](benchmark::State& state) { BM_Open(state, step, input, true); });
    }

    // Each format: the step, the tool's command line and its file.
    struct Save {
        std::string step;
        std::vector<std::string> command;
        std::string output;
    };
    const Save saves[] = {
        {"png",
         {convert, ppm, "-define", "png:compression-level=1", "-define", "png:compression-filter=5",
          InFolder("convert.png")},
         InFolder("convert.png")},
        {"tif", {"/usr/bin/tiffcp", "-c", "zip", InFolder(InputTiff), InFolder("tiffcp.tif")}, InFolder("tiffcp.tif")},
        {"jp2", {"/usr/bin/opj_compress", "-i", ppm, "-o", InFolder("opj_compress.jp2")}, InFolder("opj_compress.jp2")},
        {"bmp", {convert, ppm, InFolder("convert.bmp")}, InFolder("convert.bmp")},
        {"jpg", {"/usr/bin/cjpeg", "-quality", "100", "-outfile", InFolder("cjpeg.jpg"), ppm}, InFolder("cjpeg.jpg")},
    };
    for (const Save& save : saves) {
        const std::string toolName = save.command[0].substr(save.command[0].rfind('/') + 1);
        Register("BM_Tool/save_" + save.step + "/" + toolName, [tool = Tool{save.step, save.command, save.output}](
                                                                   benchmark::State& state) { BM_Tool(state, tool); });
        Register("BM_Save/" + save.step + "/SaveImageFile",
                 [step = save.step, output = InFolder("SaveImageFile." + save.step)](benchmark::State& state) {
                     BM_Save(state, step, EncodedPhoto(), output);
                 });
    }
    Register("BM_Save/png_100MP/SaveImageFile", [output = InFolder("100MP.png")](benchmark::State& state) {
        static const QImage large = PaintedPhoto(12500, 8000);
        BM_Save(state, "", large, output);
    });
    return true;
}();

}  // namespace
