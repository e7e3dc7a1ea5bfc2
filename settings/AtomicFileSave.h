#pragma once
#include <QByteArray>
#include <QString>

// Replacing the preferences file's content in one step, and clearing away
// what a replace that was killed half-way left behind. The temporary files
// are named "<file name>.saving-XXXXXX" (six letters or digits) and lie beside
// the file; a symbolic link is followed to the file it names, which is the one
// replaced and keeps its mode (see FileReplacement.h, shared with the picture
// writers).
namespace AtomicFileSave {

// Writes `bytes` to a new temporary file, flushes it to disk and renames it
// over `path`, so a crash leaves the old content or the new, never a mixture.
// Answers whether that succeeded; on failure `path` is as it was and the
// temporary file is gone.
bool ReplaceFile(const QString& path, const QByteArray& bytes);

// Removes the temporary files that ReplaceFile left beside `path` when its
// process ended during the replace. A replace under way in another process
// holds a lock on its temporary file, which keeps that file.
void RemoveAbandonedTemporaries(const QString& path);

}  // namespace AtomicFileSave
