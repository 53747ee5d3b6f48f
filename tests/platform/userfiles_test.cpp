// The user's defaults file on this host: where it is looked for, whether a program file
// can be replaced by this user, and the careful write of a new file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/replace.h"
#include "support/fixture.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::TempDir;

// XDG_CONFIG_HOME counts only when it is an absolute path; otherwise an absolute HOME is used with
// .config added. With neither, the path is empty, which callers must be ready for. A slash at the
// end of either value is not doubled.
TEST(UserDefaultsPath, XdgConfigHomeElseHomeDotConfig) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/ann", "/cfg/tolvenix/defaults"},
        {"/cfg/", "/home/ann", "/cfg/tolvenix/defaults"},
        {nullptr, "/home/ann", "/home/ann/.config/tolvenix/defaults"},
        {"", "/home/ann/", "/home/ann/.config/tolvenix/defaults"},
        // A relative XDG_CONFIG_HOME does not count.
        {"cfg", "/home/ann", "/home/ann/.config/tolvenix/defaults"},
        {nullptr, "/", "/.config/tolvenix/defaults"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)"));
        // Both variables are set for every case, so the environment the tests are started from
        // plays no part.
        ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(userDefaultsPath().text(), c.expected);
    }
}

// Files and directories both count as entries. A path is missing when its last part is absent,
// when a folder on the way is absent, and when a plain file stands where a folder is needed, which
// the system reports as a different error (ENOTDIR instead of ENOENT).
TEST(EntryExists, OnlyANamedNothingIsMissing) {
    TempDir tmp;
    std::string file = tmp.file("file", "x");
    EXPECT_TRUE(entryExists(HostPath(file)));
    EXPECT_TRUE(entryExists(HostPath(tmp.dir("dir"))));
    EXPECT_FALSE(entryExists(HostPath(tmp.host("missing"))));
    EXPECT_FALSE(entryExists(HostPath(tmp.host("missing/defaults"))));
    EXPECT_FALSE(entryExists(HostPath(file + "/defaults")));  // under a file
}

// Gives each test a program file in a directory of its own, bin, whose modes the test may change.
struct Replaceable : ::testing::Test {
    TempDir tmp;
    std::string dir, file;
    void SetUp() override {
        dir = tmp.dir("bin");
        file = tmp.file("bin/tolvenix", "program");
    }
    // Runs before tmp is destroyed. A test may leave bin without write permission, and an ordinary
    // user cannot remove entries from such a directory.
    void TearDown() override { fs::permissions(dir, fs::perms(0755)); }
};

TEST_F(Replaceable, TheModeBitsOfTheFileAndItsDirectoryDecideAlsoForRoot) {
    // The file and its directory must both be writable, as replacing a file also changes an entry
    // in the directory. Mode 0200 inside 0300 is enough: neither needs read permission, only write
    // on the file and write and search on the directory. The bits must be judged themselves,
    // because the system's own access check would let root through.
    struct Case {
        fs::perms fileMode, dirMode;
        bool expected;
    } cases[] = {
        {fs::perms(0755), fs::perms(0755), true},
        {fs::perms(0200), fs::perms(0300), true},
        {fs::perms(0555), fs::perms(0755), false},
        {fs::perms(0755), fs::perms(0555), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << static_cast<int>(c.fileMode) << " in "
                                        << static_cast<int>(c.dirMode));
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(file, c.fileMode);
        fs::permissions(dir, c.dirMode);
        EXPECT_EQ(mayReplaceFile(HostPath(file)), c.expected);
    }
    // With the directory writable again, the refusals below can only come from the path itself:
    // missing, a directory, or empty.
    fs::permissions(dir, fs::perms(0755));
    EXPECT_FALSE(mayReplaceFile(HostPath(tmp.host("bin/missing"))));
    EXPECT_FALSE(mayReplaceFile(HostPath(dir)));  // not a regular file
    EXPECT_FALSE(mayReplaceFile(HostPath()));
}

TEST_F(Replaceable, ASymbolicLinkIsJudgedByTheFileItNames) {
    std::string other = tmp.dir("elsewhere");
    fs::create_symlink(file, other + "/link");
    // Only the mode of bin changes between the two checks, not that of the link's directory, so a
    // changed answer shows that the target's directory is the one judged.
    fs::permissions(dir, fs::perms(0555));
    EXPECT_FALSE(mayReplaceFile(HostPath(other + "/link")));
    fs::permissions(dir, fs::perms(0755));
    EXPECT_TRUE(mayReplaceFile(HostPath(other + "/link")));
}

TEST_F(Replaceable, AnotherUsersFileIsNotReplaceableThoughItsBitsAllowTheOwner) {
    // root's files, as an installed program's are: the owner may write them, nobody not.
    fs::permissions(tmp.path, fs::perms(0755));
    // Two files with mode 0666 differ only in their directory: shared lies in one that everyone
    // may write, everyone lies in bin, which only its owner may. For another user just the first
    // is replaceable.
    std::string open = tmp.dir("open");
    fs::permissions(open, fs::perms(0777));
    std::string shared = tmp.file("open/shared", "x");
    std::string writableIn = tmp.file("bin/everyone", "x");
    fs::permissions(shared, fs::perms(0666));
    fs::permissions(writableIn, fs::perms(0666));
    const HostPath programFile(file), sharedFile(shared), inClosedDir(writableIn);
    // The three answers are folded into one bool, the single result that comes back. An empty
    // optional means the switch of user was not possible, which skips the test and does not fail
    // it.
    std::optional<bool> result = test::asUnprivilegedUser([&] {
        return !mayReplaceFile(programFile) && !mayReplaceFile(inClosedDir) && mayReplaceFile(sharedFile);
    });
    if (!result) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_TRUE(*result);
}

TEST(WriteNewFile, MakesTheFolderAndWritesTheFileWhole) {
    TempDir tmp;
    // The umask belongs to the whole process, so the old one is put back at the end. Fixing it at
    // 022 makes the file's mode predictable: 0666 without 022 is 0644.
    mode_t previous = umask(022);
    std::string target = tmp.host("config/tolvenix/defaults");
    EXPECT_TRUE(writeNewFile(HostPath(target), "first", 5));
    EXPECT_EQ(test::readHostFile(target), "first");
    // Both folders are new here, and each level made on the way is closed to other users, not just
    // the last.
    EXPECT_EQ(fs::status(tmp.host("config")).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(tmp.host("config/tolvenix")).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));

    // Again over the file: replaced whole, and nothing else left in the folder.
    EXPECT_TRUE(writeNewFile(HostPath(target), "2nd", 3));
    EXPECT_EQ(test::readHostFile(target), "2nd");
    // A count of one entry shows that no temporary copy stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.host("config/tolvenix")), fs::directory_iterator()), 1);
    umask(previous);
}

TEST(WriteNewFile, AFailureChangesNoFile) {
    TempDir tmp;
    std::string locked = tmp.dir("locked");
    std::string old = tmp.file("locked/defaults", "old");
    // Mode 0555 lets the folder be read and entered but allows no new entry in it, so a new copy
    // cannot be put beside the old file.
    fs::permissions(locked, fs::perms(0555));
    EXPECT_FALSE(writeNewFile(HostPath(old), "new", 3));
    fs::permissions(locked, fs::perms(0755));
    EXPECT_EQ(test::readHostFile(old), "old");
    // The old file is still the only entry, so the failed attempt left no partial copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);

    std::string plain = tmp.file("plain", "x");
    EXPECT_FALSE(writeNewFile(HostPath(plain + "/tolvenix/defaults"), "new", 3));  // a file where a folder must be
    // A relative path is refused, so the result cannot depend on the current directory.
    EXPECT_FALSE(writeNewFile(HostPath("relative/defaults"), "new", 3));
    EXPECT_EQ(test::readHostFile(plain), "x");
}

}  // namespace
}  // namespace tvx
