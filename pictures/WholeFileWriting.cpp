#include "WholeFileWriting.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FileNameBytes.h"
#include "ImageCodecError.h"

namespace {

// QSaveFile words some refusals in its own terms ("Existing file ... is not
// writable"); where the system can say why (a read-only file system), its
// reason is the one the user needs.
QString OpenFailureReason(const QString& path, const QSaveFile& file)
{
    if (::access(FileNameBytes(path).constData(), W_OK) != 0 && errno != ENOENT)
        return SystemReason(errno);
    return file.errorString();
}

// A write of a finished file takes at most this much, so that a slow disk
// shows its progress.
constexpr qint64 WriteBytes = qint64{8} << 20;

}  // namespace

bool TryWriteAll(QIODevice& device, const char* data, qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        // A write that meets a full disk first takes what still fits without
        // an error; the next one fails and carries the system's reason.
        const qint64 count = device.write(data + written, size - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

void WriteAll(QIODevice& device, const char* data, qint64 size)
{
    if (!TryWriteAll(device, data, size))
        throw ImageCodecError(device.errorString());
}

void RaiseWriteFailure(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError)
        throw ImageCodecError(file->errorString());
}

WholeFileWriter::WholeFileWriter(const QString& path) : file_(path)
{
    // Unbuffered, so that every shortfall shows at the write that met it
    // rather than in a flush whose error the commit would not report.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ImageCodecError(OpenFailureReason(path, file_));
}

void WholeFileWriter::StartWriteback()
{
    // Only a head start: whatever goes wrong on the way to the disk is
    // reported by the flush in Commit.
    ::sync_file_range(file_.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void WholeFileWriter::Commit()
{
    // Some file systems find out that the disk is full only when the data is
    // flushed to it, and the commit ignores a failed flush to the disk.
    if (::fsync(file_.handle()) != 0)
        throw ImageCodecError(SystemReason(errno));
    if (!file_.commit())
        throw ImageCodecError(file_.errorString());
}

void WriteWholeFile(const QString& path, const QByteArray& bytes, const SaveProgress& progress)
{
    WholeFileWriter file(path);
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = std::min(WriteBytes, bytes.size() - written);
        WriteAll(file.Device(), bytes.constData() + written, count);
        written += count;
        ReportPart(progress, written, bytes.size());
    }
    file.Commit();
}
