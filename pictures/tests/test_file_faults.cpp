// Picture files under faults of the file system, most in a second process
// (the picture probe): a save that runs out of room, or whose flush to the
// disk or final step fails, leaves the old file byte for byte and names the
// system's reason, with unnamed temporary files and without (as on vfat,
// exFAT, NFS and SMB); saves killed half-way leave at most one temporary
// file, which the next save of the same file removes, and nothing else is
// ever removed; names of the most bytes the system allows are replaced; a
// link that another user made in a folder open to everyone is not followed;
// a replaced file keeps its mode and, as far as the user may set them, its
// owner and group. What is not a regular file, or is too large for any
// picture, is refused at once without being read.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FileNameBytes.h"
#include "PictureFiles.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "SpecialFiles.h"
#include "TemporaryNaming.h"
#include "TestFiles.h"
#include "TestPicture.h"

namespace {

// Users and groups that the tests give files to, or become (as root).
constexpr uid_t OtherUser = 12345;
constexpr gid_t OtherGroup = 23456;
constexpr uid_t ProbeUser = 1000;

// What a run of the probe printed and how it ended.
struct ProbeResult {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// The probe's environment: the test's, with the faults of the disk that it
// plants (see DiskFaults.cpp) and the user it becomes, when not empty.
QProcessEnvironment ProbeEnvironment(const QStringList& faults, const QString& user = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!faults.isEmpty())
        environment.insert("PICTURE_PROBE_FAULT", faults.join(u','));
    if (!user.isEmpty())
        environment.insert("PICTURE_PROBE_USER", user);
    return environment;
}

// The faults planted with unnamed temporary files refused, or not.
QStringList Faults(const QString& fault, bool unnamedRefused)
{
    QStringList faults;
    if (!fault.isEmpty())
        faults << fault;
    if (unnamedRefused)
        faults << "unnamed";
    return faults;
}

ProbeResult RunProbe(const QStringList& arguments, const QProcessEnvironment& environment = ProbeEnvironment({}))
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(PICTURE_PROBE), arguments);
    ProbeResult result;
    // Far more than a load or save of these small files takes, even under the sanitizers.
    result.finished = probe.waitForFinished(20'000);
    if (!result.finished) {
        probe.kill();
        probe.waitForFinished();
        return result;
    }
    result.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    result.output = QString::fromUtf8(probe.readAllStandardOutput());
    return result;
}

// Every encoded file of this picture is some hundred kilobytes, so that a
// limit can fall anywhere inside it.
QImage NoisyPicture()
{
    return ::NoisyPicture(320, 240);
}

// Writes that picture as the probe's source, source.png in `dir`.
QString WriteSource(const QTemporaryDir& dir)
{
    const QString source = dir.filePath("source.png");
    SaveImageFile(NoisyPicture(), source);
    return source;
}

const char* const Formats[] = {"jpg", "png", "bmp", "tif", "jp2"};

// The names in `folder` as the system holds them, bytes that are not UTF-8
// included, by name.
QList<QByteArray> EntryNames(const QString& folder)
{
    QList<QByteArray> names;
    DIR* listing = opendir(FileNameBytes(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary files of saves of `fileName` that lie in `folder`.
QStringList TemporariesOf(const QString& folder, const QString& fileName)
{
    const TemporaryNaming naming = ShortHiddenNaming(FileNameBytes(fileName).toStdString());
    QStringList found;
    for (const QString& name : FilesIn(folder)) {
        if (naming.Names(name.toStdString()))
            found << name;
    }
    return found;
}

struct stat StatusOf(const QString& path)
{
    struct stat status {};
    lstat(FileNameBytes(path).constData(), &status);
    return status;
}

// Whether the descriptor `fd` of the process whose /proc folder is
// `process` is open for writing only, as the temporary file of a save is
// (the clean-up opens the temporary files of killed saves to read).
bool OpenForWritingOnly(const QString& process, const QString& fd)
{
    QFile information(process + "/fdinfo/" + fd);
    if (!information.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : information.readAll().split('\n')) {
        if (line.startsWith("flags:"))
            return (line.mid(6).trimmed().toUInt(nullptr, 8) & O_ACCMODE) == O_WRONLY;
    }
    return false;
}

// Waits until the process `pid` has a file in `folder` open for writing,
// which a save has from the creation of its temporary file until it is
// done; false when that does not come within 20 s.
bool WaitForFileWrittenIn(qint64 pid, const QString& folder)
{
    const QString process = QString("/proc/%1").arg(pid);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20'000) {
        for (const QString& fd : QDir(process + "/fd").entryList(QDir::System | QDir::Files)) {
            char opened[4096];
            const ssize_t length = readlink(FileNameBytes(process + "/fd/" + fd).constData(), opened, sizeof opened);
            if (length > 0 && QByteArray(opened, length).startsWith(FileNameBytes(folder) + '/') &&
                OpenForWritingOnly(process, fd))
                return true;
        }
        usleep(200);
    }
    return false;
}

}  // namespace

class TestFileFaults : public QObject {
    Q_OBJECT
private slots:
    // Every format, with the file size limit at several points of the encoded
    // file: the save fails with the system's reason and the old file stays.
    void saveThatRunsOutOfRoom_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("fromStart");  // the limit from the start, or -1
        QTest::addColumn<qint64>("belowEnd");   // else the limit below the encoded size
        QTest::addColumn<bool>("unnamedRefused");
        for (const bool refused : {false, true}) {
            const char* files = refused ? ", no unnamed files" : "";
            for (const char* format : Formats) {
                QTest::addRow("%s, no room at all%s", format, files) << format << qint64(0) << qint64(0) << refused;
                QTest::addRow("%s, 7 bytes%s", format, files) << format << qint64(7) << qint64(0) << refused;
                QTest::addRow("%s, 16 KiB%s", format, files) << format << qint64(16384) << qint64(0) << refused;
                QTest::addRow("%s, 64 KiB short%s", format, files) << format << qint64(-1) << qint64(65536) << refused;
                QTest::addRow("%s, 4 KiB short%s", format, files) << format << qint64(-1) << qint64(4096) << refused;
                QTest::addRow("%s, 1 byte short%s", format, files) << format << qint64(-1) << qint64(1) << refused;
            }
        }
    }
    void saveThatRunsOutOfRoom()
    {
        QFETCH(QString, format);
        QFETCH(qint64, fromStart);
        QFETCH(qint64, belowEnd);
        QFETCH(bool, unnamedRefused);
        QTemporaryDir dir;
        const QString source = WriteSource(dir);
        const QString reference = dir.filePath("reference." + format);
        SaveImageFile(NoisyPicture(), reference);
        const qint64 encodedSize = QFileInfo(reference).size();
        QVERIFY2(encodedSize > 100'000, qPrintable(QString("only %1 bytes").arg(encodedSize)));
        const qint64 limit = fromStart >= 0 ? fromStart : encodedSize - belowEnd;

        const QString target = dir.filePath("old." + format);
        const QByteArray old = "an older picture that a failed save must leave as it was";
        QVERIFY(WriteFileBytes(target, old));
        const ProbeResult result =
            RunProbe({"save", source, target, QString::number(limit)}, ProbeEnvironment(Faults({}, unnamedRefused)));
        QVERIFY2(result.finished, "the save did not end");
        QCOMPARE(result.exitCode, 1);
        const QString expected = QString("Cannot save the picture \"%1\": File too large").arg(target);
        QCOMPARE(result.output, expected);
        QCOMPARE(FileBytes(target), old);
        // No temporary file is left behind.
        QCOMPARE(FilesIn(dir.path()), (QStringList{"old." + format, "reference." + format, "source.png"}));
    }

    // With room for exactly the encoded file, the save replaces the old file.
    void saveWithJustEnoughRoom_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* format : Formats)
            QTest::newRow(format) << format;
    }
    void saveWithJustEnoughRoom()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QImage picture = NoisyPicture();
        const QString source = WriteSource(dir);
        const QString reference = dir.filePath("reference." + format);
        SaveImageFile(picture, reference);
        const QString target = dir.filePath("old." + format);
        QVERIFY(WriteFileBytes(target, "an older picture"));
        const ProbeResult result = RunProbe({"save", source, target, QString::number(QFileInfo(reference).size())});
        QVERIFY2(result.finished, "the save did not end");
        QCOMPARE(result.output, QString("saved"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(FileBytes(target), FileBytes(reference));
        if (format != "jpg")
            QCOMPARE(LoadImageFile(target), picture);
        QCOMPARE(FilesIn(dir.path()), (QStringList{"old." + format, "reference." + format, "source.png"}));
    }

    // The two last steps of a save can fail although every write succeeded:
    // the flush to the disk (a disk that finds out only then that it is
    // full, or fails), and the step that puts the new file in the old one's
    // place. Either failure is reported and leaves the old file byte for
    // byte, for a new name as for an existing one, in every format.
    void saveWhoseLastStepsFail_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("unnamedRefused");
        for (const bool refused : {false, true}) {
            const char* files = refused ? ", no unnamed files" : "";
            for (const char* format : Formats) {
                for (const char* fault : {"flush", "commit"}) {
                    QTest::addRow("%s, %s fails, existing file%s", format, fault, files)
                        << format << fault << true << refused;
                    QTest::addRow("%s, %s fails, new file%s", format, fault, files)
                        << format << fault << false << refused;
                }
            }
        }
    }
    void saveWhoseLastStepsFail()
    {
        QFETCH(QString, format);
        QFETCH(QString, fault);
        QFETCH(bool, existing);
        QFETCH(bool, unnamedRefused);
        QTemporaryDir dir;
        const QString source = WriteSource(dir);
        const QString target = dir.filePath("target." + format);
        const QByteArray old = "an older picture that a failed save must leave as it was";
        if (existing)
            QVERIFY(WriteFileBytes(target, old));
        const ProbeResult result = RunProbe({"save", source, target, QString::number(1 << 30)},
                                            ProbeEnvironment(Faults(fault, unnamedRefused)));
        QVERIFY2(result.finished, "the save did not end");
        QCOMPARE(result.output, QString("Cannot save the picture \"%1\": Input/output error").arg(target));
        QCOMPARE(result.exitCode, 1);
        if (existing) {
            QCOMPARE(FileBytes(target), old);
            QCOMPARE(FilesIn(dir.path()), (QStringList{"source.png", "target." + format}));
        } else {
            QCOMPARE(FilesIn(dir.path()), QStringList{"source.png"});
        }
    }

    // Every name that the system accepts can be replaced: the temporary
    // file's name is short whatever the picture's, unnamed files or not.
    void longNamesAreReplaced_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("unnamedRefused");
        const auto padded = [](const QByteArray& start, int bytes) {
            return start + QByteArray(bytes - start.size() - 4, 'x') + ".png";
        };
        for (const bool refused : {false, true}) {
            for (const int bytes : {248, 249, 250, 254, 255})
                QTest::addRow("%d bytes%s", bytes, refused ? ", no unnamed files" : "")
                    << padded("long", bytes) << refused;
        }
        QTest::newRow("255 bytes, two-byte letters") << QByteArray("\xc3\xa9").repeated(125) + "x.png" << false;
        QTest::newRow("255 bytes, one of them not UTF-8") << padded("caf\xe9", 255) << false;
    }
    void longNamesAreReplaced()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, unnamedRefused);
        QTemporaryDir dir;
        const QString path = dir.filePath(FileNameFromBytes(name));
        SaveImageFile(TestPicture(6, 5), path);
        QImage expected = TestPicture(7, 3);
        if (unnamedRefused) {
            const QString source = WriteSource(dir);
            const ProbeResult result = RunProbe({"save", source, path, QString::number(1 << 30)},
                                                ProbeEnvironment(Faults({}, unnamedRefused)));
            QCOMPARE(result.output, QString("saved"));
            QVERIFY(QFile::remove(source));
            expected = NoisyPicture();
        } else {
            SaveImageFile(expected, path);
        }
        QCOMPARE(LoadImageFile(path), expected);
        QCOMPARE(EntryNames(dir.path()), QList<QByteArray>{name});
        // QTemporaryDir would not find a name that is not UTF-8.
        QCOMPARE(unlink(FileNameBytes(path).constData()), 0);
    }

    // A name longer than the system allows fails with the system's reason.
    void nameTooLongFailsWithTheReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString(252, u'x') + ".png");
        try {
            SaveImageFile(TestPicture(4, 4), path);
            QFAIL("the save should have failed");
        } catch (const ImageCodecError& error) {
            QCOMPARE(error.Why(), SystemRefusal(ENAMETOOLONG));
        }
        QCOMPARE(EntryNames(dir.path()), QList<QByteArray>());
    }

    // Links that lead round in a circle end the save at once with the
    // system's reason, as the system's own following of them would.
    void linksInACircleFailWithTheReason()
    {
        QTemporaryDir dir;
        const QString source = WriteSource(dir);
        const QString first = dir.filePath("first.png"), second = dir.filePath("second.png");
        QVERIFY(QFile::link(second, first));
        QVERIFY(QFile::link(first, second));
        const ProbeResult result = RunProbe({"save", source, first, QString::number(1 << 30)});
        QVERIFY2(result.finished, "the save did not end");
        QCOMPARE(result.output,
                 QString("Cannot save the picture \"%1\": Too many levels of symbolic links").arg(first));
        QCOMPARE(QFile::symLinkTarget(first), second);
        QCOMPARE(FilesIn(dir.path()), (QStringList{"first.png", "second.png", "source.png"}));
    }

    // Saves killed while they write, 20 in a row: with unnamed temporary
    // files nothing is left; without them each kill leaves its temporary
    // file, which the next save of the same file removes, so that never more
    // than one lies beside the picture. The picture is always the old one or
    // a whole new one.
    void killedSavesLeaveAtMostOneTemporaryFile_data()
    {
        QTest::addColumn<bool>("unnamedRefused");
        QTest::newRow("unnamed temporary files") << false;
        QTest::newRow("no unnamed temporary files") << true;
    }
    void killedSavesLeaveAtMostOneTemporaryFile()
    {
        QFETCH(bool, unnamedRefused);
        QTemporaryDir dir;
        const QString target = dir.filePath("picture.png");
        const QByteArray old = "an older picture";
        QVERIFY(WriteFileBytes(target, old));
        const QStringList save = {"save-noise", "2000", "1500", target};
        const int rounds = 20;
        int interrupted = 0, leftBehind = 0;
        for (int round = 0; round < rounds; ++round) {
            const ino_t before = StatusOf(target).st_ino;
            QProcess probe;
            probe.setProcessEnvironment(ProbeEnvironment(Faults({}, unnamedRefused)));
            probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            probe.start(QStringLiteral(PICTURE_PROBE), save);
            QVERIFY2(probe.waitForReadyRead(20'000), "the probe did not start its save");
            QVERIFY2(WaitForFileWrittenIn(probe.processId(), dir.path()), "the save wrote no file");
            probe.kill();
            probe.waitForFinished();
            const QStringList temporaries = TemporariesOf(dir.path(), "picture.png");
            QVERIFY2(temporaries.size() <= (unnamedRefused ? 1 : 0),
                     qPrintable(QString("round %1: %2").arg(round).arg(temporaries.join(' '))));
            QCOMPARE(FilesIn(dir.path()).size(), 1 + temporaries.size());
            leftBehind += int(temporaries.size());
            interrupted += StatusOf(target).st_ino == before;
            const QByteArray now = FileBytes(target);
            QVERIFY2(now == old || now.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)), "a picture cut short");
        }
        qInfo("%d of %d saves killed before they were done; %d temporary files left behind in all, each removed "
              "by the next save",
              interrupted, rounds, leftBehind);
        // The kill follows the opening of the temporary file at once; the
        // save then has megabytes to encode and write.
        QVERIFY2(interrupted >= rounds / 2, qPrintable(QString("only %1 saves interrupted").arg(interrupted)));
        if (unnamedRefused)
            QVERIFY2(leftBehind > 0, "no kill left a named temporary file: the unnamed ones were not refused");
        const ProbeResult result =
            RunProbe({"save-noise", "20", "15", target}, ProbeEnvironment(Faults({}, unnamedRefused)));
        QCOMPARE(result.output, QString("saving\nsaved"));
        QCOMPARE(FilesIn(dir.path()), QStringList{"picture.png"});
    }

    // A save removes the temporary files that killed saves of the same
    // picture left, and nothing else: not another file's, not one that a save
    // under way holds locked, not another user's, nor anything but a regular
    // file (a link, a named pipe, a folder), nor a name of another pattern.
    void saveRemovesOnlyAbandonedTemporariesOfTheSameFile()
    {
        QTemporaryDir dir, elsewhere;
        const QString target = dir.filePath("picture.png");
        SaveImageFile(TestPicture(4, 4), target);
        const TemporaryNaming ours = ShortHiddenNaming("picture.png");
        const QString prefix = QString::fromStdString(ours.prefix);
        const auto newName = [](const TemporaryNaming& naming) { return QString::fromStdString(naming.NewName()); };
        const auto plant = [&](const QString& name) { QVERIFY(WriteFileBytes(dir.filePath(name), "half a picture")); };
        const QStringList abandoned = {newName(ours), newName(ours)};
        QStringList kept = {
            newName(ShortHiddenNaming("other.png")),
            prefix + "abcde",    // one letter short
            prefix + "abcdefg",  // one too many
            prefix + "ABCDEF",   // letters of another kind
            "picture.png.saving-Ab12Cd",
        };
        const QString locked = newName(ours);
        kept << locked;
        for (const QString& name : abandoned + kept)
            plant(name);
        QFile underWay(dir.filePath(locked));
        QVERIFY(underWay.open(QIODevice::ReadOnly));
        QCOMPARE(flock(underWay.handle(), LOCK_EX), 0);
        const QString pipe = newName(ours), folder = newName(ours), link = newName(ours);
        QCOMPARE(mkfifo(FileNameBytes(dir.filePath(pipe)).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir(folder));
        const QString linked = elsewhere.filePath("linked.png");
        QVERIFY(WriteFileBytes(linked, "somebody's file"));
        QVERIFY(QFile::link(linked, dir.filePath(link)));
        kept << pipe << link;
        if (geteuid() == 0) {
            const QString others = newName(ours);
            plant(others);
            QCOMPARE(chown(FileNameBytes(dir.filePath(others)).constData(), OtherUser, OtherGroup), 0);
            kept << others;
        }

        SaveImageFile(TestPicture(5, 5), target);
        QStringList expected = kept + QStringList{"picture.png"};
        expected.sort();
        QCOMPARE(FilesIn(dir.path()), expected);
        QVERIFY(QFileInfo(dir.filePath(folder)).isDir());
        QCOMPARE(FileBytes(linked), QByteArray("somebody's file"));
        QCOMPARE(LoadImageFile(target), TestPicture(5, 5));
    }

    // A link in a sticky folder that everybody may write to (such as /tmp)
    // is followed only when the user or the folder's owner made it, as the
    // kernel's own rule has it; elsewhere any link is followed.
    void linksInFoldersOpenToEveryone_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("folderOfAnother");
        QTest::addColumn<bool>("linkOfAnother");
        QTest::addColumn<bool>("throughOwnLink");  // reached through a link of the user's own first
        QTest::addColumn<bool>("followed");
        // clang-format off
        QTest::newRow("another user's, sticky and open to everyone") << 01777 << false << true << false << false;
        QTest::newRow("another user's, reached through the user's") << 01777 << false << true << true << false;
        QTest::newRow("the user's own there") << 01777 << false << false << false << true;
        QTest::newRow("the folder owner's there") << 01777 << true << true << false << true;
        QTest::newRow("the user's own, in another user's folder") << 01777 << true << false << false << true;
        QTest::newRow("another user's, open to everyone, not sticky") << 0777 << false << true << false << true;
        QTest::newRow("another user's, sticky, only its owner writes") << 01755 << false << true << false << true;
        // clang-format on
    }
    void linksInFoldersOpenToEveryone()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, folderOfAnother);
        QFETCH(bool, linkOfAnother);
        QFETCH(bool, throughOwnLink);
        QFETCH(bool, followed);
        if (geteuid() != 0)
            QSKIP("only root can make a link of another user");
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        QVERIFY(QDir(dir.path()).mkdir("shared"));
        QCOMPARE(chmod(FileNameBytes(shared).constData(), mode_t(folderMode)), 0);
        if (folderOfAnother)
            QCOMPARE(chown(FileNameBytes(shared).constData(), OtherUser, OtherGroup), 0);
        const QString target = dir.filePath("picture.png");
        SaveImageFile(TestPicture(4, 4), target);
        const QByteArray old = FileBytes(target);
        const QString link = shared + "/link.png";
        QVERIFY(QFile::link(target, link));
        if (linkOfAnother)
            QCOMPARE(lchown(FileNameBytes(link).constData(), OtherUser, OtherGroup), 0);
        const QString ownLink = dir.filePath("own.png");
        QVERIFY(QFile::link(link, ownLink));
        const QString saved = throughOwnLink ? ownLink : link;

        try {
            SaveImageFile(TestPicture(6, 6), saved);
            QVERIFY2(followed, "a link of another user in a folder open to everyone was followed");
            QCOMPARE(LoadImageFile(target), TestPicture(6, 6));
        } catch (const ImageCodecError& error) {
            QVERIFY2(!followed, error.what());
            QCOMPARE(error.Why(), Refusal(RefusalReason::LinkOfAnotherUser));
            QCOMPARE(FileBytes(target), old);
        }
        QCOMPARE(QFile::symLinkTarget(link), target);
        QCOMPARE(FilesIn(shared), QStringList{"link.png"});
        QCOMPARE(FilesIn(dir.path()), (QStringList{"own.png", "picture.png"}));
    }

    // Replace keeps the replaced file's mode, owner and group (as root, who
    // may set them all), a read-only one's included.
    void replaceKeepsModeAndOwner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ofAnother");  // the file belongs to another user and group
        QTest::addColumn<bool>("unnamedRefused");
        for (const bool refused : {false, true}) {
            const char* files = refused ? ", no unnamed files" : "";
            QTest::addRow("read-only%s", files) << 0444 << false << refused;
            QTest::addRow("private%s", files) << 0600 << false << refused;
            QTest::addRow("group may read%s", files) << 0640 << false << refused;
            QTest::addRow("another user's%s", files) << 0644 << true << refused;
            QTest::addRow("another user's, set-user-ID and set-group-ID%s", files) << 06755 << true << refused;
        }
    }
    void replaceKeepsModeAndOwner()
    {
        QFETCH(int, mode);
        QFETCH(bool, ofAnother);
        QFETCH(bool, unnamedRefused);
        if (geteuid() != 0)
            QSKIP("the case of root, who may write any file and give it to anyone");
        QTemporaryDir dir;
        const QString source = WriteSource(dir);
        const QString target = dir.filePath("picture.png");
        SaveImageFile(TestPicture(4, 4), target);
        if (ofAnother)
            QCOMPARE(chown(FileNameBytes(target).constData(), OtherUser, OtherGroup), 0);
        QCOMPARE(chmod(FileNameBytes(target).constData(), mode_t(mode)), 0);
        const struct stat old = StatusOf(target);

        const ProbeResult result =
            RunProbe({"save", source, target, QString::number(1 << 30)}, ProbeEnvironment(Faults({}, unnamedRefused)));
        QCOMPARE(result.output, QString("saved"));
        QCOMPARE(LoadImageFile(target), NoisyPicture());
        const struct stat now = StatusOf(target);
        QVERIFY(now.st_ino != old.st_ino);
        QCOMPARE(now.st_mode & 07777, mode_t(mode));
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
        QCOMPARE(FilesIn(dir.path()), (QStringList{"picture.png", "source.png"}));
    }

    // A user who is not root: the replaced file keeps its mode and its group
    // where the user belongs to that group, and becomes the user's own (as
    // with any editor, only root may give a file away); a file the user may
    // not write is not replaced.
    void replaceAsAUserKeepsModeAndGroup_data()
    {
        QTest::addColumn<uid_t>("owner");
        QTest::addColumn<gid_t>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("userGroups");  // the user's supplementary groups
        QTest::addColumn<gid_t>("groupAfter");
        QTest::addColumn<QString>("reason");  // of the refusal, or empty
        // clang-format off
        QTest::newRow("own file, of a group of the user's") << ProbeUser << OtherGroup << 0664 << QString::number(OtherGroup) << OtherGroup << QString();
        QTest::newRow("another's file that the user's group may write") << OtherUser << OtherGroup << 0664 << QString::number(OtherGroup) << OtherGroup << QString();
        QTest::newRow("another's file, everyone writes, not the user's group") << OtherUser << OtherGroup << 0666 << QString() << gid_t(ProbeUser) << QString();
        QTest::newRow("own read-only file") << ProbeUser << gid_t(ProbeUser) << 0444 << QString() << gid_t(ProbeUser) << QString("Permission denied");
        QTest::newRow("another's file that the user may not write") << OtherUser << OtherGroup << 0644 << QString() << OtherGroup << QString("Permission denied");
        // clang-format on
    }
    void replaceAsAUserKeepsModeAndGroup()
    {
        QFETCH(uid_t, owner);
        QFETCH(gid_t, group);
        QFETCH(int, mode);
        QFETCH(QString, userGroups);
        QFETCH(gid_t, groupAfter);
        QFETCH(QString, reason);
        if (geteuid() != 0)
            QSKIP("only root can run the save as another user");
        QTemporaryDir dir;
        QCOMPARE(chmod(FileNameBytes(dir.path()).constData(), 0777), 0);
        const QString source = WriteSource(dir);
        const QString target = dir.filePath("picture.png");
        SaveImageFile(TestPicture(4, 4), target);
        QCOMPARE(chown(FileNameBytes(target).constData(), owner, group), 0);
        QCOMPARE(chmod(FileNameBytes(target).constData(), mode_t(mode)), 0);
        const QByteArray old = FileBytes(target);

        const QString user = QString("%1:%1:%2").arg(ProbeUser).arg(userGroups);
        const ProbeResult result =
            RunProbe({"save", source, target, QString::number(1 << 30)}, ProbeEnvironment({}, user));
        const struct stat now = StatusOf(target);
        if (reason.isEmpty()) {
            QCOMPARE(result.output, QString("saved"));
            QCOMPARE(LoadImageFile(target), NoisyPicture());
            QCOMPARE(now.st_uid, ProbeUser);
        } else {
            QCOMPARE(result.output, QString("Cannot save the picture \"%1\": %2").arg(target, reason));
            QCOMPARE(FileBytes(target), old);
            QCOMPARE(now.st_uid, owner);
        }
        QCOMPARE(now.st_gid, groupAfter);
        QCOMPARE(now.st_mode & 07777, mode_t(mode));
        QCOMPARE(FilesIn(dir.path()), (QStringList{"picture.png", "source.png"}));
    }

    // A save never puts a picture in the place of what is not a regular
    // file (a named pipe, a socket, a folder), whether named or reached
    // through a link: it is refused before anything is written.
    void saveOverWhatIsNotAFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<Refusal>("reason");
        const Refusal notRegular(RefusalReason::SaveTargetNotRegular);
        // clang-format off
        QTest::newRow("named pipe") << "pipe" << false << notRegular;
        QTest::newRow("socket") << "socket" << false << notRegular;
        QTest::newRow("folder") << "folder" << false << SystemRefusal(EISDIR);
        QTest::newRow("link to a named pipe") << "pipe" << true << notRegular;
        // clang-format on
    }
    void saveOverWhatIsNotAFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(Refusal, reason);
        QTemporaryDir dir;
        const QString special = dir.filePath("special.png");
        const SpecialFile made(kind, special);
        QVERIFY(made.Made());
        const QString path = throughLink ? dir.filePath("link.png") : special;
        if (throughLink)
            QVERIFY(QFile::link(special, path));
        const struct stat before = StatusOf(special);
        try {
            SaveImageFile(TestPicture(4, 4), path);
            QFAIL("the save should have failed");
        } catch (const ImageCodecError& error) {
            QCOMPARE(error.Why(), reason);
        }
        const struct stat after = StatusOf(special);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(TemporariesOf(dir.path(), "special.png"), QStringList());
    }

    // Only regular files are read, and no file larger than a picture can be.
    // Each load must end at once: a named pipe without a writer or a device
    // that never ends would keep the probe busy until it is killed.
    void notAPictureFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe without a writer") << "pipe";
        QTest::newRow("link to /dev/zero") << "/dev/zero";
        QTest::newRow("link to /dev/urandom") << "/dev/urandom";
        QTest::newRow("socket") << "socket";
        QTest::newRow("folder") << "folder";
        QTest::newRow("larger than any picture") << "large";
    }
    void notAPictureFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.png");
        const SpecialFile special(kind, path);
        QVERIFY(special.Made());
        const ProbeResult result = RunProbe({"load", path});
        QVERIFY2(result.finished, "the load did not end");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.output, QString("Cannot read the picture \"%1\": %2").arg(path, SpecialFileReason(kind)));
    }
};

QM_PICTURES_TEST_MAIN(TestFileFaults)
#include "test_file_faults.moc"
