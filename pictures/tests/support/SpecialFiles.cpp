/*
 * Makes the non-picture files that SpecialFile names by kind, and the refusal each kind should
 * meet. The constructor picks how to make the file from the kind and records success in made_. A
 * socket stays bound while the object lives and is closed by the destructor. SpecialFileRefusal
 * maps the same kind strings, with any other kind counted as a device link.
 */
#include "SpecialFiles.h"

#include "PictureLimits.h"
#include "PictureRefusal.h"

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A PNG signature, then nothing up to one byte past the largest file that is read.
bool MakeLargeFile(const QString& path)
{
    QFile file(path);
    // Only the 8 signature bytes are written; resize makes the file one byte over the limit, so
    // its size alone decides the refusal.
    return file.open(QIODevice::WriteOnly) && file.write("\x89PNG\r\n\x1a\n", 8) == 8 &&
           file.resize(MaxPictureFileBytes + 1);
}

}  // namespace

SpecialFile::SpecialFile(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("pipe"))
        made_ = ::mkfifo(name.constData(), 0600) == 0;
    else if (kind == QLatin1String("socket"))
        made_ = BindSocket(name);
    else if (kind == QLatin1String("folder"))
        made_ = QDir().mkdir(path);
    else if (kind == QLatin1String("large"))
        made_ = MakeLargeFile(path);
    else
        made_ = QFile::link(kind, path);
}

SpecialFile::~SpecialFile()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool SpecialFile::BindSocket(const QByteArray& name)
{
    sockaddr_un address{};
    // A name as long as sun_path or longer leaves no room for the closing zero that address{}
    // supplies.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // socket_ is kept even when bind fails, so the destructor still closes it.
    return socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

Refusal SpecialFileRefusal(const QString& kind)
{
    if (kind == QLatin1String("pipe"))
        return RefusalReason::IsNamedPipe;
    if (kind == QLatin1String("socket"))
        return RefusalReason::IsSocket;
    if (kind == QLatin1String("folder"))
        return RefusalReason::IsFolder;
    if (kind == QLatin1String("large"))
        return Refusal(RefusalReason::FileTooLarge, MaxPictureFileBytes + 1);
    return RefusalReason::IsDevice;
}

QString SpecialFileReason(const QString& kind)
{
    return RefusalText(SpecialFileRefusal(kind));
}
