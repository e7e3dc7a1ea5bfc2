#include "PictureFileOpening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "FileNameBytes.h"
#include "ImageCodecError.h"

namespace {

[[noreturn]] void FailWithSystemReason(int error)
{
    throw ImageCodecError(SystemRefusal(error));
}

[[noreturn]] void RefuseKind(mode_t mode)
{
    RefusalReason reason = RefusalReason::IsOtherThanRegularFile;
    if (S_ISDIR(mode))
        reason = RefusalReason::IsFolder;
    else if (S_ISFIFO(mode))
        reason = RefusalReason::IsNamedPipe;
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        reason = RefusalReason::IsDevice;
    else if (S_ISSOCK(mode))
        reason = RefusalReason::IsSocket;
    throw ImageCodecError(reason);
}

// Closes a file descriptor unless it has been handed over.
class DescriptorGuard {
public:
    explicit DescriptorGuard(int descriptor) : descriptor_(descriptor) {}
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    ~DescriptorGuard()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    int Get() const { return descriptor_; }
    void Release() { descriptor_ = -1; }

private:
    int descriptor_;
};

}  // namespace

void OpenPictureFile(const QString& path, QFile& file)
{
    const QByteArray name = FileNameBytes(path);
    struct stat info {};
    // The kind is known before opening: opening a device can have effects.
    if (::stat(name.constData(), &info) != 0)
        FailWithSystemReason(errno);
    if (!S_ISREG(info.st_mode))
        RefuseKind(info.st_mode);
    // Should the path have been replaced by a named pipe meanwhile, a
    // non-blocking open does not wait for a writer, and the kind is checked
    // again on what was opened. For a regular file the flag changes nothing.
    DescriptorGuard descriptor(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor.Get() < 0)
        FailWithSystemReason(errno);
    if (::fstat(descriptor.Get(), &info) != 0)
        FailWithSystemReason(errno);
    if (!S_ISREG(info.st_mode))
        RefuseKind(info.st_mode);
    if (!file.open(descriptor.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw ImageCodecError(Refusal(RefusalReason::FileNotOpened, file.errorString()));
    descriptor.Release();
}
