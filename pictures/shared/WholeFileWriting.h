#pragma once
// Writing files so that nothing is lost: every write is checked to have taken
// all its bytes, and a file is written over an old one in one piece. The
// bytes go to a temporary file in the same folder, are flushed to the disk,
// and only then does the file take the old one's place, so the old file
// survives any failure before that (see FileReplacement.h: an unnamed
// temporary file where the file system has them, else a short hidden one
// that the next save of the same file clears away should a kill leave it; a
// link followed to its file; the old file's mode and owner kept).

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include "FileReplacement.h"
#include "SaveProgress.h"

// Writes all `size` bytes at the device's position, or raises
// ImageCodecError with the device's reason (the system's, for a file).
void WriteAll(QIODevice& device, const char* data, qint64 size);
// The same for the write functions that a C library calls, which must not
// raise: false when the bytes could not all be written, the reason kept by
// the device for RaiseWriteFailure.
bool TryWriteAll(QIODevice& device, const char* data, qint64 size);

// For use when a library that writes through the device has failed: raises
// the device's own reason for a failed write (a full disk), if it has one.
void RaiseWriteFailure(const QIODevice& device);

// A file written over an old one in one piece. Every error raises
// ImageCodecError with the system's reason alone (the caller names the file).
// Left without Commit, it removes its temporary file and never touches the
// old one. A name is opened as its bytes (FileNameBytes), never through Qt's
// conversion, which loses the bytes that are not UTF-8.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);

    // Where the file's bytes go, in order or through seeks. Writes to it
    // must be checked: WriteAll, or RaiseWriteFailure after a library failed.
    QIODevice& Device() { return file_; }

    // Starts putting what has been written so far on the disk, without
    // waiting for it, so that Commit has less left to wait for.
    void StartWriteback();

    // Flushes the whole file to the disk, then puts it in the old one's place.
    void Commit();

private:
    FileReplacement replacement_;
    // Over the replacement's descriptor, which it leaves open.
    QFile file_;
};

// Writes `bytes` as the whole content of `path`; `progress` follows the
// bytes written.
void WriteWholeFile(const QString& path, const QByteArray& bytes, const SaveProgress& progress = {});
