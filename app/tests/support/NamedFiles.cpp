/*
 * Makes, reads and removes test files by the exact bytes FileNameBytes gives for a held name,
 * through POSIX open, read, write, lstat, mkdir and nftw. NameIn builds such a name from a folder
 * and raw name bytes.
 */
#include "NamedFiles.h"

#include <QBuffer>
#include <QFile>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "FileNameBytes.h"

QString NameIn(const QString& folder, const QByteArray& name)
{
    // The folder becomes local bytes and is joined by a slash to the raw name. FileNameFromBytes
    // turns the result back into a held name.
    return FileNameFromBytes(QFile::encodeName(folder) + '/' + name);
}

bool WriteNamedFile(const QString& name, const QByteArray& bytes)
{
    const int descriptor = ::open(FileNameBytes(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    // A short write counts as failure. The descriptor is closed either way, and a failed close
    // also makes the result false.
    const bool written = ::write(descriptor, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(descriptor) == 0 && written;
}

QByteArray NamedFileBytes(const QString& name)
{
    const int descriptor = ::open(FileNameBytes(name).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return QByteArray();
    // Starts non-null but empty, so an empty file returns an empty array while a missing file
    // returns a null one.
    QByteArray bytes("");
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::read(descriptor, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, got);
    ::close(descriptor);
    // A read error returns null, even after part of the file was read.
    return got < 0 ? QByteArray() : bytes;
}

bool NamedFileExists(const QString& name)
{
    struct stat info {};
    return ::lstat(FileNameBytes(name).constData(), &info) == 0;
}

bool MakeNamedFolder(const QString& name)
{
    return ::mkdir(FileNameBytes(name).constData(), 0755) == 0;
}

void RemoveNamedFolderContent(const QString& folder)
{
    const auto remove = [](const char* path, const struct stat*, int, FTW* at) {
        // Level 0 is the folder itself, which stays. FTW_DEPTH visits contents before their
        // folder, so each folder is empty when removed, and FTW_PHYS removes links without
        // following them.
        if (at->level > 0)
            ::remove(path);
        return 0;
    };
    ::nftw(FileNameBytes(folder).constData(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

QByteArray QtPngBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    return bytes;
}
