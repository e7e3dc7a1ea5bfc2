// Picture files under faults of the file system, each in a second process
// (the picture probe): a save that runs out of room, or whose flush to the
// disk or final step fails, leaves the old file byte for byte and names the
// system's reason, and what is not a regular file, or is too large for any
// picture, is refused at once without being read.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "PicturesTestMain.h"
#include "ImageCodecs.h"
#include "SpecialFiles.h"
#include "TestFiles.h"
#include "TestPicture.h"

namespace {

// What a run of the probe printed and how it ended.
struct ProbeResult {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// `fault`: the fault of the disk that the probe plants (see DiskFaults.cpp), or none.
ProbeResult RunProbe(const QStringList& arguments, const QString& fault = QString())
{
    QProcess probe;
    if (!fault.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PICTURE_PROBE_FAULT", fault);
        probe.setProcessEnvironment(environment);
    }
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
        for (const char* format : Formats) {
            QTest::addRow("%s, no room at all", format) << format << qint64(0) << qint64(0);
            QTest::addRow("%s, 7 bytes", format) << format << qint64(7) << qint64(0);
            QTest::addRow("%s, 16 KiB", format) << format << qint64(16384) << qint64(0);
            QTest::addRow("%s, 64 KiB short", format) << format << qint64(-1) << qint64(65536);
            QTest::addRow("%s, 4 KiB short", format) << format << qint64(-1) << qint64(4096);
            QTest::addRow("%s, 1 byte short", format) << format << qint64(-1) << qint64(1);
        }
    }
    void saveThatRunsOutOfRoom()
    {
        QFETCH(QString, format);
        QFETCH(qint64, fromStart);
        QFETCH(qint64, belowEnd);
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
        const ProbeResult result = RunProbe({"save", source, target, QString::number(limit)});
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
        for (const char* format : Formats) {
            for (const char* fault : {"flush", "commit"}) {
                QTest::addRow("%s, %s fails, existing file", format, fault) << format << fault << true;
                QTest::addRow("%s, %s fails, new file", format, fault) << format << fault << false;
            }
        }
    }
    void saveWhoseLastStepsFail()
    {
        QFETCH(QString, format);
        QFETCH(QString, fault);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString source = WriteSource(dir);
        const QString target = dir.filePath("target." + format);
        const QByteArray old = "an older picture that a failed save must leave as it was";
        if (existing)
            QVERIFY(WriteFileBytes(target, old));
        const ProbeResult result = RunProbe({"save", source, target, QString::number(1 << 30)}, fault);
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
