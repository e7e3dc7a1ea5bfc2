#pragma once
// The file that a save writes: a symbolic link is followed, hop by hop, to
// the file it names, so that the link stays a link and its target gets the
// new content. A link that another user made in a folder that everybody may
// write to (sticky and writable by all, such as /tmp) is not followed: the
// kernel refuses to follow it for anyone else (protected_symlinks), and this
// program reads the link itself, so it must refuse as the kernel would.

#include <sys/stat.h>

#include <string>
#include <system_error>

struct LinkTarget {
    std::string path;    // the name of the file itself, no link
    std::string folder;  // the folder that holds it ("." for a bare name)
    std::string name;    // its name in that folder
    bool exists = false;
    struct stat status {};  // when it exists
};

// Follows `path` (bytes, as the system takes them) to the file it names,
// which may not exist yet (a new file, a link to a missing file). Fails with
// the system's error (a name too long, a folder that cannot be searched, too
// many links: ELOOP) or ReplaceRefusal::LinkOfAnotherUser.
std::error_code FollowLinks(const std::string& path, LinkTarget& target);

// Sets the path, folder and name of `target` to `path` itself, unfollowed.
void NameTarget(const std::string& path, LinkTarget& target);
