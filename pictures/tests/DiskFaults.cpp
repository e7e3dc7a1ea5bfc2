// Faults of the disk for the picture probe, planted by its environment. The
// probe's own definitions of these system calls come before the C library's,
// for the program's code and for Qt's alike, and pass every call on to the
// C library unless a fault named in PICTURE_PROBE_FAULT (a comma-separated
// list) is planted:
//   flush    flushing a file to the disk fails (fsync, fdatasync): EIO
//   commit   the last step of a save, which puts the new file in the old
//            one's place, fails (rename, renameat, renameat2, linkat): EIO
//   unnamed  the file system has no unnamed temporary files, as vfat, exFAT,
//            NFS and SMB have none: an open with O_TMPFILE fails with
//            EOPNOTSUPP (open, open64, openat, openat64)
// Nothing but the probe links this file.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool Planted(std::string_view fault)
{
    const char* planted = std::getenv("PICTURE_PROBE_FAULT");
    for (std::string_view list = planted ? planted : ""; !list.empty();) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == fault)
            return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

// The C library's own function of that name.
template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Refuse(int error = EIO)
{
    errno = error;
    return -1;
}

// The mode that follows the flags of an open that creates a file.
mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

bool RefusedUnnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE && Planted("unnamed");
}

template <typename... Folder>
int Open(const char* name, Folder... folder, const char* path, int flags, va_list arguments)
{
    const mode_t mode = ModeOf(flags, arguments);
    if (RefusedUnnamed(flags))
        return Refuse(EOPNOTSUPP);
    return Next<int (*)(Folder..., const char*, int, ...)>(name)(folder..., path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = Open("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = Open("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = Open<int>("openat", folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = Open<int>("openat64", folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int fsync(int fd)
{
    return Planted("flush") ? Refuse() : Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    return Planted("flush") ? Refuse() : Next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) noexcept
{
    return Planted("commit") ? Refuse() : Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    return Planted("commit")
               ? Refuse()
               : Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    return Planted("commit") ? Refuse()
                             : Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
                                   fromFolder, from, toFolder, to, flags);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    return Planted("commit") ? Refuse()
                             : Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from,
                                                                                                toFolder, to, flags);
}
}
