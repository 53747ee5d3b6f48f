#include "platform/host.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using test::TempDir;
using test::readHostFile;

// The listing of a C:\ pattern, a directory and a name pattern (C:\WORK\*.*): the
// directory resolved as hostPathOf resolves it, then listed.
bool findFirstOf(const std::string& programPattern, std::uint8_t mask, FindState& state, DirEntry& entry) {
    const std::size_t cut = programPattern.rfind('\\');
    const HostPath directory = hostPathOf(ProgramPath(programPattern.substr(0, cut + 1)));
    return findFirstIn(directory, programPattern.substr(cut + 1), mask, state, entry);
}

// All entries of a program directory (ending in a backslash), in the order found.
std::vector<DirEntry> listing(const std::string& programDir, std::uint8_t mask = 0x37) {
    // The default mask 0x37 lets hidden, system and directory entries through; 0x31 leaves out the
    // hidden and system ones.
    std::vector<DirEntry> out;
    FindState state;
    DirEntry e;
    // The same entry is filled again at each step, so it has to be copied into the result before
    // findNext runs.
    for (bool found = findFirstOf(programDir + "*.*", mask, state, e); found; found = findNext(state, e))
        out.push_back(e);
    return out;
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& e : entries) out.push_back(e.name);
    return out;
}

std::map<std::string, std::uint8_t> attributes(const std::string& programDir) {
    // Looking up a name that was not listed with [] adds it with attribute 0, so tests that must
    // tell a missing entry from a plain one call count first.
    std::map<std::string, std::uint8_t> out;
    for (const DirEntry& e : listing(programDir)) out[e.name] = e.attr;
    return out;
}

// Changes ASCII letters alone; bytes above 0x7F and the separators stay as they are, so the result
// still names the same tree if case is ignored.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The conversions between the two path forms, on their texts.
std::string programText(const std::string& hostPath) { return programPathOf(HostPath(hostPath)).text(); }
std::string hostText(const std::string& programPath) { return hostPathOf(ProgramPath(programPath)).text(); }

HostPath resolved(const std::string& programPath) { return hostPathOf(ProgramPath(programPath)); }

// The temporary directory is a member and so exists before SetUp derives root from it. The
// backslash is added by hand because programPathOf drops a final slash, and tests append names
// straight to root.
struct ProgramTree : ::testing::Test {
    TempDir tmp;
    std::string root;  // the temporary tree as the program names it, with a backslash
    void SetUp() override { root = programText(tmp.path) + "\\"; }
};

// Runs a body with the current directory moved, and puts it back.
struct InDirectory {
    char saved[PATH_MAX];
    explicit InDirectory(const std::string& host) {
        // The old directory is saved before the move. If either call fails the constructor throws,
        // so the destructor does not run and the current directory is still the old one.
        if (!getcwd(saved, sizeof saved) || chdir(host.c_str()) != 0) throw std::runtime_error("chdir");
    }
    // The negation uses the result of chdir, since GCC still warns about an ignored result under a
    // plain cast to void. A destructor has no good way to report the failure.
    ~InDirectory() { (void)!chdir(saved); }
};

// ---- Paths ----------------------------------------------------------------------

TEST(HostPaths, ProgramFormOfHostPaths) {
    // The root keeps its backslash, because C: alone would be a drive-relative name; other
    // directories lose a final slash.
    EXPECT_EQ(programText("/"), "C:\\");
    EXPECT_EQ(programText("/home/User/work"), "C:\\home\\User\\work");
    EXPECT_EQ(programText("/a/b/"), "C:\\a\\b");
    // The dot drops out and the .. takes back b, which leaves a and c.
    EXPECT_EQ(programText("/a/./b/../c"), "C:\\a\\c");
    EXPECT_EQ(programText("/a/x\\y"), "");  // no program path can name it
}

TEST_F(ProgramTree, ExactNameWinsElseFirstInByteOrder) {
    // The two names differ in case alone, so the host file system must be case-sensitive for both
    // to exist. They are what tells an exact match from a folded one.
    tmp.file("Alpha.txt", "1");
    tmp.file("alpha.TXT", "2");
    tmp.file("Sub/Deep/f.txt", "3");
    struct Case {
        const char* typed;
        const char* resolved;
    } cases[] = {
        {"alpha.TXT", "alpha.TXT"},            // exact
        {"Alpha.txt", "Alpha.txt"},            // exact
        {"ALPHA.TXT", "Alpha.txt"},            // 'A' sorts before 'a'
        {"aLPHA.txt", "Alpha.txt"},
        {"SUB\\DEEP\\F.TXT", "Sub/Deep/f.txt"},
        {"sub\\deep", "Sub/Deep"},
        {"SUB\\DEEP\\NEW.OUT", "Sub/Deep/NEW.OUT"},  // a missing last name stays as typed
        {"SUB\\.\\DEEP\\..\\DEEP\\F.TXT", "Sub/Deep/f.txt"},
    };
    // aLPHA.txt has no exact match and folds to both files, so the smaller name in byte order
    // wins: 'A' is 0x41, 'a' is 0x61. In SUB\.\DEEP\..\DEEP\F.TXT the .. undoes the first DEEP,
    // and the rest resolves part by part.
    for (const Case& c : cases) EXPECT_EQ(hostText(root + c.typed), tmp.host(c.resolved)) << c.typed;
    // The tree's own prefix (C:\tmp\...) resolves when written in upper case too.
    EXPECT_EQ(hostText(upper(root) + "SUB\\DEEP\\F.TXT"), tmp.host("Sub/Deep/f.txt"));
    // A missing directory empties the whole result, unlike a missing last name: NEW.OUT could
    // still be created in Sub/Deep, but there is no place for F.TXT.
    EXPECT_EQ(hostText(root + "NOSUCH\\F.TXT"), "");
}

TEST_F(ProgramTree, OtherDrivesAreNotReady) {
    tmp.file("a.txt", "x");
    EXPECT_EQ(hostText("D:\\"), "");
    // substr(2) takes the C: off root, so the same existing file is asked for under another
    // letter. The drive letter alone decides the result, and c: in lower case counts as C:.
    EXPECT_EQ(hostText("d:" + root.substr(2) + "a.txt"), "");
    EXPECT_EQ(hostText("c:" + root.substr(2) + "a.txt"), tmp.host("a.txt"));
    FindState state;
    DirEntry e;
    EXPECT_FALSE(findFirstOf("D:\\*.*", 0x37, state, e));
    FileHandle f;
    EXPECT_FALSE(openExisting(resolved("D:" + root.substr(2) + "a.txt"), f));
}

TEST_F(ProgramTree, CurrentDirectoryAndRelativeNames) {
    tmp.file("Here.txt", "x");
    InDirectory in(tmp.path);
    char cwd[PATH_MAX];
    // The expected values are built on getcwd, which gives the directory with symbolic links
    // followed; tmp.path need not be in that form.
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(programText(currentDirectory().text()), programText(cwd));
    EXPECT_EQ(programText(currentDirectory().text()).substr(0, 3), "C:\\");
    EXPECT_EQ(hostText("HERE.TXT"), std::string(cwd) + "/Here.txt");
    // No backslash follows the drive, so this is relative to the current directory, just like the
    // bare name. A lone backslash is the root.
    EXPECT_EQ(hostText("C:HERE.TXT"), std::string(cwd) + "/Here.txt");
    EXPECT_EQ(hostText("\\"), "/");
    // Locals are destroyed in reverse order: atRoot goes back to the temporary directory first,
    // then in goes back to where the test began.
    InDirectory atRoot("/");
    EXPECT_EQ(programText(currentDirectory().text()), "C:\\");
}

// A name holding a "\\" has no program path: the current directory then has none either
// (never C:\\ in its place), and neither has one that was removed.
TEST_F(ProgramTree, CurrentDirectoryWithoutAProgramPath) {
    // On the host a\b is one directory name of three characters, not a directory b inside a.
    std::string odd = tmp.dir("a\\b");
    {
        InDirectory in(odd);
        EXPECT_EQ(programText(currentDirectory().text()), "");
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        // The host path is still complete here; what is lacking is a program form for it. The
        // shown form below puts a blank for the backslash, so it serves for display and cannot be
        // resolved back.
        EXPECT_EQ(currentDirectory().text(), cwd);
        EXPECT_EQ(shownPathOf(HostPath(cwd)), programText(tmp.path) + "\\a b");
    }
    std::string gone = tmp.dir("gone");
    InDirectory in(gone);
    // Linux lets a process remove its own current directory, after which getcwd fails. The
    // directory has to be entered before the removal, since chdir could not reach it afterwards.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_EQ(currentDirectory().text(), "");
    EXPECT_EQ(programText(currentDirectory().text()), "");
    EXPECT_EQ(hostText("X.TXT"), "");  // nothing resolves against a directory that is gone
    // An absolute path does not depend on the current directory, so it still resolves.
    EXPECT_EQ(hostText("\\"), "/");
}

TEST(HostPaths, OwnProgramPathNamesTheRunningFile) {
    std::string own = ownProgramPath().text();
    ASSERT_EQ(own.substr(0, 3), "C:\\");
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    // Turning the program path back into a host path must lead to this same file.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(hostText(own), std::string(exe, static_cast<std::size_t>(n)));
}

// ---- Listing ----------------------------------------------------------------------

TEST_F(ProgramTree, ListsInByteOrderWithDotEntriesFirst) {
    // The files are created out of order, and directories after files, so creation order cannot
    // pass for the sorted one. In bytes, capitals come before _ (0x5F), then small letters, then ~
    // (0x7E), with directories mixed in among the files.
    for (const char* n : {"b", "B", "a", "_x", "Z.TXT", "~t"}) tmp.file(n, "x");
    tmp.dir("S2");
    tmp.dir("S1");
    EXPECT_EQ(names(listing(root)),
              (std::vector<std::string>{".", "..", "B", "S1", "S2", "Z.TXT", "_x", "a", "b", "~t"}));
    auto attr = attributes(root);
    EXPECT_EQ(attr["."], AttrDirectory);
    EXPECT_EQ(attr[".."], AttrDirectory);
    EXPECT_EQ(attr["S1"], AttrDirectory);
    EXPECT_EQ(attr["a"], AttrArchive);
}

TEST(HostListing, RootHasNoDotEntriesAndKernelTreesAreSystem) {
    auto entries = listing("C:\\");
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries[0].name, ".");
    std::map<std::string, std::uint8_t> attr;
    for (const DirEntry& e : entries) attr[e.name] = e.attr;
    for (const char* pseudo : {"proc", "sys"}) {
        struct stat st;
        // A host or container may lack one of these trees; it is then left out instead of failing
        // the test.
        if (stat((std::string("/") + pseudo).c_str(), &st) != 0) continue;
        ASSERT_TRUE(attr.count(pseudo)) << pseudo;
        // Both bits are needed: the entry is still a directory, but a mask without the system bit
        // passes over it, so a walk does not descend into it.
        EXPECT_EQ(attr[pseudo] & (AttrSystem | AttrDirectory), AttrSystem | AttrDirectory) << pseudo;
    }
    if (attr.count("dev")) {
        EXPECT_TRUE(attr["dev"] & AttrSystem);
    }
    if (attr.count("tmp")) {  // an ordinary tmpfs is searched
        EXPECT_FALSE(attr["tmp"] & AttrSystem);
    }
    // The walk's directory pass (mask 0x10) never sees them.
    for (const DirEntry& e : listing("C:\\", AttrDirectory)) EXPECT_NE(e.name, "proc");
}

TEST(HostListing, EntriesOnKernelFileSystemsAreSystem) {
    for (const DirEntry& e : listing("C:\\proc\\self\\")) {
        if (e.name == "." || e.name == "..") continue;
        EXPECT_TRUE(e.attr & AttrSystem) << e.name;
    }
}

TEST_F(ProgramTree, EachAttribute) {
    tmp.file("plain.txt", "12345");
    tmp.file(".hidden", "x");
    tmp.dir(".hdir");
    tmp.file("locked.txt", "x");
    chmod(tmp.host("locked.txt").c_str(), 0444);
    tmp.file("secret.txt", "x");
    // Mode 0 has no write permission, just like 0444, so secret.txt is expected to be read-only as
    // well. The directory closed, also mode 0, is given no read-only bit.
    chmod(tmp.host("secret.txt").c_str(), 0);
    tmp.dir("closed");
    chmod(tmp.host("closed").c_str(), 0);
    tmp.dir("realdir");
    ASSERT_EQ(mkfifo(tmp.host("fifo").c_str(), 0644), 0);
    // Relative link targets are resolved from the directory that holds the link. A link to a
    // directory gets the system bit besides the directory bit, which keeps walks out of link
    // loops, while a link to a file counts as that file.
    ASSERT_EQ(symlink("realdir", tmp.host("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("plain.txt", tmp.host("filelink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", tmp.host("dangling").c_str()), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = tmp.host("sock");
    // sun_path is a fixed array, and strictly less leaves room for the final zero that strcpy
    // writes.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    // bind is what creates the socket's name in the directory, so it must come before the listing.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    auto attr = attributes(root);
    close(sock);
    struct Case {
        const char* name;
        std::uint8_t attr;
    } cases[] = {
        {"plain.txt", AttrArchive},
        {".hidden", AttrArchive | AttrHidden},
        {".hdir", AttrDirectory | AttrHidden},
        {"locked.txt", AttrArchive | AttrReadOnly},
        {"realdir", AttrDirectory},
        {"fifo", AttrSystem},
        {"sock", AttrSystem},
        {"dirlink", AttrDirectory | AttrSystem},
        {"filelink", AttrArchive},
        {"dangling", AttrSystem},
        // Entries without read permission are listed as what they are: their open fails.
        {"secret.txt", AttrArchive | AttrReadOnly},
        {"closed", AttrDirectory},
    };
    for (const Case& c : cases) {
        // Checked first, because [] on a missing name would quietly add it with attribute 0.
        ASSERT_TRUE(attr.count(c.name)) << c.name;
        EXPECT_EQ(attr[c.name], c.attr) << c.name;
    }
    // The link reports its target's size, the 5 bytes of 12345. Its own size would be 9, the
    // length of the text plain.txt.
    for (const DirEntry& e : listing(root))
        if (e.name == "filelink" || e.name == "plain.txt") {
            EXPECT_EQ(e.size, 5) << e.name;
        }
}

TEST_F(ProgramTree, MaskSkipsHiddenSystemAndDirectories) {
    tmp.file("plain.txt", "x");
    tmp.file("locked.txt", "x");
    chmod(tmp.host("locked.txt").c_str(), 0444);
    tmp.file(".hidden", "x");
    tmp.dir("sub");
    tmp.dir(".hdir");
    ASSERT_EQ(mkfifo(tmp.host("fifo").c_str(), 0644), 0);
    // The walk's file pass and directory pass.
    EXPECT_EQ(names(listing(root, 0x31)), (std::vector<std::string>{".", "..", "locked.txt", "plain.txt", "sub"}));
    // The result equals that of 0x31, though 0x10 has neither the read-only nor the archive bit:
    // those two never hide an entry. Hidden, system and directory bits do, and .hdir needs two of
    // them in the mask, so it is missing here.
    EXPECT_EQ(names(listing(root, 0x10)), (std::vector<std::string>{".", "..", "locked.txt", "plain.txt", "sub"}));
    EXPECT_EQ(names(listing(root, 0x00)), (std::vector<std::string>{"locked.txt", "plain.txt"}));
    EXPECT_EQ(names(listing(root, 0x37)),
              (std::vector<std::string>{".", "..", ".hdir", ".hidden", "fifo", "locked.txt", "plain.txt", "sub"}));
}

// Names are listed as the host has them, also those the program's path form cannot hold
// or show: the walk opens them by their host path.
TEST_F(ProgramTree, EveryNameIsListedAsTheHostHasIt) {
    const std::vector<std::string> odd = {"back\\slash", "ctl\x01name", "del\x7f", "esc\x1b", "new\nline", "tab\there"};
    tmp.file("ok.txt", "x");
    for (const std::string& name : odd) tmp.file(name, "x");
    tmp.file("caf\xc3\xa9", "x");  // bytes above 0x7F are names like any other
    std::vector<std::string> expected = {".", ".."};
    for (const std::string& name : odd) expected.push_back(name);
    expected.push_back("caf\xc3\xa9");
    expected.push_back("ok.txt");
    // The dot entries keep their fixed place at the front. std::string compares characters as
    // unsigned bytes, which is the order the listing must follow.
    std::sort(expected.begin() + 2, expected.end());
    EXPECT_EQ(names(listing(root, 0x31)), expected);
    FindState state;
    DirEntry e;
    // The same directory is listed again by its host path, without the program form in between,
    // and must give the same names. The first call already delivers an entry, so it is stored
    // before findNext overwrites it.
    ASSERT_TRUE(findFirstIn(HostPath(tmp.path), "*.*", 0x31, state, e));
    std::vector<std::string> byHost = {e.name};
    while (findNext(state, e)) byHost.push_back(e.name);
    EXPECT_EQ(byHost, expected);
}

TEST(HostPaths, ShownFormHasOneBlankForEachCharacterItCannotShow) {
    struct Case {
        std::string host, shown;
    } cases[] = {
        {"/", "C:\\"},
        {"/home/User/a.txt", "C:\\home\\User\\a.txt"},
        {"/t/back\\slash/x", "C:\\t\\back slash\\x"},
        {"/t/a\tb\nc\x1b[0m\x7f\x01", "C:\\t\\a b c [0m  "},
        {"/t/caf\xc3\xa9", "C:\\t\\caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownPathOf(HostPath(c.host)), c.shown) << c.host;
        // Equal length proves one blank per byte: 0x7F and 0x01 at the end of a name give two
        // blanks, not one. The two bytes of an accented letter pass unchanged.
        EXPECT_EQ(shownPathOf(HostPath(c.host)).size(), c.host.size() + 2);  // C: before the same bytes
    }
    // In a single name a backslash cannot be a separator, so it becomes a blank too, and no drive
    // is put in front.
    EXPECT_EQ(shownName("a\\b\tc"), "a b c");
}

// No path length of the program's own: every entry is listed, whatever its path's length.
TEST_F(ProgramTree, PathsOfAnyLengthAreListed) {
    ASSERT_LT(root.size(), 70u);
    // Each name fits the 255 bytes that Linux file systems commonly allow, while the path below
    // the tree reaches 120 + 1 + 150 = 271 characters.
    std::string longName(200, 'g'), longDir(120, 'e');
    tmp.file(longName, "x");
    tmp.file(longDir + "/" + std::string(150, 'h'), "x");
    FindState state;
    DirEntry e;
    EXPECT_EQ(names(listing(root)), (std::vector<std::string>{".", "..", longDir, longName}));
    ASSERT_TRUE(findFirstIn(HostPath(tmp.host(longDir)), "*.*", 0x31, state, e));
    EXPECT_EQ(e.name, ".");
    EXPECT_FALSE(state.refused);
}

// A directory that cannot be listed, or whose entries cannot be looked at, says so (as a
// user permissions apply to); a missing one too.
TEST_F(ProgramTree, DirectoriesThatCannotBeListedAreRefused) {
    tmp.file("closed/x.txt", "x");
    tmp.file("nosearch/y.txt", "x");
    tmp.file("open/z.txt", "x");
    // The body below may run as another user, who must be able to enter the temporary directory
    // itself; otherwise even /open would be refused.
    chmod(tmp.path.c_str(), 0755);
    chmod(tmp.host("closed").c_str(), 0);
    // Read permission without search permission: the names can be read, but the entries behind
    // them cannot be looked at.
    chmod(tmp.host("nosearch").c_str(), 0444);
    const std::string path = tmp.path;
    // The body answers with a single bool, so the four results are gathered in a string and
    // compared inside it. No value at all means it could not be run under permissions.
    const std::optional<bool> refused = test::underPermissions([&path] {
        std::string got;
        for (const char* dir : {"/closed", "/nosearch", "/open", "/missing"}) {
            FindState state;
            DirEntry e;
            // The returned value is not used, since false would not tell an empty directory from a
            // refused one; state.refused does.
            findFirstIn(HostPath(path + dir), "*.*", 0x31, state, e);
            got += state.refused ? "r" : "-";
        }
        return got == "rr-r";
    });
    if (!refused) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_TRUE(*refused);
}

TEST_F(ProgramTree, OtherPatternsAndMissingDirectories) {
    for (const char* n : {"notes.txt", "READ.ME", "a.TXT", "noext"}) tmp.file(n, "x");
    auto find = [&](const std::string& pattern) {
        std::vector<std::string> out;
        FindState state;
        DirEntry e;
        for (bool f = findFirstOf(root + pattern, 0x31, state, e); f; f = findNext(state, e)) out.push_back(e.name);
        return out;
    };
    EXPECT_EQ(find("*.TXT"), (std::vector<std::string>{"a.TXT", "notes.txt"}));
    // The question mark stands for exactly one character, so notes.txt does not match. The letters
    // of the ending match in either case.
    EXPECT_EQ(find("?.txt"), (std::vector<std::string>{"a.TXT"}));
    // A name without a dot matches a pattern that ends in .*, as it also does for *.*.
    EXPECT_EQ(find("NOEXT.*"), (std::vector<std::string>{"noext"}));
    EXPECT_EQ(find("read.me"), (std::vector<std::string>{"READ.ME"}));
    EXPECT_TRUE(find("NOSUCH\\*.*").empty());
    EXPECT_TRUE(find("notes.txt\\*.*").empty());  // a file is no directory
}

// ---- Existing files ------------------------------------------------------------------

TEST_F(ProgramTree, AccessModeDecidesTheOpen) {
    tmp.file("rw.txt", "hello");
    tmp.file("ro.txt", "hello");
    chmod(tmp.host("ro.txt").c_str(), 0444);
    tmp.dir("sub");
    // A plain open of a FIFO for reading waits for a writer, so a missing check would hang the
    // test rather than fail it.
    ASSERT_EQ(mkfifo(tmp.host("fifo").c_str(), 0644), 0);
    // reads: openForReading, which ignores the access mode. The open mode is checked on
    // the handle, so a write open that only a user's rights (never root's) would refuse
    // is ruled out as well.
    struct Case {
        const char* name;
        AccessMode mode;
        bool opens, reads;
    } cases[] = {
        {"rw.txt", AccessMode::ReadOnly, true, true},     {"rw.txt", AccessMode::ReadWrite, true, true},
        {"ro.txt", AccessMode::ReadOnly, true, true},     {"ro.txt", AccessMode::ReadWrite, false, true},  // root too
        {"sub", AccessMode::ReadOnly, false, false},      {"sub", AccessMode::ReadWrite, false, false},
        {"fifo", AccessMode::ReadOnly, false, false},     {"fifo", AccessMode::ReadWrite, false, false},  // and no hang
        {"missing", AccessMode::ReadOnly, false, false},  {"RW.TXT", AccessMode::ReadOnly, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mode == AccessMode::ReadWrite ? " read-write" : " read-only"));
        setAccessMode(c.mode);
        FileHandle f;
        EXPECT_EQ(openExisting(resolved(root + c.name), f), c.opens);
        // A failed open leaves a negative fd, so the mode check and the close are for opened
        // handles alone.
        if (f.fd >= 0) {
            EXPECT_EQ(fcntl(f.fd, F_GETFL) & O_ACCMODE, c.mode == AccessMode::ReadWrite ? O_RDWR : O_RDONLY);
            EXPECT_TRUE(closeFile(f));
        }
        FileHandle r;
        EXPECT_EQ(openForReading(resolved(root + c.name), r), c.reads);
        if (r.fd >= 0) {
            EXPECT_EQ(fcntl(r.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
            EXPECT_TRUE(closeFile(r));
        }
    }
    // The mode outlasts the test. ReadOnlyOpenCannotWrite sets none itself and counts on ReadOnly
    // being in force.
    setAccessMode(AccessMode::ReadOnly);
}

TEST_F(ProgramTree, ReadOnlyOpenCannotWrite) {
    tmp.file("a.txt", "hello");
    FileHandle f;
    ASSERT_TRUE(openExisting(resolved(root + "a.txt"), f));
    EXPECT_FALSE(writeBlock(f, "x", 1));
    EXPECT_TRUE(closeFile(f));
    EXPECT_EQ(readHostFile(tmp.host("a.txt")), "hello");
    EXPECT_FALSE(closeFile(f));  // already closed
}

TEST_F(ProgramTree, ReadSeekWriteAndShortReads) {
    tmp.file("a.txt", "0123456789");
    setAccessMode(AccessMode::ReadWrite);
    FileHandle f;
    ASSERT_TRUE(openExisting(resolved(root + "a.txt"), f));
    EXPECT_EQ(fileLength(f), 10);
    char buf[16] = {};
    // Starts at -1 so that a read that forgets to set the count is noticed.
    int got = -1;
    ASSERT_TRUE(seekFile(f, 7));
    // A short read is a success: from position 7 of 10 bytes, 3 are left of the 16 asked for, and
    // the count alone says so.
    EXPECT_TRUE(readBlock(f, buf, 16, got));
    EXPECT_EQ(got, 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_TRUE(readBlock(f, buf, 16, got));  // at the end: no error, nothing read
    EXPECT_EQ(got, 0);
    // The seek is needed because the reads left the position at the end. Writing AB at 2 replaces
    // 2 and 3 and keeps the length at 10.
    ASSERT_TRUE(seekFile(f, 2));
    EXPECT_TRUE(writeBlock(f, "AB", 2));
    EXPECT_TRUE(closeFile(f));
    setAccessMode(AccessMode::ReadOnly);
    EXPECT_EQ(readHostFile(tmp.host("a.txt")), "01AB456789");
}

TEST_F(ProgramTree, PositionsPastFourGigabytes) {
    // 5 GiB does not fit in 32 bits. The LL makes the whole product 64 bits wide; with plain int
    // it would overflow.
    const FilePos big = 5LL * 1024 * 1024 * 1024;
    int fd = open(tmp.host("big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Three bytes written at big - 3 make the file exactly big bytes long. A later read from big -
    // 2 therefore finds yz, two of the four bytes asked for.
    bool made = pwrite(fd, "xyz", 3, big - 3) == 3;  // sparse: takes no space
    close(fd);
    if (!made) GTEST_SKIP() << "file system refuses a 5 GiB sparse file";
    FileHandle f;
    ASSERT_TRUE(openExisting(resolved(root + "big"), f));
    EXPECT_EQ(fileLength(f), big);
    ASSERT_TRUE(seekFile(f, big - 2));
    char buf[4];
    int got = 0;
    EXPECT_TRUE(readBlock(f, buf, 4, got));
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), "yz");
    closeFile(f);
    for (const DirEntry& e : listing(root))
        if (e.name == "big") {
            EXPECT_EQ(e.size, big);
        }
}

// ---- Text output streams ----------------------------------------------------------------

TEST_F(ProgramTree, NewStreamWritesLinesWithCrLf) {
    tmp.file("out.txt", "old contents that go");
    TextStream s;
    ASSERT_TRUE(openTextStream(resolved(root + "OUT.TXT"), false, s));  // the existing file, truncated
    EXPECT_TRUE(writeTextLine(s, "one"));
    EXPECT_TRUE(writeTextLine(s, ""));
    // A single byte goes out as it is, with no line end after it, so the next line follows
    // directly on the form feed.
    EXPECT_TRUE(writeTextByte(s, 0x0C));
    EXPECT_TRUE(writeTextLine(s, std::string(300, 'x')));  // longer than one write
    EXPECT_TRUE(flushText(s));
    EXPECT_TRUE(closeText(s));
    EXPECT_EQ(readHostFile(tmp.host("out.txt")), "one\r\n\r\n\x0c" + std::string(300, 'x') + "\r\n");

    // The name does not exist yet, so it is created in the case as typed, and closing without a
    // write leaves an empty file.
    ASSERT_TRUE(openTextStream(resolved(root + "New.out"), false, s));
    EXPECT_TRUE(closeText(s));
    EXPECT_EQ(readHostFile(tmp.host("New.out")), "");
}

TEST_F(ProgramTree, AppendContinuesOverAFinalCtrlZ) {
    struct Case {
        std::string before, after;
    } cases[] = {
        {"text\r\n\x1a", "text\r\nmore\r\n"},
        {"text\r\n", "text\r\nmore\r\n"},
        {"\x1a\x1a", "\x1amore\r\n"},  // only the final byte goes
        {"", "more\r\n"},
    };
    // The file is written afresh for each case. For two Ctrl-Z bytes (0x1A) the append starts at
    // offset 1, over the second one; without a final Ctrl-Z it starts at the end, and an empty
    // file has no last byte to drop.
    for (const Case& c : cases) {
        tmp.file("log.txt", c.before);
        TextStream s;
        ASSERT_TRUE(openTextStream(resolved(root + "log.txt"), true, s));
        EXPECT_TRUE(writeTextLine(s, "more"));
        EXPECT_TRUE(closeText(s));
        EXPECT_EQ(readHostFile(tmp.host("log.txt")), c.after);
    }
    TextStream s;
    ASSERT_TRUE(openTextStream(resolved(root + "fresh.txt"), true, s));  // append to nothing: a new file
    EXPECT_TRUE(writeTextLine(s, "a"));
    EXPECT_TRUE(closeText(s));
    EXPECT_EQ(readHostFile(tmp.host("fresh.txt")), "a\r\n");
}

// A file that its listing found a regular one is opened without a look before: whatever
// took its name since is refused, the link a user may put there too, and a FIFO without a hang.
TEST_F(ProgramTree, ListedFileOpensOnlyAsTheRegularFileItWas) {
    tmp.file("plain.txt", "12345");
    tmp.file("other.txt", "1234567");
    tmp.dir("sub");
    ASSERT_EQ(mkfifo(tmp.host("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("other.txt", tmp.host("link.txt").c_str()), 0);
    FindState state;
    DirEntry e;
    std::map<std::string, KnownFile> listed;
    for (bool found = findFirstIn(HostPath(tmp.path), "*", 0x37, state, e, ListingDetail::ForSearch); found;
         found = findNext(state, e))
        listed[e.name] = listedRegular(e);
    EXPECT_EQ(listed["plain.txt"], KnownFile::ListedRegular);
    EXPECT_EQ(listed["other.txt"], KnownFile::ListedRegular);
    // The link is Unknown although its target is a regular file: this listing vouches for the
    // entry itself, not for what it leads to.
    for (const char* name : {"link.txt", "sub", "fifo", "."}) EXPECT_EQ(listed[name], KnownFile::Unknown) << name;
    struct Case {
        const char* name;
        KnownFile known;
        FilePos size;  // -1: not opened
    } cases[] = {
        {"plain.txt", KnownFile::ListedRegular, 5}, {"plain.txt", KnownFile::Unknown, 5},
        {"link.txt", KnownFile::ListedRegular, -1}, {"link.txt", KnownFile::Unknown, 7},
        {"link.txt", KnownFile::RegularNow, 7},     {"fifo", KnownFile::ListedRegular, -1},
        {"sub", KnownFile::ListedRegular, -1},      {"missing", KnownFile::ListedRegular, -1},
    };
    for (AccessMode mode : {AccessMode::ReadOnly, AccessMode::ReadWrite}) {
        setAccessMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(test::numberedName(c.name, static_cast<int>(c.known), mode == AccessMode::ReadWrite ? " rw" : ""));
            FileHandle file;
            // The name is opened relative to the directory that the listing still holds, so state
            // must outlive the loop that filled listed.
            const OpenResult opened = openFileIn(state.directory.get(), c.name, HostPath(tmp.host(c.name)), file, c.known);
            // Under read and write access the name is looked at first, links followed.
            const bool followed = mode == AccessMode::ReadWrite && std::string(c.name) == "link.txt";
            // For link.txt as ListedRegular the table says -1, which holds under ReadOnly; under
            // ReadWrite the link is followed and the 7 bytes of other.txt are opened. The FIFO,
            // the directory and the missing name fail in both modes.
            EXPECT_EQ(opened == OpenResult::Opened, c.size >= 0 || followed);
            if (opened == OpenResult::Opened) {
                EXPECT_EQ(file.size, followed ? 7 : c.size);
                EXPECT_TRUE(closeFile(file));
            }
        }
    }
    setAccessMode(AccessMode::ReadOnly);
}

TEST_F(ProgramTree, StreamRefusesWhatItMustNotWrite) {
    tmp.file("ro.txt", "keep");
    chmod(tmp.host("ro.txt").c_str(), 0444);
    tmp.dir("sub");
    ASSERT_EQ(mkfifo(tmp.host("fifo").c_str(), 0644), 0);
    // Without append an open would truncate, so ro.txt must be refused before its contents are
    // touched; the check after the loops proves it still says keep.
    for (bool append : {false, true}) {
        for (const char* name : {"ro.txt", "sub", "fifo", "nodir\\x.txt"}) {
            TextStream s;
            EXPECT_FALSE(openTextStream(resolved(root + name), append, s)) << name;
            // A stream that failed to open must report failure on a write too, so a caller that
            // missed the first false still learns of it.
            EXPECT_FALSE(writeTextLine(s, "x"));
        }
    }
    EXPECT_EQ(readHostFile(tmp.host("ro.txt")), "keep");
    TextStream s;
    EXPECT_FALSE(openTextStream(resolved("D:\\OUT.TXT"), false, s));
}

// ---- Clock -----------------------------------------------------------------------------

TEST(HostClock, FakeClockAdvancesOnlyBySleeps) {
    useFakeClock(true, TimeOfDay{23, 59, 58, 50});
    TimeOfDay t = timeOfDay();
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.hundredths, 50);
    std::int64_t before = monotonicMs();
    // 23:59:58.50 plus 2 seconds is 24:00:00.50, which wraps to 0:00:00.50. The monotonic clock
    // moves on by the same sleep and must not wrap.
    sleepMs(2000);
    EXPECT_GE(monotonicMs() - before, 2000);
    t = timeOfDay();
    EXPECT_EQ(t.hour, 0);  // past midnight
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 50);
}

TEST(HostClock, RealClockGivesATimeOfDay) {
    useFakeClock(false);
    TimeOfDay t = timeOfDay();
    // Seconds may reach 60, the value used for a leap second.
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
                t.second < 61 && t.hundredths >= 0 && t.hundredths < 100);
    std::int64_t before = monotonicMs();
    sleepMs(20);
    EXPECT_GE(monotonicMs() - before, 20);
    // The clock choice is shared by the whole process, so the fake one is put back for tests that
    // run later.
    useFakeClock(true, TimeOfDay{10, 0, 0, 0});
}

}  // namespace
}  // namespace tvx
