// The preferences file: its format, damaged and hostile files, nesting
// limits, failing saves, saves cut short by a kill and what they leave
// behind, and values shared between processes.
#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PreferencesFixture.h"
#include "PropertyList.h"

extern char** environ;

namespace {

using PreferenceFile = PreferencesFixture;

// A running settings_probe whose standard output the test reads.
class Probe {
public:
    explicit Probe(const QStringList& args)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<QByteArray> storage{QByteArray(SETTINGS_PROBE)};
        for (const QString& arg : args)
            storage.push_back(arg.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, SETTINGS_PROBE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        output_ = pipeEnds[0];
        if (spawned != 0)
            throw std::runtime_error("posix_spawn");
    }
    ~Probe()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // Reads until the probe closes its output or the text holds `until`.
    QByteArray read(const QByteArray& until = QByteArray())
    {
        QByteArray text;
        char buffer[4096];
        while (until.isEmpty() || !text.contains(until)) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
        return text;
    }

    int wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void killNow()
    {
        kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

QByteArray runProbe(const QStringList& args)
{
    Probe probe(args);
    const QByteArray output = probe.read();
    EXPECT_EQ(probe.wait(), 0) << args.join(' ').toStdString();
    return output;
}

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
QByteArray nestedFile(int depth)
{
    return "<plist version=\"1.0\"><dict>" + QByteArray("<key>k</key><dict>").repeated(depth - 1) +
           "<key>k</key><string>innermost</string>" + QByteArray("</dict>").repeated(depth) + "</plist>";
}

// A value whose dictionaries nest `depth` levels, itself included.
QVariant nestedValue(int depth)
{
    QVariant value = QStringLiteral("innermost");
    for (int level = 0; level < depth; ++level)
        value = QVariantMap{{QStringLiteral("k"), value}};
    return value;
}

QByteArray randomBytes(qsizetype size, unsigned seed)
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
    EXPECT_EQ(
        fileBytes().toStdString(),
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
        "<plist><array><string>x</string></array></plist>",
        "<plist><dict><key>URL</key><data>AAAA</data></dict></plist>",  // unknown kind
        "<plist><dict><key>k</key><integer>12x</integer></dict></plist>",
        "<plist><dict><key>k</key><date>2021-02-30T00:00:00Z</date></dict></plist>",
        "<plist><dict><key>k</key><true/><key>k</key><false/></dict></plist>",  // key twice
        "<plist><dict><key>k</key></dict></plist>",                             // key without value
        "<plist><dict/></plist><plist><dict/></plist>",
        // Hostile files: deep nesting, which a recursive reader would not
        // survive, ten megabytes of junk, and binary data.
        nestedFile(20000),
        nestedFile(PropertyList::MaxDictionaryDepth + 1),
        QByteArray("<plist version=\"1.0\"><dict><key>junk</key><string>") + QByteArray(10 << 20, '<'),
        QByteArray(10 << 20, 'j'),
        randomBytes(64 * 1024, 20211225),
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + randomBytes(1024, 7),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.left(60).toStdString() + "... (" + std::to_string(bytes.size()) + " bytes)");
        QDir(folder()).removeRecursively();
        writeFile(bytes);
        restart();
        EXPECT_TRUE(PreferenceDomain::standard().dictionaryRepresentation().isEmpty());
        const QStringList entries = folderEntries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].startsWith(QStringLiteral("preferences.damaged-"))) << entries[0].toStdString();
        QFile kept(folder() + u'/' + entries[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);

        store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("fresh"));
        EXPECT_TRUE(PropertyList::parse(fileBytes()).has_value());
        EXPECT_EQ(folderEntries().size(), 2);
    }
    // The same file is understood when it is whole.
    writeFile(valid);
    restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("x"));
}

TEST_F(PreferenceFile, NestingUpToTheLimitIsReadAndADeeperValueIsNotWritten)
{
    writeFile(nestedFile(PropertyList::MaxDictionaryDepth));
    restart();
    EXPECT_EQ(PreferenceDomain::standard().objectForKey(QStringLiteral("k")),
              nestedValue(PropertyList::MaxDictionaryDepth - 1));
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("first"));
    const QByteArray saved = fileBytes();
    ASSERT_TRUE(PropertyList::parse(saved).has_value());

    // One level deeper than the reader takes: refused like any failed save,
    // the value stays in memory and the file as it was.
    PreferenceDomain::standard().setObject(nestedValue(PropertyList::MaxDictionaryDepth), QStringLiteral("k"));
    EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("second")),
                 EPreferencesSaveError);
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("second"));
    EXPECT_EQ(fileBytes(), saved);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("preferences.plist")});

    // Without the deep value, the next save writes everything else.
    store_->EraseSection(QStringLiteral("k"));
    restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("second"));
    EXPECT_FALSE(PreferenceDomain::standard().objectForKey(QStringLiteral("k")).isValid());
}

// When the damaged file cannot be set aside at start, no save may replace it
// until a later save has set it aside.
TEST_F(PreferenceFile, DamagedFileThatCannotBeSetAsideAtStartIsSetAsideByTheNextSave)
{
    const QByteArray damaged = "damaged";
    writeFile(damaged);
    // Every name the file could be given in the next few seconds is taken.
    QStringList blockers;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 5; ++second) {
        const QString stem = folder() + QStringLiteral("/preferences.damaged-") +
                             now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (int choice = 1; choice <= PreferenceDomain::DamagedNameChoices; ++choice)
            blockers << stem + (choice == 1 ? QString() : QStringLiteral("-%1").arg(choice)) + QStringLiteral(".plist");
    }
    for (const QString& blocker : blockers) {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    restart();
    ASSERT_EQ(fileBytes(), damaged) << "the file was set aside: the start fell outside the blocked seconds";
    EXPECT_TRUE(PreferenceDomain::standard().dictionaryRepresentation().isEmpty());
    EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("kept")),
                 EPreferencesSaveError);
    EXPECT_EQ(fileBytes(), damaged);

    for (const QString& blocker : blockers)
        ASSERT_TRUE(QFile::remove(blocker));
    store_->UpdateFile();
    QStringList entries = folderEntries();
    ASSERT_EQ(entries.size(), 2) << entries.join(u' ').toStdString();
    entries.removeOne(QStringLiteral("preferences.plist"));
    ASSERT_TRUE(entries[0].startsWith(QStringLiteral("preferences.damaged-"))) << entries[0].toStdString();
    QFile kept(folder() + u'/' + entries[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("kept"));
}

TEST_F(PreferenceFile, SecondDamagedFileDoesNotReplaceTheFirst)
{
    for (const char* bytes : {"first", "second", "third"}) {
        writeFile(bytes);
        restart();
    }
    QStringList contents;
    for (const QString& name : folderEntries()) {
        QFile file(folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents << QString::fromLatin1(file.readAll());
    }
    contents.sort();
    EXPECT_EQ(contents, QStringList({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST_F(PreferenceFile, FolderThatCannotBeWrittenFailsEverySaveAndLeavesTheOldFile)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("old"));
    const QByteArray old = fileBytes();
    const QString bigValue(100000, u'x');
    {
        // A disk that is full: the file may not grow beyond what it is.
        FileSizeLimit full(rlim_t(old.size()) + 10);
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), bigValue),
                         EPreferencesSaveError);
    }
    EXPECT_EQ(fileBytes(), old);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("preferences.plist")});

    // A folder that cannot be made: a file stands where it should be.
    QFile blocker(configHome_.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", (blocker.fileName() + QStringLiteral("/inside")).toUtf8());
    restart();
    EXPECT_THROW(store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("new")),
                 EPreferencesSaveError);
    EXPECT_THROW(store_->UpdateFile(), EPreferencesSaveError);
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("new"));
    EXPECT_EQ(fileBytes(), old);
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
            ASSERT_TRUE(probe.read("saving").contains("saving"));
            usleep(useconds_t(delayMicroseconds(random)));
            probe.killNow();
        }
        const std::optional<QVariantMap> content = PropertyList::parse(fileBytes());
        ASSERT_TRUE(content.has_value()) << "round " << round;
        const QString value = content->value(QStringLiteral("Loop")).toMap().value(QStringLiteral("value")).toString();
        EXPECT_TRUE(value == first || value == second) << "round " << round << ": " << value.size() << " units";
    }
    const QStringList leftovers = folderEntries().filter(QStringLiteral("damaged"));
    EXPECT_TRUE(leftovers.isEmpty());
    // A kill inside a save may leave its temporary file; the next start removes it.
    restart();
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("preferences.plist")});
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
        plant(folder() + u'/' + name);
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("preferences.plist.saving-Folder")));
    // The same name one folder up is not beside the preferences.
    plant(configHome_.path() + QStringLiteral("/preferences.plist.saving-Ab12Cd"));

    QFile underWay(folder() + QStringLiteral("/preferences.plist.saving-Locked"));
    ASSERT_TRUE(underWay.open(QIODevice::ReadOnly));
    ASSERT_EQ(flock(underWay.handle(), LOCK_EX), 0);
    restart();

    QStringList expected = others;
    expected << QStringLiteral("preferences.plist") << QStringLiteral("preferences.plist.saving-Folder");
    expected.sort();
    EXPECT_EQ(folderEntries(), expected);
    EXPECT_TRUE(QFile::exists(configHome_.path() + QStringLiteral("/preferences.plist.saving-Ab12Cd")));
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("kept"));
}

// A save replaces the file a link names, not the link, and keeps its permissions.
TEST_F(PreferenceFile, SaveKeepsALinkAndThePermissionsOfTheFile)
{
    const QString elsewhere = configHome_.path() + QStringLiteral("/kept-elsewhere.plist");
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("before"));
    ASSERT_TRUE(QFile::rename(filePath(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, filePath()));
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0640), 0);
    restart();

    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("after"));
    EXPECT_EQ(QFileInfo(filePath()).symLinkTarget(), elsewhere);
    struct stat saved {};
    ASSERT_EQ(stat(QFile::encodeName(elsewhere).constData(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 0777, 0640u);
    restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("after"));
    EXPECT_EQ(QDir(configHome_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept-elsewhere.plist")});
}

TEST_F(PreferenceFile, ValueWrittenByOneProcessIsReadByTheNext)
{
    const QString page = QString::fromUtf8("http://www.quillmarrow.example/news/ü.html");
    runProbe({QStringLiteral("write"), QStringLiteral("URL"), QStringLiteral("INFO"), page});
    EXPECT_EQ(QString::fromUtf8(runProbe({QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")})),
              page);
    restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), page);

    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("from the test"));
    EXPECT_EQ(runProbe({QStringLiteral("read"), QStringLiteral("URL"), QStringLiteral("INFO")}),
              QByteArray("from the test"));
}
