// A second process for the picture file tests, so that a save can run under a
// file size limit, as another user, or be killed half-way, and a load that
// blocks or never ends can be stopped:
//   picture_probe save SOURCE TARGET LIMIT
//       loads SOURCE, limits every file it writes to LIMIT bytes (a write past
//       it fails with EFBIG), then saves the picture to TARGET
//   picture_probe save-noise WIDTH HEIGHT TARGET
//       makes a picture of random pixels (which no format squeezes), prints
//       "saving" and a newline, then saves it to TARGET
//   picture_probe load PATH
// Both go through the program's own load and save functions. On success the
// probe prints "saved" or "loaded WxH" and exits with 0; on failure it prints
// the error message and exits with 1. With PICTURE_PROBE_USER set to
// "UID:GID[:GROUP,...]" (the tests run as root), a save runs as that user,
// with that group and those supplementary groups.
#include <QCoreApplication>
#include <QTextStream>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <vector>

#include "PictureFiles.h"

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

// Becomes the user that PICTURE_PROBE_USER names, if any.
bool BecomeUser()
{
    const QString user = qEnvironmentVariable("PICTURE_PROBE_USER");
    if (user.isEmpty())
        return true;
    const QStringList parts = user.split(u':');
    if (parts.size() < 2)
        return false;
    std::vector<gid_t> groups;
    if (parts.size() > 2)
        for (const QString& group : parts[2].split(u',', Qt::SkipEmptyParts))
            groups.push_back(gid_t(group.toUInt()));
    return setgroups(groups.size(), groups.data()) == 0 && setgid(gid_t(parts[1].toUInt())) == 0 &&
           setuid(uid_t(parts[0].toUInt())) == 0;
}

QImage RandomPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(20240229);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return picture;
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
            if (!LimitFileSize(args[3].toULongLong()) || !BecomeUser()) {
                out << "the file size limit or the user could not be set";
                return 2;
            }
            SaveImageFile(picture, args[2]);
            out << "saved";
            return 0;
        }
        if (args.size() == 4 && args[0] == QLatin1String("save-noise")) {
            const QImage picture = RandomPicture(args[1].toInt(), args[2].toInt());
            if (!BecomeUser()) {
                out << "the user could not be set";
                return 2;
            }
            out << "saving\n" << Qt::flush;
            SaveImageFile(picture, args[3]);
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
    QTextStream(stderr)
        << "usage: picture_probe save SOURCE TARGET LIMIT | save-noise WIDTH HEIGHT TARGET | load PATH\n";
    return 2;
}
