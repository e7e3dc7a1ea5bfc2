#include "LinkTarget.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "ReplaceErrors.h"

namespace {

// As many links as the kernel follows in one name.
constexpr int MaxHops = 40;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for following a link in a sticky folder that everybody
// may write to: only its owner, or the folder's, may have it followed.
std::error_code CheckFollowable(const struct stat& link, const std::string& folder)
{
    struct stat shared {};
    if (::stat(folder.c_str(), &shared) != 0)
        return LastSystemError();
    const bool openToEveryone = (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH);
    if (openToEveryone && link.st_uid != ::geteuid() && link.st_uid != shared.st_uid)
        return ReplaceRefusal::LinkOfAnotherUser;
    return {};
}

// Where a link's content leads, seen from the folder that holds the link.
std::string Beside(const std::string& folder, const std::string& content)
{
    if (content.starts_with('/') || folder == ".")
        return content;
    return folder == "/" ? '/' + content : folder + '/' + content;
}

std::error_code ReadLink(const std::string& link, std::string& content)
{
    char bytes[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), bytes, sizeof bytes);
    if (length < 0)
        return LastSystemError();
    if (std::size_t(length) == sizeof bytes)
        return {ENAMETOOLONG, std::generic_category()};
    content.assign(bytes, std::size_t(length));
    return {};
}

}  // namespace

std::error_code FollowLinks(const std::string& path, LinkTarget& target)
{
    std::string current = path;
    for (int hop = 0;; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            // A missing file is where a new one goes; any other failure
            // (a name too long, a folder that cannot be searched) is the answer.
            if (errno != ENOENT)
                return LastSystemError();
            target.exists = false;
            break;
        }
        if (!S_ISLNK(status.st_mode)) {
            target.exists = true;
            target.status = status;
            break;
        }
        if (hop == MaxHops)
            return {ELOOP, std::generic_category()};
        const std::string folder = FolderOf(current);
        if (const std::error_code refused = CheckFollowable(status, folder))
            return refused;
        std::string content;
        if (const std::error_code failure = ReadLink(current, content))
            return failure;
        current = Beside(folder, content);
    }
    NameTarget(current, target);
    return {};
}

void NameTarget(const std::string& path, LinkTarget& target)
{
    target.path = path;
    target.folder = FolderOf(path);
    target.name = path.substr(path.rfind('/') + 1);  // npos + 1 is 0: a bare name
}
