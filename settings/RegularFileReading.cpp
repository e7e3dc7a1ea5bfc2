#include "RegularFileReading.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileRead Refused()
{
    return {RegularFileRead::Outcome::Refused, {}};
}

// Closes a file descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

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
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Refused();
    // The file may have grown since: read at most one byte beyond the bound,
    // which tells a file too large.
    const qsizetype limit = maxBytes + 1;
    QByteArray bytes(std::clamp<qsizetype>(info.st_size + 1, 1, limit), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() == limit)
                return Refused();
            bytes.resize(limit);
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got > 0)
            filled += got;
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return Refused();
    }
    bytes.truncate(filled);
    return {RegularFileRead::Outcome::Read, bytes};
}
