// The preferences file: its format, damaged and hostile files, nesting
// limits, failing saves, saves cut short by a kill and what they leave
// behind, and values shared between processes.
#include <QDateTime>
#include <csignal>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileWatching.h"
#include "PreferencesFixture.h"
#include "Probe.h"
#include "PropertyList.h"

namespace {

using PreferenceFile = PreferencesFixture;

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A property list whose dictionaries nest `depth` levels, the root included.
QByteArray NestedFile(int depth)
{
    return "<plist version=\"1.0\"><dict>" + QByteArray("<key>k</key><dict>").repeated(depth - 1) +
           "<key>k</key><string>innermost</string>" + QByteArray("</dict>").repeated(depth) + "</plist>";
}

// A value whose dictionaries nest `depth` levels, itself included.
QVariant NestedValue(int depth)
{
    QVariant value = QStringLiteral("innermost");
    for (int level = 0; level < depth; ++level)
        value = QVariantMap{{QStringLiteral("k"), value}};
    return value;
}

QByteArray RandomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

}  // namespace

TEST_F(PreferenceFile, IsAnXmlPropertyList)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("http://a.example/?a=1&b=<2>"));
    store_->WriteInteger(QStringLiteral("URL"), QStringLiteral("count"), 3);
    store_->WriteBool(QString(), QStringLiteral("flag"), false);
    store_->WriteFloat(QString(), QStringLiteral("ratio"), 0.1);
    store_->WriteString(QString(), QStringLiteral("odd"), QString::fromUtf16(u"\u0001"));
    store_->WriteString(QString(), QStringLiteral("nonchar"), QString(QChar(0xFFFE)));
    EXPECT_EQ(
        FileBytes().toStdString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "\t<dict>\n"
        "\t\t<key>URL</key>\n"
        "\t\t<dict>\n"
        "\t\t\t<key>INFO</key>\n"
        "\t\t\t<string>http://a.example/?a=1&amp;b=&lt;2&gt;</string>\n"
        "\t\t\t<key>count</key>\n"
        "\t\t\t<integer>3</integer>\n"
        "\t\t</dict>\n"
        "\t\t<key>flag</key>\n"
        "\t\t<false/>\n"
        "\t\t<key>nonchar</key>\n"
        "\t\t<string utf16=\"FFFE\"/>\n"
        "\t\t<key>odd</key>\n"
        "\t\t<string utf16=\"0001\"/>\n"
        "\t\t<key>ratio</key>\n"
        "\t\t<real>0.1</real>\n"
        "\t</dict>\n"
        "</plist>\n");
}

TEST_F(PreferenceFile, DamagedFileIsKeptAsideAndTheNextSaveWritesAValidOne)
{
    const QByteArray valid = "<plist version=\"1.0\"><dict><key>URL</key><dict><key>INFO</key>"
                             "<string>x</string></dict></dict></plist>";
    const QByteArray damaged[] = {
        valid.left(valid.size() - 9),  // truncated
        "",
        "not XML at all",
        "<?xml version=\"1.0\"?><dict><key>URL</key><string>x</string></dict>",  // wrong root
        "<array><dict><key>URL</key><string>x</string></dict></array>",          // a root other than <plist>
        "<plist><array><string>x</string></array></plist>",
        "<plist><dict><key>URL</key><data>AAAA</data></dict></plist>",  // unknown kind
        "<plist><dict><key>k</key><integer>12x</integer></dict></plist>",
        "<plist><dict><key>k</key><date>2021-02-30T00:00:00Z</date></dict></plist>",
        "<plist><dict><key>k</key><true/><key>k</key><false/></dict></plist>",  // key twice
        "<plist><dict><key>k</key></dict></plist>",                             // key without value
        "<plist><dict><string>x</string></dict></plist>",                       // value without key
        "<plist><dict><string>k</string><string>x</string></dict></plist>",     // a key that is no <key>
        "<plist><dict/></plist><plist><dict/></plist>",
        "<plist><dict/><dict/></plist>",  // more inside the root after its dictionary
        "<plist><dict/><string>x</string></plist>",
        // Text in hexadecimal: never together with text, only whole
        // four-digit units, only on keys and text.
        "<plist><dict><key>k</key><string utf16=\"0041\">B</string></dict></plist>",
        "<plist><dict><key>k</key><string utf16=\"004\"/></dict></plist>",
        "<plist><dict><key>k</key><string utf16=\"00G1\"/></dict></plist>",
        "<plist><dict><key>k</key><integer utf16=\"0031\">5</integer></dict></plist>",
        "<plist><dict><key>k</key><true>yes</true></dict></plist>",
        "<plist><dict><key>k</key><integer>9223372036854775808</integer></dict></plist>",  // beyond 64 bits
        "<plist><dict><key>k</key><real>1.5x</real></dict></plist>",
        "<plist><dict><key>k</key><date>2021-02-28T24:00:00Z</date></dict></plist>",
        "<plist><dict><key>k</key><date>2021-02-28T23:60:00Z</date></dict></plist>",
        "<plist><dict><key>k</key><date>2021-02-28T23:59:60Z</date></dict></plist>",
        // Hostile files: deep nesting, which a recursive reader would not
        // survive, ten megabytes of junk, and binary data.
        NestedFile(20000),
        NestedFile(PropertyList::MaxDictionaryDepth + 1),
        QByteArray("<plist version=\"1.0\"><dict><key>junk</key><string>") + QByteArray(10 << 20, '<'),
        QByteArray(10 << 20, 'j'),
        RandomBytes(64 * 1024, 20211225),
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + RandomBytes(1024, 7),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.left(60).toStdString() + "... (" + std::to_string(bytes.size()) + " bytes)");
        QDir(Folder()).removeRecursively();
        WriteFile(bytes);
        Restart();
        EXPECT_TRUE(PreferenceDomain::Standard().DictionaryRepresentation().isEmpty());
        const QStringList entries = FolderEntries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].startsWith(QStringLiteral("preferences.damaged-"))) << entries[0].toStdString();
        QFile kept(Folder() + u'/' + entries[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);

        store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("fresh"));
        EXPECT_TRUE(PropertyList::Parse(FileBytes()).has_value());
        EXPECT_EQ(FolderEntries().size(), 2);
    }
    // The same file is understood when it is whole.
    WriteFile(valid);
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("x"));
}

TEST_F(PreferenceFile, NestingUpToTheLimitIsReadAndADeeperValueIsNotWritten)
{
    WriteFile(NestedFile(PropertyList::MaxDictionaryDepth));
    Restart();
    EXPECT_EQ(PreferenceDomain::Standard().ObjectForKey(QStringLiteral("k")),
              NestedValue(PropertyList::MaxDictionaryDepth - 1));
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("first"));
    const QByteArray saved = FileBytes();
    ASSERT_TRUE(PropertyList::Parse(saved).has_value());

    // One level deeper than the reader takes: refused like any failed save,
    // the value stays in memory and the file as it was.
    PreferenceDomain::Standard().SetObject(NestedValue(PropertyList::MaxDictionaryDepth), QStringLiteral("k"));
    EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("second")),
                 EPreferencesSaveError);
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("second"));
    EXPECT_EQ(FileBytes(), saved);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});

    // Without the deep value, the next save writes everything else.
    store_->EraseSection(QStringLiteral("k"));
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("second"));
    EXPECT_FALSE(PreferenceDomain::Standard().ObjectForKey(QStringLiteral("k")).isValid());
}

// Nor is a file written that is larger than the reader takes.
TEST_F(PreferenceFile, FileUpToTheSizeBoundIsWrittenAndALargerOneIsNot)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("kept"));
    const auto fileSizeWith = [](qsizetype padding) {
        QVariantMap values = PreferenceDomain::Standard().DictionaryRepresentation();
        values.insert(QStringLiteral("pad"), QString(padding, u'x'));
        return PropertyList::Serialize(values)->size();
    };
    const qsizetype fitting = PreferenceDomain::MaxFileBytes - fileSizeWith(1) + 1;
    ASSERT_EQ(fileSizeWith(fitting), PreferenceDomain::MaxFileBytes);
    store_->WriteString(QString(), QStringLiteral("pad"), QString(fitting, u'x'));
    const QByteArray saved = FileBytes();
    EXPECT_EQ(saved.size(), PreferenceDomain::MaxFileBytes);

    EXPECT_THROW(store_->WriteString(QString(), QStringLiteral("pad"), QString(fitting + 1, u'x')),
                 EPreferencesSaveError);
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("pad"), QString()).size(), fitting + 1);
    EXPECT_EQ(FileBytes(), saved);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});
    Restart();
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("pad"), QString()).size(), fitting);
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("kept"));
}

namespace {

// Takes every name a damaged file could be given in the next few seconds, or
// the first `choices` of each second's names.
QStringList BlockDamagedFileNames(const QString& folder, int choices = PreferenceDomain::DamagedNameChoices)
{
    QStringList blockers;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 5; ++second) {
        const QString stem = folder + QStringLiteral("/preferences.damaged-") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (int choice = 1; choice <= choices; ++choice)
            blockers << stem + (choice == 1 ? QString() : QStringLiteral("-%1").arg(choice)) + QStringLiteral(".plist");
    }
    for (const QString& blocker : blockers) {
        QFile file(blocker);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << blocker.toStdString();
    }
    return blockers;
}

}  // namespace

// When the damaged file cannot be set aside at start, no save may replace it
// until a later save has set it aside, under the last name it may take.
TEST_F(PreferenceFile, DamagedFileThatCannotBeSetAsideAtStartIsSetAsideByTheNextSave)
{
    const QByteArray damaged = "damaged";
    WriteFile(damaged);
    const QStringList blockers = BlockDamagedFileNames(Folder());
    Restart();
    ASSERT_EQ(FileBytes(), damaged) << "the file was set aside: the start fell outside the blocked seconds";
    EXPECT_TRUE(PreferenceDomain::Standard().DictionaryRepresentation().isEmpty());
    EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("kept")),
                 EPreferencesSaveError);
    EXPECT_EQ(FileBytes(), damaged);

    const QString lastChoice = QStringLiteral("-%1.plist").arg(PreferenceDomain::DamagedNameChoices);
    for (const QString& blocker : blockers) {
        if (blocker.endsWith(lastChoice)) {
            ASSERT_TRUE(QFile::remove(blocker));
        }
    }
    store_->UpdateFile();
    QStringList entries = FolderEntries();
    ASSERT_TRUE(entries.contains(QStringLiteral("preferences.plist")));
    entries = entries.filter(lastChoice);
    ASSERT_EQ(entries.size(), 1) << entries.join(u' ').toStdString();
    QFile kept(Folder() + u'/' + entries[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("kept"));
}

// A damaged file that is gone needs setting aside no more: saves go on.
TEST_F(PreferenceFile, DamagedFileRemovedAfterTheStartNoLongerStopsSaves)
{
    WriteFile("damaged");
    BlockDamagedFileNames(Folder());
    Restart();
    ASSERT_TRUE(QFile::exists(FilePath())) << "the file was set aside: the start fell outside the blocked seconds";
    ASSERT_TRUE(QFile::remove(FilePath()));
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("saved"));
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("saved"));
}

TEST_F(PreferenceFile, SecondDamagedFileDoesNotReplaceTheFirst)
{
    for (const char* bytes : {"first", "second", "third"}) {
        WriteFile(bytes);
        Restart();
    }
    QStringList contents;
    for (const QString& name : FolderEntries()) {
        QFile file(Folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents << QString::fromLatin1(file.readAll());
    }
    contents.sort();
    EXPECT_EQ(contents, QStringList({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

// Where the file system cannot refuse to replace in the rename itself
// (renameat2 answers EINVAL to RENAME_NOREPLACE), the damaged file is set
// aside after a look at the name, which still never replaces a file that
// holds it: the next name is taken. The interposer plays that file system
// in a second process.
TEST_F(PreferenceFile, DamagedFileSetAsideWithoutARefusingRenameReplacesNoFile)
{
    WriteFile("damaged");
    const QStringList taken = BlockDamagedFileNames(Folder(), 1);
    const QString log = configHome_.path() + QStringLiteral("/calls.log");
    EXPECT_EQ(RunProbe({QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")},
                       Interposed({QStringLiteral("SETTINGS_INTERPOSER_NO_RENAME_NOREPLACE=1"),
                                   QStringLiteral("SETTINGS_INTERPOSER_LOG=") + log})),
              "<missing>");
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly)) << "nothing was logged: the interposer was not loaded";
    EXPECT_TRUE(calls.readAll().startsWith("rename " + QFile::encodeName(FilePath()) + ' '))
        << "the damaged file was not set aside through the plain rename";
    ASSERT_FALSE(QFile::exists(FilePath())) << "the damaged file was not set aside";
    for (const QString& name : taken) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray()) << name.toStdString() << " was replaced";
    }
    const QStringList kept = FolderEntries().filter(QStringLiteral("-2.plist"));
    ASSERT_EQ(kept.size(), 1) << FolderEntries().join(u' ').toStdString();
    QFile damaged(Folder() + u'/' + kept[0]);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), "damaged");
}

TEST_F(PreferenceFile, FolderThatCannotBeWrittenFailsEverySaveAndLeavesTheOldFile)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("old"));
    const QByteArray old = FileBytes();
    const QString bigValue(100000, u'x');
    {
        // A disk that is full: the file may not grow beyond what it is.
        FileSizeLimit full(rlim_t(old.size()) + 10);
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), bigValue),
                         EPreferencesSaveError);
    }
    EXPECT_EQ(FileBytes(), old);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});

    // A folder that cannot be made: a file stands where it should be.
    QFile blocker(configHome_.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", (blocker.fileName() + QStringLiteral("/inside")).toUtf8());
    Restart();
    EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("new")),
                 EPreferencesSaveError);
    EXPECT_THROW(store_->UpdateFile(), EPreferencesSaveError);
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("new"));
    EXPECT_EQ(FileBytes(), old);
}

namespace {

int OpenDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

}  // namespace

// Saves that succeed and saves that fail, and starts that remove a killed
// save's temporary file, leave no descriptor open: a long session saves
// often, and each one lost would bring it closer to the process's limit.
TEST_F(PreferenceFile, SavesAndStartsLeaveNoDescriptorOpen)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("first"));
    const int before = OpenDescriptors();
    for (int round = 0; round < 100; ++round)
        store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QString::number(round));
    EXPECT_EQ(OpenDescriptors(), before) << "after 100 saves";

    BreakSaving();
    for (int round = 0; round < 20; ++round)
        EXPECT_THROW(store_->UpdateFile(), EPreferencesSaveError);
    RepairSaving();
    EXPECT_EQ(OpenDescriptors(), before) << "after 20 failed saves";

    for (int round = 0; round < 20; ++round) {
        QFile abandoned(Folder() + QStringLiteral("/preferences.plist.saving-Ab12Cd"));
        ASSERT_TRUE(abandoned.open(QIODevice::WriteOnly));
        abandoned.close();
        Restart();
        ASSERT_FALSE(abandoned.exists());
    }
    EXPECT_EQ(OpenDescriptors(), before) << "after 20 starts that removed a temporary file";
}

TEST_F(PreferenceFile, SaveCutShortByAKillLeavesTheOldOrTheNewFile)
{
    // Large values make each save long enough for kills to land inside it.
    const int times = 40000;
    const QString first = QStringLiteral("first-").repeated(times);
    const QString second = QStringLiteral("second+").repeated(times);
    store_->WriteString(QStringLiteral("Loop"), QStringLiteral("value"), first);
    std::mt19937 random(20211225);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    for (int round = 0; round < 15; ++round) {
        {
            Probe probe({QStringLiteral("save-loop"), QStringLiteral("Loop"), QStringLiteral("value"),
                         QString::number(times), QStringLiteral("second+"), QStringLiteral("first-")});
            ASSERT_TRUE(probe.Read("saving").contains("saving"));
            usleep(useconds_t(delayMicroseconds(random)));
            probe.KillNow();
        }
        const std::optional<QVariantMap> content = PropertyList::Parse(FileBytes());
        ASSERT_TRUE(content.has_value()) << "round " << round;
        const QString value = content->value(QStringLiteral("Loop")).toMap().value(QStringLiteral("value")).toString();
        EXPECT_TRUE(value == first || value == second) << "round " << round << ": " << value.size() << " units";
    }
    const QStringList leftovers = FolderEntries().filter(QStringLiteral("damaged"));
    EXPECT_TRUE(leftovers.isEmpty());
    // A kill inside a save may leave its temporary file; the next start removes it.
    Restart();
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});
}

TEST_F(PreferenceFile, StartRemovesOnlyTheTemporaryFilesOfKilledSaves)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("kept"));
    const auto plant = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("<plist version=\"1.0\"><dict><key>half");
    };
    const QStringList abandoned = {QStringLiteral("preferences.plist.saving-Ab12Cd"),
                                   QStringLiteral("preferences.plist.saving-zzzzzz")};
    const QStringList others = {
        QStringLiteral("preferences.plist.saving-Ab12C"),    // not the pattern: one letter short
        QStringLiteral("preferences.plist.saving-Ab12Cd7"),  // one too many
        QStringLiteral("preferences.plist.saving-Ab12Cd.bak"), QStringLiteral("preferences.plist.backup"),
        QStringLiteral("other.plist.saving-Ab12Cd"),
        QStringLiteral("preferences.plist.saving-Locked"),  // a save under way in another process
    };
    for (const QString& name : abandoned + others)
        plant(Folder() + u'/' + name);
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("preferences.plist.saving-Folder")));
    // The same name one folder up is not beside the preferences.
    plant(configHome_.path() + QStringLiteral("/preferences.plist.saving-Ab12Cd"));
    // What is not a regular file is neither opened nor removed, nor what a link names.
    const QString pipe = Folder() + QStringLiteral("/preferences.plist.saving-Pipe00");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString linked = configHome_.path() + QStringLiteral("/linked.plist");
    plant(linked);
    ASSERT_TRUE(QFile::link(linked, Folder() + QStringLiteral("/preferences.plist.saving-Link00")));
    ASSERT_TRUE(QFile::link(pipe, Folder() + QStringLiteral("/preferences.plist.saving-Link01")));
    FileAccessWatch watch;
    watch.Add(pipe);
    watch.Add(linked);

    QFile underWay(Folder() + QStringLiteral("/preferences.plist.saving-Locked"));
    ASSERT_TRUE(underWay.open(QIODevice::ReadOnly));
    ASSERT_EQ(flock(underWay.handle(), LOCK_EX), 0);
    Restart();

    QStringList expected = others;
    expected << QStringLiteral("preferences.plist") << QStringLiteral("preferences.plist.saving-Folder")
             << QStringLiteral("preferences.plist.saving-Pipe00") << QStringLiteral("preferences.plist.saving-Link00")
             << QStringLiteral("preferences.plist.saving-Link01");
    expected.sort();
    EXPECT_EQ(FolderEntries(), expected);
    EXPECT_EQ(watch.Touched(), QStringList()) << "opened at start";
    EXPECT_TRUE(QFile::exists(linked));
    EXPECT_TRUE(QFile::exists(configHome_.path() + QStringLiteral("/preferences.plist.saving-Ab12Cd")));
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("kept"));
}

// Should a temporary file's name lead to something else once opened (it was
// replaced between the look and the opening), the start neither waits on it
// nor removes the name.
TEST_F(PreferenceFile, StartKeepsATemporaryFileWhoseOpeningFindsSomethingElse)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("kept"));
    const QString temporary = Folder() + QStringLiteral("/preferences.plist.saving-Ab12Cd");
    ASSERT_TRUE(QFile(temporary).open(QIODevice::WriteOnly));
    const QString pipe = Folder() + QStringLiteral("/pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QStringList read = {QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")};
    EXPECT_EQ(RunProbe(read, Interposed({QStringLiteral("SETTINGS_INTERPOSER_OPEN=") + temporary,
                                         QStringLiteral("SETTINGS_INTERPOSER_OPEN_INSTEAD=") + pipe})),
              "kept");
    EXPECT_TRUE(QFile::exists(temporary));
    EXPECT_TRUE(QFileInfo(pipe).exists());
    // Opened as itself, the same file is removed.
    EXPECT_EQ(RunProbe(read), "kept");
    EXPECT_FALSE(QFile::exists(temporary));
}

// The temporary file reaches the disk before it takes the file's name;
// otherwise a crash could leave a named but empty file.
TEST_F(PreferenceFile, SaveFlushesTheTemporaryFileBeforeItTakesTheName)
{
    const QString log = configHome_.path() + QStringLiteral("/calls.log");
    for (const QString& value : {QStringLiteral("new file"), QStringLiteral("replaced file")}) {
        RunProbe({QStringLiteral("write"), QStringLiteral("URL"), QStringLiteral("INFO"), value},
                 Interposed({QStringLiteral("SETTINGS_INTERPOSER_LOG=") + log}));
    }
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly)) << "nothing was logged: the interposer was not loaded";
    const QStringList lines = QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    int renames = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList words = lines[i].split(u' ');
        if (words.size() != 3 || words[0] != QLatin1String("rename") || words[2] != FilePath())
            continue;
        ++renames;
        const QString temporaryName = u'/' + QFileInfo(words[1]).fileName();
        bool flushed = false;
        for (qsizetype j = 0; j < i; ++j)
            flushed = flushed || (lines[j].startsWith(QLatin1String("sync ")) && lines[j].endsWith(temporaryName));
        EXPECT_TRUE(flushed) << "renamed without a flush first: " << lines[i].toStdString();
    }
    EXPECT_EQ(renames, 2) << lines.join(u'\n').toStdString();
}

// Should another start remove a save's new temporary file between its
// creation and its lock (taking it for one a killed save left behind), the
// save notices and writes through another.
TEST_F(PreferenceFile, SaveWhoseTemporaryFileIsRemovedBeforeItIsLockedTakesAnother)
{
    const QString log = configHome_.path() + QStringLiteral("/calls.log");
    RunProbe({QStringLiteral("write"), QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("saved")},
             Interposed({QStringLiteral("SETTINGS_INTERPOSER_LOG=") + log,
                         QStringLiteral("SETTINGS_INTERPOSER_REMOVE_BEFORE_LOCKING=.saving-")}));
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    ASSERT_TRUE(calls.readAll().startsWith("removed ")) << "no temporary file was removed before its lock";
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("saved"));
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});
}

// A temporary file never shows the preferences to other users, not even
// before it takes the old file's permissions, nor when a kill leaves it.
TEST_F(PreferenceFile, TemporaryFileIsPrivateFromItsCreation)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("old"));
    ASSERT_EQ(chmod(QFile::encodeName(FilePath()).constData(), 0644), 0);
    const QByteArray old = FileBytes();
    // The usual mask, which lets others read what is created for them to read.
    const mode_t oldMask = umask(022);
    Probe probe({QStringLiteral("write"), QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("new")},
                Interposed({QStringLiteral("SETTINGS_INTERPOSER_KILL_AFTER_CREATING=.saving-")}));
    umask(oldMask);
    probe.Read(QByteArray(), std::chrono::seconds(10));
    ASSERT_EQ(probe.Wait(), -1) << "the probe was not killed: the interposer was not loaded";
    EXPECT_EQ(FileBytes(), old);
    const QStringList left = FolderEntries().filter(QStringLiteral(".saving-"));
    ASSERT_EQ(left.size(), 1) << FolderEntries().join(u' ').toStdString();
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(Folder() + u'/' + left[0]).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "created with mode " << std::oct << (info.st_mode & 0777);
    Restart();
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});
}

// The folder follows the XDG rules: $XDG_CONFIG_HOME when it is an absolute
// path, ~/.config when it is unset, empty or relative.
TEST_F(PreferenceFile, FileLiesUnderTheConfigHomeOrElseUnderDotConfig)
{
    QTemporaryDir home, workingFolder;
    ScopedEnvironmentVariable homeVariable("HOME", home.path().toUtf8());
    const QString oldWorkingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    const QString underHome = home.path() + QStringLiteral("/.config/quillmarrow/preferences.plist");
    const struct {
        std::optional<QByteArray> configHome;
        QString file;
    } cases[] = {
        {std::nullopt, underHome},           {QByteArray(""), underHome},
        {QByteArray("config"), underHome},   {QByteArray("./config"), underHome},
        {QByteArray("~/config"), underHome}, {configHome_.path().toUtf8(), FilePath()},
    };
    for (const auto& c : cases) {
        const std::string shown = c.configHome ? '"' + c.configHome->toStdString() + '"' : "unset";
        ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", c.configHome);
        Restart();
        store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("here"));
        EXPECT_TRUE(QFile::remove(c.file)) << "XDG_CONFIG_HOME " << shown << ": no " << c.file.toStdString();
        EXPECT_TRUE(QDir(workingFolder.path()).isEmpty()) << "XDG_CONFIG_HOME " << shown << ": written relative";
    }
    QDir::setCurrent(oldWorkingFolder);
}

// A save replaces the file a chain of links names, not a link, and keeps its
// permissions.
TEST_F(PreferenceFile, SaveKeepsALinkAndThePermissionsOfTheFile)
{
    const QString elsewhere = configHome_.path() + QStringLiteral("/kept-elsewhere.plist");
    const QString hop = configHome_.path() + QStringLiteral("/hop.plist");
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("before"));
    ASSERT_TRUE(QFile::rename(FilePath(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, hop));
    ASSERT_TRUE(QFile::link(hop, FilePath()));
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0640), 0);
    Restart();

    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("after"));
    EXPECT_EQ(QFile::symLinkTarget(FilePath()), hop);
    EXPECT_EQ(QFile::symLinkTarget(hop), elsewhere);
    struct stat saved {};
    ASSERT_EQ(stat(QFile::encodeName(elsewhere).constData(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 0777, 0640u);
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("after"));
    EXPECT_EQ(QDir(configHome_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("hop.plist"), QStringLiteral("kept-elsewhere.plist")}));
}

// A save as root (the program started through sudo, say) leaves the user's
// file the user's: its owner and group are kept, and so is its mode.
TEST_F(PreferenceFile, SaveAsRootKeepsTheOwnerAndGroupOfTheFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may save a file that belongs to another user";
    constexpr uid_t user = 12345;
    constexpr gid_t group = 23456;
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("before"));
    const QByteArray path = QFile::encodeName(FilePath());
    ASSERT_EQ(chown(path.constData(), user, group), 0);
    ASSERT_EQ(chmod(path.constData(), 0600), 0);

    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("after"));
    struct stat saved {};
    ASSERT_EQ(stat(path.constData(), &saved), 0);
    EXPECT_EQ(saved.st_uid, user);
    EXPECT_EQ(saved.st_gid, group);
    EXPECT_EQ(saved.st_mode & 07777, 0600u);
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("after"));
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("preferences.plist")});
}

// A loop of links at the file's place names no file and is not followed: a
// save replaces the link at the file's place itself, as it would a chain too
// long to be meant, and leaves every other link of the loop as it was.
TEST_F(PreferenceFile, SaveThroughALoopOfLinksReplacesOnlyTheLinkAtTheFilesPlace)
{
    for (int links : {1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        Restart();
        // preferences.plist -> loop-1 -> ... -> loop-<links - 1> -> preferences.plist
        QStringList names{QStringLiteral("preferences.plist")};
        for (int k = 1; k < links; ++k)
            names << QStringLiteral("loop-%1").arg(k);
        for (int k = 0; k < links; ++k)
            ASSERT_TRUE(QFile::link(names[(k + 1) % links], Folder() + u'/' + names[k]));

        store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("saved"));
        EXPECT_TRUE(QFileInfo(FilePath()).isFile() && !QFileInfo(FilePath()).isSymLink());
        for (int k = 1; k < links; ++k) {
            const QFileInfo link(Folder() + u'/' + names[k]);
            EXPECT_TRUE(link.isSymLink()) << names[k].toStdString() << " was replaced";
            EXPECT_EQ(link.symLinkTarget(), Folder() + u'/' + names[(k + 1) % links]) << names[k].toStdString();
        }
        Restart();
        EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()),
                  QStringLiteral("saved"));
    }
}

TEST_F(PreferenceFile, ValueWrittenByOneProcessIsReadByTheNext)
{
    const QString page = QString::fromUtf8("http://www.quillmarrow.example/news/ü.html");
    RunProbe({QStringLiteral("write"), QStringLiteral("URL"), QStringLiteral("INFO"), page});
    EXPECT_EQ(QString::fromUtf8(RunProbe({QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")})),
              page);
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), page);

    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("from the test"));
    EXPECT_EQ(RunProbe({QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")}),
              QByteArray("from the test"));
}
