#include "WholeFileWriting.h"

#include <QFile>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>

#include "ImageCodecError.h"

namespace {

// QSaveFile words some refusals in its own terms ("Existing file ... is not
// writable"); where the system can say why (a read-only file system), its
// reason is the one the user needs.
QString OpenFailureReason(const QString& path, const QSaveFile& file)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno != ENOENT)
        return SystemReason(errno);
    return file.errorString();
}

}  // namespace

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    // Left without a commit, the save file removes its temporary file and
    // never touches the old one.
    QSaveFile file(path);
    // Unbuffered, so that every shortfall shows at the write that met it
    // rather than in a flush whose error the commit would not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ImageCodecError(OpenFailureReason(path, file));
    qint64 written = 0;
    while (written < bytes.size()) {
        // A write that meets a full disk first takes what still fits without
        // an error; the next one fails and carries the system's reason.
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            throw ImageCodecError(file.errorString());
        written += count;
    }
    // Some file systems find out that the disk is full only when the data is
    // flushed to it, and the commit ignores a failed flush to the disk.
    if (::fsync(file.handle()) != 0)
        throw ImageCodecError(SystemReason(errno));
    if (!file.commit())
        throw ImageCodecError(file.errorString());
}
