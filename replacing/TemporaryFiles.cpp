#include "TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ReplaceErrors.h"

namespace {

// Random names meet an existing one only by chance; so many in a row mean
// that something else is wrong.
constexpr int NameAttempts = 100;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is the file that `path` names now.
bool StillNamedBy(int fd, const std::string& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

void RemoveIfAbandoned(const std::string& path)
{
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid())
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    // What was opened must be what was looked at. A file whose lock is held
    // belongs to a save under way. A removal that fails leaves a stray file
    // that harms nothing, so the save goes on.
    if (::fstat(fd, &opened) == 0 && SameFile(seen, opened) && LockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

int LockRetrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

std::error_code CreateLockedTemporary(const std::string& folder, const TemporaryNaming& naming, mode_t mode, int& fd,
                                      std::string& path)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        path = folder + '/' + naming.NewName();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            path.clear();
            return LastSystemError();
        }
        // Where the file system has no locks, the file is used unlocked.
        LockRetrying(fd, LOCK_EX);
        if (StillNamedBy(fd, path))
            return {};
        ::close(fd);
    }
    // The last name tried is not ours.
    fd = -1;
    path.clear();
    return {EEXIST, std::generic_category()};
}

std::string NameOfDescriptor(int fd)
{
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && ::stat(name.c_str(), &named) == 0 && SameFile(opened, named))
        return name;
    return {};
}

int GiveName(int fd, const std::string& path)
{
    return ::linkat(AT_FDCWD, NameOfDescriptor(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

std::error_code NameUnnamedFile(int fd, const std::string& folder, const TemporaryNaming& naming, std::string& path)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        path = folder + '/' + naming.NewName();
        if (GiveName(fd, path) == 0)
            return {};
        if (errno != EEXIST) {
            path.clear();
            return LastSystemError();
        }
    }
    path.clear();
    return {EEXIST, std::generic_category()};
}

void RemoveAbandonedTemporaries(const std::string& folder, const TemporaryNaming& naming)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (naming.Names(entry->d_name))
            candidates.push_back(folder + '/' + entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& path : candidates)
        RemoveIfAbandoned(path);
}
