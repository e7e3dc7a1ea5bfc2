#pragma once
// Opening a picture file for reading. Only a regular file is opened: a named
// pipe or a device would block the window or never end, and opening some
// devices has effects of its own.

#include <QFile>
#include <QString>

// Opens `path` into `file` for reading, or raises ImageCodecError with the
// reason alone (the caller names the file).
void OpenPictureFile(const QString& path, QFile& file);
