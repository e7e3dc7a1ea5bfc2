#include "WholeFileWriting.h"

#include <fcntl.h>

#include <algorithm>

#include "FileNameBytes.h"
#include "ImageCodecError.h"
#include "ReplaceErrors.h"

namespace {

const FileReplacement::Options SaveOptions{
    .naming = ShortHiddenNaming,
    .unnamedFirst = true,
    // Like an editor, a save does not replace a file that the user may not write.
    .refuseReadOnlyTarget = true,
    .removeAbandoned = true,
};

// The replacing library's refusals, or the system's error.
[[noreturn]] void Fail(const std::error_code& failure)
{
    if (failure == ReplaceRefusal::NotARegularFile)
        throw ImageCodecError(RefusalReason::SaveTargetNotRegular);
    if (failure == ReplaceRefusal::LinkOfAnotherUser)
        throw ImageCodecError(RefusalReason::LinkOfAnotherUser);
    throw ImageCodecError(Refusal(failure));
}

// A write that failed, with the device's reason.
[[noreturn]] void FailWrite(const QIODevice& device)
{
    throw ImageCodecError(Refusal(RefusalReason::WriteFailed, device.errorString()));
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
        FailWrite(device);
}

void RaiseWriteFailure(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError)
        FailWrite(*file);
}

WholeFileWriter::WholeFileWriter(const QString& path)
{
    if (const std::error_code failure = replacement_.Open(FileNameBytes(path).toStdString(), SaveOptions))
        Fail(failure);
    // Unbuffered, so that every shortfall shows at the write that met it
    // rather than in a flush whose error the commit would not report.
    if (!file_.open(replacement_.Descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle))
        throw ImageCodecError(Refusal(RefusalReason::FileNotOpened, file_.errorString()));
}

void WholeFileWriter::StartWriteback()
{
    // Only a head start: whatever goes wrong on the way to the disk is
    // reported by the flush in Commit.
    ::sync_file_range(replacement_.Descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void WholeFileWriter::Commit()
{
    file_.close();
    if (const std::error_code failure = replacement_.Commit())
        Fail(failure);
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
