#include "AtomicFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TemporaryMarker = QStringLiteral(".saving-");
constexpr int RandomLength = 6;
constexpr char16_t RandomAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The file a save replaces: a symbolic link is followed to the file it
// names, so the link itself stays. A chain too long to be meant is not.
QFileInfo FinalTarget(const QString& path)
{
    QFileInfo info(path);
    for (int hop = 0; hop < 40 && info.isSymLink(); ++hop)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? QFileInfo(path) : info;
}

QByteArray NewTemporaryName(const QFileInfo& target)
{
    QString name = target.absolutePath() + u'/' + target.fileName() + TemporaryMarker;
    for (int i = 0; i < RandomLength; ++i)
        name += QChar(RandomAlphabet[QRandomGenerator::global()->bounded(int(std::size(RandomAlphabet)) - 1)]);
    return QFile::encodeName(name);
}

int FlockRetrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates a temporary file that a process starting meanwhile cannot take for
// abandoned: it is locked, and still bears its name once the lock is held
// (such a process may have removed it between its creation and the lock).
// Where the file system has no locks, the cleaner cannot lock either and
// leaves every temporary file alone, so the file is used unlocked.
std::optional<int> CreateLockedTemporary(const QFileInfo& target, bool targetExists, QByteArray& name)
{
    // Until the old file's permissions are copied, nobody else may read the new one.
    const mode_t mode = targetExists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = NewTemporaryName(target);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        FlockRetrying(fd, LOCK_EX);
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && SameFile(opened, named))
            return fd;
        ::close(fd);
    }
    return std::nullopt;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0)
            done += written;
        else if (!(written < 0 && errno == EINTR))
            return false;
    }
    return true;
}

}  // namespace

namespace AtomicFileSave {

bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target = FinalTarget(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    struct stat old {};
    const bool targetExists = ::stat(targetName.constData(), &old) == 0;
    QByteArray temporary;
    const std::optional<int> fd = CreateLockedTemporary(target, targetExists, temporary);
    if (!fd)
        return false;
    // The lock is held until the file bears its final name.
    const bool replaced = (!targetExists || ::fchmod(*fd, old.st_mode & 07777) == 0) && WriteAll(*fd, bytes) &&
                          ::fsync(*fd) == 0 && ::rename(temporary.constData(), targetName.constData()) == 0;
    if (!replaced)
        ::unlink(temporary.constData());
    ::close(*fd);
    return replaced;
}

void RemoveAbandonedTemporaries(const QString& path)
{
    const QFileInfo target = FinalTarget(path);
    const QString prefix = target.fileName() + TemporaryMarker;
    const QRegularExpression pattern(
        QStringLiteral("^%1[A-Za-z0-9]{%2}$").arg(QRegularExpression::escape(prefix)).arg(RandomLength));
    const QDir folder(target.absolutePath());
    const QStringList candidates = folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        if (!pattern.match(name).hasMatch())
            continue;
        // Only regular files, which this program makes there: anything else
        // (a link, a named pipe, a device) is neither opened nor removed.
        const QByteArray entry = QFile::encodeName(folder.filePath(name));
        struct stat seen {};
        if (::lstat(entry.constData(), &seen) != 0 || !S_ISREG(seen.st_mode))
            continue;
        const int fd = ::open(entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // What was opened must be what was looked at. A file whose lock is
        // held belongs to a save under way. A removal that fails leaves a
        // stray file that harms nothing, so a start goes on.
        if (::fstat(fd, &opened) == 0 && SameFile(seen, opened) && FlockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.constData());
        ::close(fd);
    }
}

}  // namespace AtomicFileSave
