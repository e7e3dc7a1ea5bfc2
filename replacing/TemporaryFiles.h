#pragma once
// Named temporary files beside the file a save replaces. Each is locked
// (flock) by the process that writes it, from its creation until it bears
// the file's name, so that another process can tell a save under way from
// the remains of a killed one: only a file whose lock is free is abandoned.
// On a file system without locks nobody can lock, and every temporary file
// is left alone.

#include <sys/types.h>

#include <string>
#include <system_error>

#include "TemporaryNaming.h"

// Creates a new file of `naming` in `folder` with `mode`, opened for writing
// and locked; answers its descriptor in `fd` and its name in `path`. A file
// that another process removed between its creation and the lock (taking it
// for abandoned) is not used: another is made.
std::error_code CreateLockedTemporary(const std::string& folder, const TemporaryNaming& naming, mode_t mode, int& fd,
                                      std::string& path);

// Gives the open file `fd`, which has no name yet (O_TMPFILE), the name
// `path`, which must be free: 0, or -1 with errno set.
int GiveName(int fd, const std::string& path);

// Gives the open file `fd`, which has no name yet, a new name of `naming` in
// `folder`, answered in `path`.
std::error_code NameUnnamedFile(int fd, const std::string& folder, const TemporaryNaming& naming, std::string& path);

// The name through which the open file `fd` can be given a name
// (/proc/self/fd/N), or empty when the system has no such name for it.
std::string NameOfDescriptor(int fd);

// Removes the files of `naming` in `folder` that a save killed half-way left
// behind: regular files of this user whose lock is free. Nothing else is
// opened or removed: not a file under way in another process, not another
// user's, not a link, a named pipe or a device.
void RemoveAbandonedTemporaries(const std::string& folder, const TemporaryNaming& naming);

// flock, again when a signal cut it short.
int LockRetrying(int fd, int operation);
