// A second process for the picture file tests, so that a save can run under a
// file size limit and a load that blocks or never ends can be stopped:
//   picture_probe save SOURCE TARGET LIMIT
//       loads SOURCE, limits every file it writes to LIMIT bytes (a write past
//       it fails with EFBIG), then saves the picture to TARGET
//   picture_probe load PATH
// Both go through the program's own load and save functions. On success the
// probe prints "saved" or "loaded WxH" and exits with 0; on failure it prints
// the error message and exits with 1.
#include <QCoreApplication>
#include <QTextStream>

#include <sys/resource.h>

#include <csignal>

#include "ImageCodecs.h"

namespace {

bool LimitFileSize(rlim_t bytes)
{
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    InitImageCodecs();
    const QStringList args = application.arguments().mid(1);
    QTextStream out(stdout);
    try {
        if (args.size() == 4 && args[0] == QLatin1String("save")) {
            const QImage picture = LoadImageFile(args[1]);
            if (!LimitFileSize(args[3].toULongLong())) {
                out << "the file size limit could not be set";
                return 2;
            }
            SaveImageFile(picture, args[2]);
            out << "saved";
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("load")) {
            const QImage picture = LoadImageFile(args[1]);
            out << "loaded " << picture.width() << 'x' << picture.height();
            return 0;
        }
    } catch (const ImageCodecError& error) {
        out << QString::fromStdString(error.what());
        return 1;
    }
    QTextStream(stderr) << "usage: picture_probe save SOURCE TARGET LIMIT | load PATH\n";
    return 2;
}
