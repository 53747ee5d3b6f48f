#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/search_session.h"
#include "engine/startpath.h"
#include "engine/walk.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/recording_sink.h"

namespace tvx {
namespace {

using test::TempDir;

// The walk of a search session, its polls answered by a script: Esc at a poll number.
class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetProgramState();
        options.startPath = test::programPathText(tmp.path);
        options.selection = FileSelection::FileSpec;
        options.fileSpec = "*.*";
        options.layout = DisplayLayout::Stream;
        options.matches = MatchesPerFile::All;
        options.searchText = "text";
    }
    TempDir tmp;
    SearchOptions options;
    SearchSession session;
    test::RecordingSink sink;

    void stopAtPoll(int poll) { sink.answers[poll] = Control::Stop; }
    int filesSearched() const { return session.filesSearched(); }

    WalkStatus walk(int area, int jobs = 1) {
        options.area = static_cast<SearchArea>(area);
        session.prepare(options);
        sink.started.clear();
        sink.polls = 0;
        return session.searchArea(sink, jobs);
    }

    // The files searched, in order (relative host paths).
    std::vector<std::string> listed() {
        std::string prefix = test::programPathText(tmp.path) + "\\";  // the walk names files in their host case
        std::vector<std::string> names;
        for (std::string name : sink.started) {
            if (name.rfind(prefix, 0) != 0) continue;
            name = name.substr(prefix.size());
            for (char& c : name)
                if (c == '\\') c = '/';
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(WalkTest, FilesBeforeSubdirectoriesDepthFirstInDirectoryOrder) {
    tmp.file("s2/e.txt", "text");
    tmp.file("s1/t/d.txt", "text");
    tmp.file("s1/c.txt", "text");
    tmp.file("b.txt", "text");
    tmp.file("a.txt", "text");
    struct Case {
        int area;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"a.txt", "b.txt"}},
        {1, {"a.txt", "b.txt", "s1/c.txt", "s1/t/d.txt", "s2/e.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(walk(c.area), WalkStatus::Completed);
        EXPECT_EQ(listed(), c.expected);
        EXPECT_EQ(filesSearched(), static_cast<int>(c.expected.size()));
    }
}

TEST_F(WalkTest, WholeDriveAreaStartsAtTheRoot) {
    // The start directory is empty; only a walk from the root meets a file at all, and the
    // Esc typed at the second poll then stops it.
    stopAtPoll(2);
    options.fileSpec = "ZQXJW7.ZQX";
    EXPECT_EQ(walk(1), WalkStatus::Completed);
    EXPECT_EQ(walk(2), WalkStatus::Stopped);
}

TEST_F(WalkTest, HiddenSystemUnreadableFifoLoopAndEmptyEntriesAreNeverSearched) {
    tmp.file("plain.txt", "text");
    tmp.file(".hidden.txt", "text");
    tmp.file(".hid/inner.txt", "text");
    tmp.file("empty.txt", "");
    tmp.file("sub/deep.txt", "text");
    ASSERT_EQ(mkfifo(tmp.host("pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink(".", tmp.host("loop").c_str()), 0);
    ASSERT_EQ(symlink("..", tmp.host("sub/up").c_str()), 0);
    tmp.file("locked/x.txt", "text");
    chmod(tmp.host("locked").c_str(), 0);
    tmp.file("noread.txt", "text");
    chmod(tmp.host("noread.txt").c_str(), 0);
    tmp.file("readonly.txt", "text");
    chmod(tmp.host("readonly.txt").c_str(), 0444);
    bool root = geteuid() == 0;  // root reads and lists everything

    EXPECT_EQ(walk(1), WalkStatus::Completed);
    std::vector<std::string> expected = {"plain.txt", "readonly.txt"};
    if (root) expected = {"noread.txt", "plain.txt", "readonly.txt", "locked/x.txt"};
    expected.push_back("sub/deep.txt");
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(filesSearched(), static_cast<int>(expected.size()));  // the empty file is not counted
    // What could not be read is counted, what the rules leave out is not.
    EXPECT_EQ(session.filesNotSearched(), root ? 0 : 2);
}

// An unreadable file the selection takes and a directory that cannot be listed are not
// searched and are counted; under root (who reads everything) as the user nobody.
TEST_F(WalkTest, UnreadableFilesAndDirectoriesAreCountedAsNotSearched) {
    tmp.file("plain.txt", "text");
    tmp.file("noread.txt", "text");
    tmp.file("noread.doc", "text");  // not selected: not counted
    tmp.file("locked/x.txt", "text");
    tmp.file("nosearch/y.txt", "text");
    tmp.file("sub/deep.txt", "text");
    chmod(tmp.path.c_str(), 0755);
    chmod(tmp.host("noread.txt").c_str(), 0);
    chmod(tmp.host("noread.doc").c_str(), 0);
    chmod(tmp.host("locked").c_str(), 0);
    chmod(tmp.host("nosearch").c_str(), 0444);  // listed, but no entry can be looked at
    options.fileSpec = "*.TXT";
    // Searched: plain.txt, sub/deep.txt. Not searched: noread.txt, locked, nosearch. The
    // same on worker threads as on one.
    const std::optional<bool> counted = test::underPermissions([this] {
        bool same = true;
        for (int jobs : {1, 8}) {
            walk(1, jobs);
            same = same && filesSearched() == 2 && session.filesNotSearched() == 3;
        }
        return same;
    });
    if (!counted) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_TRUE(*counted);
}

TEST_F(WalkTest, EscAfterAFileStopsTheWalk) {
    tmp.file("a.txt", "text");
    tmp.file("b.txt", "text");
    tmp.file("sub/c.txt", "text");
    // a.txt's one window polls, then searchIfSelected polls and sees Esc.
    stopAtPoll(2);
    EXPECT_EQ(walk(1), WalkStatus::Stopped);
    EXPECT_EQ(listed(), std::vector<std::string>{"a.txt"});
}

// Paths far longer than DOS's 80 characters are walked, searched and kept whole in the
// hits; the only limit is the host's (PATH_MAX), and what lies past it is counted.
TEST_F(WalkTest, LongPathsAreWalkedAndSearched) {
    std::string mid, far;
    while (tmp.path.size() + 1 + mid.size() < 140) mid += std::string(20, 'm') + "/";
    while (tmp.path.size() + 1 + far.size() < 290) far += std::string(60, 'f') + "/";
    const std::string midFile = tmp.file(mid + "notes.txt", "text");
    const std::string farFile = tmp.file(far + "Deeper Name.json", "text");
    ASSERT_GE(midFile.size(), 150u);
    ASSERT_GE(farFile.size(), 300u);
    EXPECT_EQ(walk(1), WalkStatus::Completed);
    EXPECT_EQ(filesSearched(), 2);
    EXPECT_EQ(session.filesNotSearched(), 0);
    std::set<std::string> hosts, shown;
    for (int k = 1; k <= session.hits().hitCount; ++k) {
        hosts.insert(session.hits().hits[k].hostPath.text());
        shown.insert(session.hits().hits[k].fileName);
    }
    EXPECT_EQ(hosts, (std::set<std::string>{midFile, farFile}));
    EXPECT_EQ(shown, (std::set<std::string>{shownPathOf(HostPath(midFile)), shownPathOf(HostPath(farFile))}));
}

namespace {

// A chain of directories of 240-character names below dir, made and removed through
// directory handles, since its paths pass the host's limit.
constexpr int LinkLength = 240;
const std::string ChainName(LinkLength, 'c');

int openChain(const std::string& dir, int levels) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 0; k < levels && fd >= 0; ++k) {
        int next = openat(fd, ChainName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

void writeAt(int dirFd, const char* name) {
    int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, "text", 4), 4);
    close(fd);
}

void removeChain(const std::string& dir, int levels) {
    for (int level = levels; level >= 1; --level) {
        int fd = openChain(dir, level);
        if (fd < 0) continue;
        DIR* d = fdopendir(fd);
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        for (const std::string& name : names) unlinkat(dirfd(d), name.c_str(), 0);
        closedir(d);
        int parent = openChain(dir, level - 1);
        unlinkat(parent, ChainName.c_str(), AT_REMOVEDIR);
        close(parent);
    }
}

}  // namespace

TEST_F(WalkTest, WhatLiesPastTheHostsPathLimitIsCounted) {
    // The deepest directory that can still be opened by its path, and one below it.
    const int levels = static_cast<int>((PATH_MAX - 9 - tmp.path.size()) / (LinkLength + 1));
    const std::size_t deepest = tmp.path.size() + static_cast<std::size_t>(levels) * (LinkLength + 1);
    const std::size_t room = PATH_MAX - deepest;  // 9 to 249: a name this long passes the limit
    int fd = open(tmp.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int k = 0; k <= levels; ++k) {
        ASSERT_EQ(mkdirat(fd, ChainName.c_str(), 0755), 0);
        int next = openat(fd, ChainName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        if (k == levels) writeAt(fd, "beyond.txt");
    }
    close(fd);
    fd = openChain(tmp.path, levels);
    writeAt(fd, "a.txt");                                        // its path is still within the limit
    writeAt(fd, (std::string(room - 4, 'n') + ".txt").c_str());  // this one's is not, yet its
    close(fd);                                                   // directory can be listed

    EXPECT_EQ(walk(1), WalkStatus::Completed);
    EXPECT_EQ(filesSearched(), 2);             // both: a file is opened from its listed directory
    EXPECT_EQ(session.filesNotSearched(), 1);  // the directory below, which cannot be listed
    removeChain(tmp.path, levels + 1);
}

// The rest of the system while the walk runs: at the first poll (inside the first file's
// search, after the listing) a file listed later is removed.
TEST_F(WalkTest, AFileGoneBeforeItsTurnIsCountedAndTheWalkGoesOn) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) tmp.file(name, "text");
    std::string vanishing = tmp.host("b.txt");
    sink.onPoll = [&vanishing](int) {
        if (!vanishing.empty()) {
            unlink(vanishing.c_str());
            vanishing.clear();
        }
    };
    EXPECT_EQ(walk(1), WalkStatus::Completed);
    EXPECT_TRUE(vanishing.empty());  // the hook ran
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.txt", "c.txt", "sub/d.txt"}));
    EXPECT_EQ(filesSearched(), 3);
    EXPECT_EQ(session.filesNotSearched(), 1);
    EXPECT_EQ(session.hits().hitCount, 3);
}

// Names that the program's paths cannot hold or show: each file is found and kept by its
// host path, never by its C:\ form (a\b would name a/b, a different file here).
TEST_F(WalkTest, OddNamesAreSearchedAsThemselvesAndShownWithBlanks) {
    const std::vector<std::string> odd = {"a\\b/x.txt", "tab\tname.txt", "new\nline.txt", "esc\x1b[1m.txt",
                                          "back\\slash.txt"};
    for (const std::string& name : odd) tmp.file(name, "text " + name);
    tmp.file("a/b/x.txt", "text decoy");
    tmp.file("back/slash.txt", "text decoy");
    EXPECT_EQ(walk(1), WalkStatus::Completed);
    std::set<std::string> found, expected;
    for (int k = 1; k <= session.hits().hitCount; ++k) {
        const Hit& hit = session.hits().hits[k];
        found.insert(hit.hostPath.text());
        EXPECT_EQ(hit.fileName, shownPathOf(HostPath(hit.hostPath.text())));
        EXPECT_EQ(hit.fileName.find_first_of("\t\n\x1b"), std::string::npos);
        // The hit's text is its own file's.
        std::string relative = hit.hostPath.text().substr(tmp.path.size() + 1);
        EXPECT_EQ(test::readHostFile(hit.hostPath.text()), relative.rfind("a/", 0) == 0 || relative.rfind("back/", 0) == 0
                                                        ? "text decoy"
                                                        : "text " + relative);
    }
    for (const std::string& name : odd) expected.insert(tmp.host(name));
    expected.insert(tmp.host("a/b/x.txt"));
    expected.insert(tmp.host("back/slash.txt"));
    EXPECT_EQ(found, expected);
    // Each file is shown by one line of its own, its odd characters blanks.
    std::string rows;
    for (const std::string& path : sink.started) rows += path + "|";
    for (const char* shown : {"a b\\x.txt", "tab name.txt", "new line.txt", "esc [1m.txt", "back slash.txt"})
        EXPECT_NE(rows.find(test::programPathText(tmp.path) + "\\" + shown + "|"), std::string::npos) << shown;
}

// A blank start path in a current directory that has no program path walks nothing: never
// the root of the drive in its place.
TEST_F(WalkTest, UnnamedCurrentDirectoryIsNeverWidenedToTheDrive) {
    std::string odd = tmp.dir("a\\b");
    tmp.file("a\\b/x.txt", "text");
    test::WorkingDirectory in(odd);
    options.startPath.clear();
    EXPECT_FALSE(startDirectoryNamed(options.startPath));
    for (int area : {0, 1}) {
        SCOPED_TRACE(area);
        EXPECT_EQ(walk(area), WalkStatus::Completed);
        EXPECT_EQ(filesSearched(), 0);
    }
}

}  // namespace
}  // namespace tvx
