#include "RegularFileReading.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileRead Refused()
{
    return {RegularFileRead::Outcome::Refused, {}};
}

}  // namespace

RegularFileRead ReadRegularFile(const QString& path, qsizetype maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return {};
    // The kind and size are known before opening (a link is followed):
    // opening a device can have effects of its own.
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return Refused();
    // Should the path have been replaced meanwhile, a non-blocking open does
    // not wait for a named pipe's writer, and the kind is checked again on
    // what was opened. For a regular file the flag changes nothing.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return Refused();
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return Refused();
    }
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return Refused();
    // The file may have grown since: one byte beyond the bound tells.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return Refused();
    return {RegularFileRead::Outcome::Read, bytes};
}
