#pragma once
// Whole files for the tests: what one holds, and writing one.

#include <QByteArray>
#include <QString>

// Every byte of the file, or none when it cannot be read.
QByteArray FileBytes(const QString& path);

// Writes `bytes` as the whole file; false unless every byte was written.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
