// Faults of the disk for the picture probe, planted by its environment. The
// probe's own definitions of these system calls come before the C library's,
// for the program's code and for Qt's alike, and pass every call on to the
// C library unless the fault named in PICTURE_PROBE_FAULT is planted:
//   flush   flushing a file to the disk fails (fsync, fdatasync): EIO
//   commit  the last step of a save, which puts the new file in the old one's
//           place, fails (rename, renameat, renameat2, linkat): EIO
// Nothing but the probe links this file.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Planted(const char* fault)
{
    const char* planted = std::getenv("PICTURE_PROBE_FAULT");
    return planted && std::strcmp(planted, fault) == 0;
}

// The C library's own function of that name.
template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Refuse()
{
    errno = EIO;
    return -1;
}

}  // namespace

extern "C" {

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
