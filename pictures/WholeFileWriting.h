#pragma once
// Writing a finished file over an old one so that the old file survives any
// failure: the bytes go to a temporary file in the same folder, every write is
// checked to have taken all its bytes, the data is flushed to the disk, and
// only then is the old file replaced.

#include <QByteArray>
#include <QString>

// Writes `bytes` as the whole content of `path`, or raises ImageCodecError
// with the system's reason alone (the caller names the file) and leaves an
// existing file as it was.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
