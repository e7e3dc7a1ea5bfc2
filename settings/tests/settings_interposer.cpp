// Preloaded (LD_PRELOAD) into settings_probe by the tests alone, to see and
// steer what the settings store asks of the system at moments a test cannot
// reach otherwise. Each behaviour has a variable of its own:
//   SETTINGS_INTERPOSER_LOG=FILE  appends a line to FILE for each flush
//       ("sync PATH", fsync or fdatasync) and each rename ("rename FROM TO"),
//       in the order they happen
//   SETTINGS_INTERPOSER_LOG_READS_OF=TEXT  with the log, also a line
//       "read COUNT PATH" for each read from a file whose path holds TEXT
//   SETTINGS_INTERPOSER_KILL_AFTER_CREATING=TEXT  the process kills itself
//       as soon as it has created a file whose path holds TEXT
//   SETTINGS_INTERPOSER_REMOVE_BEFORE_LOCKING=TEXT  the first time a file
//       whose path holds TEXT is to be locked (waiting for the lock), its
//       name is removed first and "removed PATH" logged, as another start
//       would remove a temporary file it found unlocked
//   SETTINGS_INTERPOSER_OPEN=PATH with SETTINGS_INTERPOSER_OPEN_INSTEAD=OTHER
//       an open of exactly PATH opens OTHER, as if PATH had been replaced
//       between a look at it and its opening
//   SETTINGS_INTERPOSER_NO_RENAME_NOREPLACE=1  renameat2 refuses every flag
//       with EINVAL, as on a file system that cannot refuse to replace
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Written with system calls alone: the functions above may be the ones interposed.
void Log(const char* kind, const char* first, const char* second = nullptr)
{
    const char* file = getenv("SETTINGS_INTERPOSER_LOG");
    if (!file)
        return;
    char line[2 * PATH_MAX + 32];
    const int length = snprintf(line, sizeof line, "%s %s%s%s\n", kind, first, second ? " " : "", second ? second : "");
    const long fd = syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    syscall(SYS_write, fd, line, length < int(sizeof line) ? length : int(sizeof line) - 1);
    syscall(SYS_close, fd);
}

struct PathOf {
    explicit PathOf(int fd)
    {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        if (readlink(link, path, sizeof path - 1) < 0)
            strcpy(path, "?");
    }
    char path[PATH_MAX] = {};
};

// Opens through the next definition of `realName`, the mode taken from
// `arguments` when the flags call for one.
int Open(const char* realName, const char* path, int flags, va_list arguments)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    const char* replaced = getenv("SETTINGS_INTERPOSER_OPEN");
    const char* instead = getenv("SETTINGS_INTERPOSER_OPEN_INSTEAD");
    if (replaced && instead && strcmp(path, replaced) == 0)
        path = instead;
    const int fd = Next<int (*)(const char*, int, ...)>(realName)(path, flags, mode);
    const char* fatal = getenv("SETTINGS_INTERPOSER_KILL_AFTER_CREATING");
    if (fd >= 0 && (flags & O_CREAT) && fatal && strstr(path, fatal))
        raise(SIGKILL);
    return fd;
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

int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    Log("sync", PathOf(fd).path);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    Log("sync", PathOf(fd).path);
    return real(fd);
}

int flock(int fd, int operation)
{
    static const auto real = Next<int (*)(int, int)>("flock");
    static bool removed = false;
    const char* doomed = getenv("SETTINGS_INTERPOSER_REMOVE_BEFORE_LOCKING");
    if (doomed && !removed && operation == LOCK_EX) {
        const PathOf file(fd);
        if (strstr(file.path, doomed) && unlink(file.path) == 0) {
            removed = true;
            Log("removed", file.path);
        }
    }
    return real(fd, operation);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t got = real(fd, buffer, count);
    const char* watched = getenv("SETTINGS_INTERPOSER_LOG_READS_OF");
    if (watched && got > 0) {
        const PathOf file(fd);
        if (strstr(file.path, watched)) {
            char number[32];
            snprintf(number, sizeof number, "%zd", got);
            Log("read", number, file.path);
        }
    }
    return got;
}

int rename(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    Log("rename", from, to);
    return real(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (flags != 0 && getenv("SETTINGS_INTERPOSER_NO_RENAME_NOREPLACE")) {
        errno = EINVAL;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"
