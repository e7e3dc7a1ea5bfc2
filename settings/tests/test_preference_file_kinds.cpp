// What may stand at the preferences file's place: only a regular file within
// the size bound is read. Anything else (a named pipe, a device, a huge file,
// a folder, a link to any of them or to nothing) is set aside unread, and the
// program starts with empty preferences, without waiting.
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "FileWatching.h"
#include "PreferencesFixture.h"
#include "Probe.h"

namespace {

using PreferenceFileKinds = PreferencesFixture;
using namespace std::chrono_literals;

// A whole preferences file of exactly `size` bytes whose URL/INFO is `info`.
QByteArray ValidFile(qsizetype size, const QByteArray& info)
{
    const QByteArray head = "<plist version=\"1.0\"><dict><key>URL</key><dict><key>INFO</key><string>" + info +
                            "</string></dict><key>pad</key><string>";
    const QByteArray tail = "</string></dict></plist>";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

void MakeFifo(const QString& path)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

void MakeLink(const QString& target, const QString& path)
{
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

mode_t KindOf(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

}  // namespace

TEST_F(PreferenceFileKinds, AnythingButARegularFileWithinTheBoundIsSetAsideUnread)
{
    const QString pipe = Folder() + QStringLiteral("/pipe");
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
        mode_t kind;        // of what is set aside
        QString watched;    // must be neither opened nor read
        QString namedPipe;  // a wait for its writer must not begin
    } cases[] = {
        {"a named pipe", MakeFifo, S_IFIFO, FilePath(), FilePath()},
        {"a link to a named pipe",
         [&](const QString& path) {
             MakeFifo(pipe);
             MakeLink(QStringLiteral("pipe"), path);
         },
         S_IFLNK, pipe, pipe},
        {"a link to /dev/zero",
         [](const QString& path) { MakeLink(QStringLiteral("/dev/zero"), path); },
         S_IFLNK,
         {},
         {}},
        {"a sparse file of 512 MiB",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64(512) << 20));
         },
         S_IFREG,
         FilePath(),
         {}},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, S_IFDIR, {}, {}},
        {"a link to nothing", [](const QString& path) { MakeLink(QStringLiteral("missing"), path); }, S_IFLNK, {}, {}},
        {"a link to itself",
         [](const QString& path) { MakeLink(QStringLiteral("preferences.plist"), path); },
         S_IFLNK,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        c.make(FilePath());
        if (HasFatalFailure())
            return;
        FileAccessWatch watch;
        if (!c.watched.isEmpty())
            watch.Add(c.watched);
        {
            std::optional<NamedPipeWatchdog> watchdog;
            if (!c.namedPipe.isEmpty())
                watchdog.emplace(c.namedPipe, 5s);
            Restart();
            if (watchdog) {
                EXPECT_FALSE(watchdog->HadToEndAWait()) << "the start waited 5 s for a writer to the named pipe";
            }
        }
        EXPECT_EQ(watch.Touched(), QStringList()) << "opened or read at start";
        EXPECT_TRUE(PreferenceDomain::Standard().DictionaryRepresentation().isEmpty());
        const QStringList damaged = FolderEntries().filter(QStringLiteral("preferences.damaged-"));
        ASSERT_EQ(damaged.size(), 1) << FolderEntries().join(u' ').toStdString();
        EXPECT_EQ(KindOf(Folder() + u'/' + damaged[0]), c.kind) << "not what stood there";
        EXPECT_EQ(KindOf(FilePath()), 0u) << "still in place";

        // The next save writes a new file, not into what was set aside.
        store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("fresh"));
        EXPECT_EQ(KindOf(FilePath()), mode_t(S_IFREG));
        Restart();
        EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()),
                  QStringLiteral("fresh"));
    }
    // The link moved aside still names the device; the device is untouched.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/zero")).exists());
}

TEST_F(PreferenceFileKinds, FileUpToTheBoundIsReadAndOneByteMoreIsSetAside)
{
    for (const qsizetype size : {PreferenceDomain::MaxFileBytes, PreferenceDomain::MaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        QDir(Folder()).removeRecursively();
        WriteFile(ValidFile(size, "sized"));
        Restart();
        const bool fits = size <= PreferenceDomain::MaxFileBytes;
        EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("<empty>")),
                  fits ? QStringLiteral("sized") : QStringLiteral("<empty>"));
        EXPECT_EQ(FolderEntries().filter(QStringLiteral("preferences.damaged-")).size(), fits ? 0 : 1);
    }
}

// The file is looked at before it is opened; should the path lead elsewhere
// once opened (replaced in between), what was opened is checked again and
// read no further than one byte past the bound. A second process takes the
// detour, and counts what it reads, through the test's interposer library.
TEST_F(PreferenceFileKinds, WhatIsOpenedIsCheckedAgainAfterTheLook)
{
    const QByteArray opened = ValidFile(300, "opened instead");
    const auto fileOf = [](const QByteArray& bytes, qint64 sparseSize = 0) {
        return [=](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            if (sparseSize > 0) {
                ASSERT_TRUE(file.resize(sparseSize));
            }
        };
    };
    const struct {
        const char* what;
        QString instead;
        std::function<void(const QString& path)> make;
        QByteArray input;  // the probe's standard input
        QByteArray read;
    } cases[] = {
        {"a regular file, read as such",
         Folder() + QStringLiteral("/other.plist"),
         fileOf(opened),
         {},
         "opened instead"},
        {"a named pipe without a writer", Folder() + QStringLiteral("/pipe"), MakeFifo, {}, "<missing>"},
        {"a pipe holding a whole file", QStringLiteral("/proc/self/fd/0"), [](const QString&) {}, opened, "<missing>"},
        {"a file one byte above the bound",
         Folder() + QStringLiteral("/large.plist"),
         fileOf(ValidFile(PreferenceDomain::MaxFileBytes + 1, "opened instead")),
         {},
         "<missing>"},
        {"a sparse file of 1 GiB",
         Folder() + QStringLiteral("/huge.plist"),
         fileOf(opened, qint64(1) << 30),
         {},
         "<missing>"},
    };
    const QString log = configHome_.path() + QStringLiteral("/calls.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Folder()).removeRecursively();
        QFile::remove(log);
        WriteFile(ValidFile(300, "looked at"));
        c.make(c.instead);
        if (HasFatalFailure())
            return;
        const QByteArray output = RunProbe({QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")},
                                           Interposed({QStringLiteral("SETTINGS_INTERPOSER_OPEN=") + FilePath(),
                                                       QStringLiteral("SETTINGS_INTERPOSER_OPEN_INSTEAD=") + c.instead,
                                                       QStringLiteral("SETTINGS_INTERPOSER_LOG=") + log,
                                                       QStringLiteral("SETTINGS_INTERPOSER_LOG_READS_OF=") + c.instead},
                                                      c.input));
        EXPECT_EQ(output, c.read);
        QFile calls(log);
        qint64 bytesRead = 0;
        if (calls.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : calls.readAll().split('\n')) {
                if (line.startsWith("read "))
                    bytesRead += line.split(' ')[1].toLongLong();
            }
        }
        EXPECT_LE(bytesRead, PreferenceDomain::MaxFileBytes + 1) << "read beyond the bound";
    }
}
