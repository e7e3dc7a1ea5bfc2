#pragma once
// Replacing a file's content in one piece. The bytes go to a temporary file
// in the folder of the file replaced, which reaches the disk before it takes
// that file's name in one step (rename), so the old file survives any
// failure or kill before that, and nobody ever sees a half-written one.
//
// The temporary file is an unnamed one (O_TMPFILE) where the caller wants
// it and the file system has them: a kill then leaves nothing. Elsewhere
// (vfat, exFAT, NFS, SMB) it has a name of the caller's naming, and is
// locked while it is written (see TemporaryFiles.h). A link is followed to
// the file it names (see LinkTarget.h). The file replaced keeps its mode,
// and its owner and group as far as the user may set them.

#include <string>
#include <system_error>

#include "LinkTarget.h"
#include "TemporaryNaming.h"

class FileReplacement {
public:
    struct Options {
        // The naming of the temporary files, from the replaced file's name.
        TemporaryNaming (*naming)(std::string_view targetName) = nullptr;
        // An unnamed temporary file where the file system has them.
        bool unnamedFirst = false;
        // An existing file that the user may not write is not replaced (as
        // an editor refuses a read-only file); the system's reason is given.
        bool refuseReadOnlyTarget = false;
        // Removes first the temporary files that killed saves of the same
        // file left behind.
        bool removeAbandoned = false;
        // A loop of links, or a chain too long to be meant, names no file:
        // the name itself is replaced by the new file instead of refused.
        bool replaceLinkLoop = false;
    };

    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Without a Commit that succeeded, removes the temporary file; the old
    // file is never touched.
    ~FileReplacement();

    // Makes the temporary file for replacing `path` (bytes, as the system
    // takes them). Fails with the system's error or a ReplaceRefusal (ReplaceErrors.h).
    std::error_code Open(const std::string& path, const Options& options);

    // Where the new content goes; every write to it must be checked.
    int Descriptor() const { return fd_; }

    // Flushes the new content to the disk, then puts it in the old file's place.
    std::error_code Commit();

private:
    std::error_code CreateUnnamed(mode_t mode);
    void Discard();

    LinkTarget target_;
    TemporaryNaming naming_;
    int fd_ = -1;
    std::string temporary_;  // the temporary file's name; empty while unnamed
};
