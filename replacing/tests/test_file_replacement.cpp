// FileReplacement and its pieces called directly, for what the saves of
// pictures and preferences cannot show from outside: the lock on a temporary
// file while it is written, the options that change what is refused, and a
// replacement used for a second file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <dirent.h>

#include "FileReplacement.h"
#include "ReplaceErrors.h"
#include "TemporaryFiles.h"
#include "TemporaryNaming.h"

namespace {

// A folder of the test's own, removed with all it holds at the end.
class TestFolder {
public:
    TestFolder()
    {
        std::string pattern = ::testing::TempDir() + "replacing-XXXXXX";
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TestFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + '/' + name; }

private:
    std::string path_;
};

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written && ::chmod(path.c_str(), mode) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(got));
    ::close(fd);
    return bytes;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

mode_t CurrentMask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Whether another open file description of `fd`'s file finds it locked, as
// the clean-up of another process would.
bool LockedByAnother(int fd)
{
    const int other = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0)
        return false;
    const bool locked = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(other);
    return locked;
}

// How many files the test process has open.
int OpenFiles()
{
    int count = 0;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        while (::readdir(listing))
            ++count;
        ::closedir(listing);
    }
    return count;
}

FileReplacement::Options WithNaming(FileReplacement::Options options)
{
    options.naming = ShortHiddenNaming;
    return options;
}

bool Write(const FileReplacement& replacement, const std::string& bytes)
{
    return ::write(replacement.Descriptor(), bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

}  // namespace

// The temporary file is locked from its creation, unnamed or named, so that
// a clean-up of another save never takes it for a killed save's remains.
TEST(FileReplacement, TemporaryFileIsLockedWhileWritten)
{
    for (const bool unnamedFirst : {true, false}) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(unnamedFirst ? "unnamed first" : "named") +
                         (existing ? ", existing file" : ", new file"));
            TestFolder folder;
            const std::string target = folder / "picture.png";
            if (existing) {
                ASSERT_TRUE(WriteFile(target, "old"));
            }
            FileReplacement replacement;
            ASSERT_FALSE(replacement.Open(target, WithNaming({.unnamedFirst = unnamedFirst})));
            EXPECT_TRUE(LockedByAnother(replacement.Descriptor())) << "the temporary file is not locked";
            ASSERT_TRUE(Write(replacement, "new"));
            ASSERT_FALSE(replacement.Commit());
            EXPECT_EQ(ReadFile(target), "new");
            EXPECT_EQ(replacement.Descriptor(), -1) << "the commit kept the file open";
            // A new file is made as any program makes one; an existing one keeps its mode.
            EXPECT_EQ(ModeOf(target), existing ? mode_t(0644) : 0666 & ~CurrentMask());
        }
    }
}

// Only a loop of links is replaced by the new file: any other failure to
// follow the name (here a name longer than the system allows) stays the
// answer, and nothing is made.
TEST(FileReplacement, OnlyALoopOfLinksIsReplaced)
{
    TestFolder folder;
    const std::string tooLong = folder / (std::string(300, 'x') + ".ini");
    FileReplacement replacement;
    EXPECT_EQ(replacement.Open(tooLong, WithNaming({.replaceLinkLoop = true})), std::errc::filename_too_long);

    const std::string first = folder / "first.ini", second = folder / "second.ini";
    ASSERT_EQ(::symlink(second.c_str(), first.c_str()), 0);
    ASSERT_EQ(::symlink(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(replacement.Open(first, WithNaming({})), std::errc::too_many_symbolic_link_levels);
    ASSERT_FALSE(replacement.Open(first, WithNaming({.replaceLinkLoop = true})));
    ASSERT_TRUE(Write(replacement, "saved"));
    ASSERT_FALSE(replacement.Commit());
    EXPECT_EQ(ReadFile(first), "saved");
}

// A replacement opened again for another file starts afresh: a loop of
// links replaced after an existing file takes the mode of a new file, not
// the earlier file's.
TEST(FileReplacement, OpenedAgainForgetsTheEarlierFile)
{
    TestFolder folder;
    const std::string earlier = folder / "earlier.ini";
    ASSERT_TRUE(WriteFile(earlier, "old", 0640));
    const std::string first = folder / "first.ini", second = folder / "second.ini";
    ASSERT_EQ(::symlink(second.c_str(), first.c_str()), 0);
    ASSERT_EQ(::symlink(first.c_str(), second.c_str()), 0);

    FileReplacement replacement;
    ASSERT_FALSE(replacement.Open(earlier, WithNaming({})));
    ASSERT_FALSE(replacement.Open(first, WithNaming({.replaceLinkLoop = true})));
    ASSERT_TRUE(Write(replacement, "saved"));
    ASSERT_FALSE(replacement.Commit());
    EXPECT_EQ(ReadFile(first), "saved");
    EXPECT_EQ(ModeOf(first), 0666 & ~CurrentMask());
    EXPECT_EQ(ReadFile(earlier), "old");

    const std::string fresh = folder / "fresh.ini";
    ASSERT_FALSE(replacement.Open(earlier, WithNaming({})));
    ASSERT_FALSE(replacement.Open(fresh, WithNaming({})));
    ASSERT_TRUE(Write(replacement, "fresh"));
    ASSERT_FALSE(replacement.Commit());
    EXPECT_EQ(ModeOf(fresh), 0666 & ~CurrentMask());
}

// A name that ends in a slash names a folder, existing or not: refused as
// one, before any file is made.
TEST(FileReplacement, NameEndingInASlashIsAFolder)
{
    TestFolder folder;
    for (const std::string& name : {std::string("missing/"), std::string("present/")}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(::mkdir((folder / "present").c_str(), 0755) == 0 || errno == EEXIST);
        FileReplacement replacement;
        EXPECT_EQ(replacement.Open(folder / name, WithNaming({})), std::errc::is_a_directory);
    }
}

// Runs `step` in a child process as an ordinary user (when the test runs as
// root, who may write any file): whether it returned true.
template <typename Step>
bool AsAUser(Step step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(1000) != 0 || ::setuid(1000) != 0))
            ::_exit(2);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that the user may not write is replaced only where the caller
// does not ask for it to be refused; then the system's reason is the answer.
TEST(FileReplacement, ReadOnlyFileRefusedOnlyWhenAsked)
{
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "replaced");
        TestFolder folder;
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
        const std::string target = folder / "picture.png";
        ASSERT_TRUE(WriteFile(target, "old", 0444));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(target.c_str(), 1000, 1000), 0);
        }
        const bool asExpected = AsAUser([&] {
            FileReplacement replacement;
            const std::error_code opened =
                replacement.Open(target, WithNaming({.unnamedFirst = true, .refuseReadOnlyTarget = refused}));
            if (refused)
                return opened == std::errc::permission_denied;
            return !opened && Write(replacement, "new") && !replacement.Commit();
        });
        EXPECT_TRUE(asExpected);
        EXPECT_EQ(ReadFile(target), refused ? "old" : "new");
        EXPECT_EQ(ModeOf(target), mode_t(0444));
    }
}

// The remains of killed saves go only where the caller asks for it.
TEST(FileReplacement, AbandonedTemporariesRemovedOnlyWhenAsked)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "kept");
        TestFolder folder;
        const std::string target = folder / "picture.png";
        ASSERT_TRUE(WriteFile(target, "old"));
        const std::string abandoned = folder / ShortHiddenNaming("picture.png").NewName();
        ASSERT_TRUE(WriteFile(abandoned, "half a picture"));
        const int openBefore = OpenFiles();
        {
            FileReplacement replacement;
            ASSERT_FALSE(replacement.Open(target, WithNaming({.unnamedFirst = true, .removeAbandoned = removed})));
            EXPECT_EQ(ReadFile(abandoned), removed ? "(missing)" : "half a picture");
        }
        EXPECT_EQ(OpenFiles(), openBefore) << "a file was left open";
    }
    // A folder that is not there has nothing to clear away.
    TestFolder folder;
    FileReplacement replacement;
    EXPECT_EQ(replacement.Open(folder / "missing/picture.png", WithNaming({.removeAbandoned = true})),
              std::errc::no_such_file_or_directory);
}

// A file that comes at the name between the start of a save and its end is
// replaced, as it would have been a moment later; a commit lets go of the file.
TEST(FileReplacement, FileThatCameMeanwhileIsReplaced)
{
    for (const bool unnamedFirst : {true, false}) {
        SCOPED_TRACE(unnamedFirst ? "unnamed first" : "named");
        TestFolder folder;
        const std::string target = folder / "picture.png";
        FileReplacement replacement;
        ASSERT_FALSE(replacement.Open(target, WithNaming({.unnamedFirst = unnamedFirst})));
        ASSERT_TRUE(WriteFile(target, "came meanwhile"));
        ASSERT_TRUE(Write(replacement, "new"));
        const std::error_code committed = replacement.Commit();
        EXPECT_FALSE(committed) << committed.message();
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(replacement.Descriptor(), -1);
    }
}

// An unnamed file takes a name of the naming for a moment before it takes
// the old file's: when none is free, the commit fails with that reason and
// the old file stays.
TEST(FileReplacement, CommitWithoutAFreeNameFails)
{
    TestFolder folder;
    const std::string target = folder / "picture.png";
    ASSERT_TRUE(WriteFile(target, "old"));
    FileReplacement replacement;
    const auto oneName = [](std::string_view) { return TemporaryNaming{"p-", "a", 1}; };
    ASSERT_FALSE(replacement.Open(target, {.naming = oneName, .unnamedFirst = true}));
    ASSERT_TRUE(WriteFile(folder / "p-a", "somebody's"));
    ASSERT_TRUE(Write(replacement, "new"));
    EXPECT_EQ(replacement.Commit(), std::errc::file_exists);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(ReadFile(folder / "p-a"), "somebody's");
}

// A name of the naming that is taken is passed over for another, named or
// unnamed; when every name is taken, the answer says so and nothing that
// was there is touched.
TEST(TemporaryFiles, TakenNamesArePassedOver)
{
    TestFolder folder;
    const TemporaryNaming twoNames{"p-", "ab", 1};
    ASSERT_TRUE(WriteFile(folder / "p-a", "somebody's"));
    for (int round = 0; round < 20; ++round) {
        int fd = -1;
        std::string path;
        ASSERT_FALSE(CreateLockedTemporary(folder.Path(), twoNames, 0600, fd, path)) << "round " << round;
        EXPECT_EQ(path, folder / "p-b");
        ::close(fd);
        ASSERT_EQ(::unlink(path.c_str()), 0);

        fd = ::open(folder.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_FALSE(NameUnnamedFile(fd, folder.Path(), twoNames, path)) << "round " << round;
        EXPECT_EQ(path, folder / "p-b");
        ::close(fd);
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
    ASSERT_TRUE(WriteFile(folder / "p-b", "somebody else's"));
    int fd = -1;
    std::string path = "(unchanged)";
    EXPECT_EQ(CreateLockedTemporary(folder.Path(), twoNames, 0600, fd, path), std::errc::file_exists);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(path, "");
    fd = ::open(folder.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    path = "(unchanged)";
    EXPECT_EQ(NameUnnamedFile(fd, folder.Path(), twoNames, path), std::errc::file_exists);
    EXPECT_EQ(path, "");
    ::close(fd);
    EXPECT_EQ(ReadFile(folder / "p-a"), "somebody's");
    EXPECT_EQ(ReadFile(folder / "p-b"), "somebody else's");

    // A folder that is not there: the system's reason, and no name.
    path = "(unchanged)";
    EXPECT_EQ(CreateLockedTemporary(folder / "missing", twoNames, 0600, fd, path),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(path, "");
}

// Links are followed as the kernel follows them: a relative one from the
// folder that holds it, up to 40 in a row; one more is a loop.
TEST(FileReplacement, ChainsOfLinksFollowedAsFarAsTheKernelDoes)
{
    for (const int links : {1, 40, 41}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        TestFolder folder;
        ASSERT_TRUE(WriteFile(folder / "picture.png", "old"));
        std::string leadsTo = "picture.png";
        for (int link = 0; link < links; ++link) {
            const std::string name = "link" + std::to_string(link) + ".png";
            ASSERT_EQ(::symlink(leadsTo.c_str(), (folder / name).c_str()), 0);
            leadsTo = name;
        }
        FileReplacement replacement;
        const std::error_code opened = replacement.Open(folder / leadsTo, WithNaming({.unnamedFirst = true}));
        if (links > 40) {
            EXPECT_EQ(opened, std::errc::too_many_symbolic_link_levels);
            continue;
        }
        ASSERT_FALSE(opened) << opened.message();
        ASSERT_TRUE(Write(replacement, "new"));
        ASSERT_FALSE(replacement.Commit());
        EXPECT_EQ(ReadFile(folder / "picture.png"), "new");
        char content[64] = {};
        EXPECT_EQ(::readlink((folder / "link0.png").c_str(), content, sizeof content - 1), 11);
        EXPECT_STREQ(content, "picture.png");
    }
}

// A bare name is a file of the current folder, and a relative link there
// leads beside it.
TEST(FileReplacement, BareNamesAreInTheCurrentFolder)
{
    TestFolder folder;
    ASSERT_TRUE(WriteFile(folder / "picture.png", "old"));
    ASSERT_EQ(::symlink("picture.png", (folder / "link.png").c_str()), 0);
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    for (const char* name : {"link.png", "new.png"}) {
        SCOPED_TRACE(name);
        FileReplacement replacement;
        const std::error_code opened = replacement.Open(name, WithNaming({}));
        EXPECT_FALSE(opened) << opened.message();
        EXPECT_TRUE(!opened && Write(replacement, name) && !replacement.Commit());
    }
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(ReadFile(folder / "picture.png"), "link.png");
    EXPECT_EQ(ReadFile(folder / "new.png"), "new.png");
}

// The temporary files of one file bear a name of their own, drawn from
// the whole alphabet; it stays the same from one version to the next, so
// that a later version clears away what an earlier one left.
TEST(TemporaryNaming, NamesOfTheFileAndAllItsLetters)
{
    const TemporaryNaming naming = ShortHiddenNaming("picture.png");
    EXPECT_EQ(naming.prefix, ".quillmarrow-df07544a237a243c-");
    EXPECT_NE(ShortHiddenNaming("picture.jpg").prefix, naming.prefix);
    std::string seen;
    for (int drawn = 0; drawn < 2000; ++drawn) {
        const std::string name = naming.NewName();
        ASSERT_EQ(name.size(), naming.prefix.size() + 6) << name;
        ASSERT_TRUE(naming.Names(name)) << name;
        seen += name.substr(naming.prefix.size());
    }
    for (const char letter : naming.alphabet) {
        EXPECT_NE(seen.find(letter), std::string::npos) << "never drawn: " << letter;
    }
    const std::string prefix = naming.prefix;
    for (const std::string& other : {prefix + "abcde", prefix + "abcdefg", prefix + "ABCDEF", prefix + "abc-ef",
                                     "x" + prefix.substr(1) + "abcdef", ShortHiddenNaming("other.png").NewName()}) {
        EXPECT_FALSE(naming.Names(other)) << other;
    }
}
