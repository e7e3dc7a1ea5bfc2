#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "ReplaceErrors.h"
#include "TemporaryFiles.h"

namespace {

// The owner first: a change of owner clears the set-user-ID and set-group-ID
// bits, which the mode then sets again.
std::error_code KeepOwnerAndMode(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM)
            return LastSystemError();
        // Only root may give a file away; a user may still keep the group
        // where they belong to it. Otherwise the file becomes the user's own,
        // as it would with any editor.
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)
            return LastSystemError();
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? std::error_code() : LastSystemError();
}

}  // namespace

FileReplacement::~FileReplacement()
{
    Discard();
}

void FileReplacement::Discard()
{
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::error_code FileReplacement::CreateUnnamed(mode_t mode)
{
    fd_ = ::open(target_.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0)
        return LastSystemError();
    // Without /proc the file could not be given a name at the end.
    if (NameOfDescriptor(fd_).empty()) {
        Discard();
        return {EOPNOTSUPP, std::generic_category()};
    }
    // Locked as a named one would be: it gets a name of the naming for a
    // moment before it takes the old file's.
    LockRetrying(fd_, LOCK_EX);
    return {};
}

std::error_code FileReplacement::Open(const std::string& path, const Options& options)
{
    Discard();
    if (const std::error_code failure = FollowLinks(path, target_)) {
        if (!(options.replaceLinkLoop && failure == std::errc::too_many_symbolic_link_levels))
            return failure;
        // The link at the name's own place goes; the new file takes the
        // mode a new file gets, since a link's own mode means nothing.
        NameTarget(path, target_);
        target_.exists = false;
    }
    if (target_.name.empty())
        return {EISDIR, std::generic_category()};
    if (target_.exists) {
        if (S_ISDIR(target_.status.st_mode))
            return {EISDIR, std::generic_category()};
        if (!S_ISREG(target_.status.st_mode))
            return ReplaceRefusal::NotARegularFile;
        if (options.refuseReadOnlyTarget && ::access(target_.path.c_str(), W_OK) != 0)
            return LastSystemError();
    }
    naming_ = options.naming(target_.name);
    if (options.removeAbandoned)
        RemoveAbandonedTemporaries(target_.folder, naming_);
    // Until the old file's mode is copied, nobody else may read the new one.
    const mode_t mode = target_.exists ? 0600 : 0666;
    // Any failure of an unnamed file (a file system without them, an old
    // kernel) leaves the named one, whose failure is then the one reported.
    if (!options.unnamedFirst || CreateUnnamed(mode)) {
        if (const std::error_code failure = CreateLockedTemporary(target_.folder, naming_, mode, fd_, temporary_))
            return failure;
    }
    if (target_.exists) {
        if (const std::error_code failure = KeepOwnerAndMode(fd_, target_.status)) {
            Discard();
            return failure;
        }
    }
    return {};
}

std::error_code FileReplacement::Commit()
{
    // Some file systems find out that the disk is full only when the data
    // is flushed to it.
    if (::fsync(fd_) != 0)
        return LastSystemError();
    if (temporary_.empty()) {
        // A new file takes its name at once, so that not even a kill at the
        // last moment can leave anything behind.
        if (!target_.exists) {
            if (GiveName(fd_, target_.path) == 0) {
                Discard();
                return {};
            }
            // A file that came meanwhile is replaced, as it would have been a moment later.
            if (errno != EEXIST)
                return LastSystemError();
        }
        // Only a name can take another's place in one step.
        if (const std::error_code failure = NameUnnamedFile(fd_, target_.folder, naming_, temporary_))
            return failure;
    }
    if (::rename(temporary_.c_str(), target_.path.c_str()) != 0)
        return LastSystemError();
    temporary_.clear();
    Discard();
    return {};
}
