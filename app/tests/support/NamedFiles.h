#pragma once
// Files whose names are bytes that need not be UTF-8, made and read through
// the system's calls on those very bytes: Qt's own file calls would turn such
// a name into its lossy twin (each byte that is not UTF-8 as U+FFFD).

#include <QByteArray>
#include <QImage>
#include <QString>

// The held name (FileNameBytes.h) of `name`, given as bytes, in `folder`.
QString NameIn(const QString& folder, const QByteArray& name);

// Writes `bytes` as the whole file of exactly that name; false on failure.
bool WriteNamedFile(const QString& name, const QByteArray& bytes);
// Every byte of the file of exactly that name; null when there is none.
QByteArray NamedFileBytes(const QString& name);
// True when something has exactly that name (a symbolic link counts itself).
bool NamedFileExists(const QString& name);
// Makes the folder of exactly that name.
bool MakeNamedFolder(const QString& name);
// Removes everything inside the folder, whatever its names.
void RemoveNamedFolderContent(const QString& folder);

// The picture as a PNG file's bytes, written by Qt's writer (not by the
// program's own, whose bytes a save by the program would repeat).
QByteArray QtPngBytes(const QImage& picture);
