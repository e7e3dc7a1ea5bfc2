#pragma once
// Files for the tests: what one holds, writing one, and what a folder holds.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every byte of the file, or none when it cannot be read.
QByteArray FileBytes(const QString& path);

// Writes `bytes` as the whole file; false unless every byte was written.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// The names of every file in `folder` (hidden ones and special files too), by name.
QStringList FilesIn(const QString& folder);
