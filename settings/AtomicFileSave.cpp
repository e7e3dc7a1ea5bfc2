#include "AtomicFileSave.h"

#include <QFile>
#include <cerrno>
#include <unistd.h>

#include "FileReplacement.h"
#include "LinkTarget.h"
#include "TemporaryFiles.h"

namespace {

TemporaryNaming SavingNaming(std::string_view targetName)
{
    return {std::string(targetName) + ".saving-", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 6};
}

// The preferences are small and read at every start: a named temporary file
// whose remains that start clears away is enough. A loop of links at the
// file's place is replaced, so that the preferences are saved again.
const FileReplacement::Options Options{.naming = SavingNaming, .replaceLinkLoop = true};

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
    FileReplacement replacement;
    if (replacement.Open(QFile::encodeName(path).toStdString(), Options))
        return false;
    return WriteAll(replacement.Descriptor(), bytes) && !replacement.Commit();
}

void RemoveAbandonedTemporaries(const QString& path)
{
    LinkTarget target;
    if (!FollowLinks(QFile::encodeName(path).toStdString(), target))
        ::RemoveAbandonedTemporaries(target.folder, SavingNaming(target.name));
}

}  // namespace AtomicFileSave
