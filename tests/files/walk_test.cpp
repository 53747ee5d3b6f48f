#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "engine/chars.h"
#include "engine/hitlist.h"
#include "engine/search_loop.h"
#include "files/patterns.h"
#include "files/startpath.h"
#include "files/walk.h"
#include "platform/host.h"
#include "shell/request.h"
#include "shell/settings.h"
#include "support/fixture.h"

namespace tvx {
namespace {

using test::TempDir;

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetProgramState();
        setWindow(3, 14, 79, 21);
        gotoWindowCell(1, 8);
        searchSpecs.startPath = programPathOf(tmp.path);
        searchSpecs.fileSelection = 0;
        searchRequest.fileSpec = "*.*";
        utilitySettings.searchMode = 0;
        filesSearched = 0;
        clearHitList();
        prepareRequest("text");
    }
    TempDir tmp;

    WalkStatus walk(int area) {
        searchSpecs.searchArea = static_cast<std::int16_t>(area);
        prepareFileSelection();
        return walkSearchArea();
    }

    // The files searched, in order, as the scrolling list shows them (relative host paths).
    std::vector<std::string> listed() {
        std::string prefix = programPathOf(tmp.path) + "\\";  // the walk names files in their host case
        std::vector<std::string> names;
        for (int row = 14; row <= 21; ++row) {
            std::string text = rowText(row);
            std::size_t at = text.find(prefix);
            if (at == std::string::npos) continue;
            std::string name = text.substr(at + prefix.size());
            name = name.substr(0, name.find(' '));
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
        resetScreen();
        setWindow(3, 14, 79, 21);
        filesSearched = 0;
        EXPECT_EQ(walk(c.area), WalkCompleted);
        EXPECT_EQ(listed(), c.expected);
        EXPECT_EQ(filesSearched, static_cast<int>(c.expected.size()));
    }
}

TEST_F(WalkTest, WholeDriveAreaStartsAtTheRoot) {
    // The start directory is empty; only a walk from the root meets a file at all, and the
    // Esc typed at the second poll then stops it.
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(1), KeyEsc}});
    searchRequest.fileSpec = "ZQXJW7.ZQX";
    EXPECT_EQ(walk(1), WalkCompleted);
    EXPECT_EQ(walk(2), WalkStopped);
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

    EXPECT_EQ(walk(1), WalkCompleted);
    std::vector<std::string> expected = {"plain.txt", "readonly.txt"};
    if (root) expected = {"noread.txt", "plain.txt", "readonly.txt", "locked/x.txt"};
    expected.push_back("sub/deep.txt");
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(filesSearched, static_cast<int>(expected.size()));  // the empty file is not counted
}

TEST_F(WalkTest, EscAfterAFileStopsTheWalk) {
    tmp.file("a.txt", "text");
    tmp.file("b.txt", "text");
    tmp.file("sub/c.txt", "text");
    // a.txt's one window polls, then considerFile polls and sees Esc.
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(1), KeyEsc}});
    EXPECT_EQ(walk(1), WalkStopped);
    EXPECT_EQ(listed(), std::vector<std::string>{"a.txt"});
}

TEST_F(WalkTest, DirectoryPathsOverEightyCharactersAreNotEntered) {
    std::string base = programPathOf(tmp.path) + "\\";
    std::string deep(78 - base.size(), 'd');  // C:\...\ddd\ is 79 characters
    tmp.file(deep + "/x", "text");
    tmp.file(deep + "/xx/y.txt", "text");  // its directory path would be 82
    EXPECT_EQ(walk(1), WalkCompleted);
    EXPECT_EQ(filesSearched, 1);
}

// A key source that stands for the rest of the system while the walk runs: at its first
// poll (inside the first file's search, after the listing) it removes a file listed later.
std::string vanishing;
bool removeAtFirstPoll() {
    if (!vanishing.empty()) {
        unlink(vanishing.c_str());
        vanishing.clear();
    }
    return false;
}
int noKey() { return KeyOther; }
void noFlush() {}
bool noWait(int) { return false; }
const KeySource RemovingKeys = {removeAtFirstPoll, noKey, noFlush, noWait};

TEST_F(WalkTest, AFileGoneBeforeItsTurnIsCountedAndTheWalkGoesOn) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) tmp.file(name, "text");
    vanishing = tmp.host("b.txt");
    setKeySource(&RemovingKeys);
    filesNotSearched = 0;
    EXPECT_EQ(walk(1), WalkCompleted);
    setKeySource(nullptr);
    EXPECT_TRUE(vanishing.empty());  // the hook ran
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.txt", "c.txt", "sub/d.txt"}));
    EXPECT_EQ(filesSearched, 3);
    EXPECT_EQ(filesNotSearched, 1);
    sortHits();
    EXPECT_EQ(hitList.hitCount, 3);
}

// Names that the program's paths cannot hold or show: each file is found and kept by its
// host path, never by its C:\ form (a\b would name a/b, a different file here).
TEST_F(WalkTest, OddNamesAreSearchedAsThemselvesAndShownWithBlanks) {
    const std::vector<std::string> odd = {"a\\b/x.txt", "tab\tname.txt", "new\nline.txt", "esc\x1b[1m.txt",
                                          "back\\slash.txt"};
    for (const std::string& name : odd) tmp.file(name, "text " + name);
    tmp.file("a/b/x.txt", "text decoy");
    tmp.file("back/slash.txt", "text decoy");
    EXPECT_EQ(walk(1), WalkCompleted);
    sortHits();
    std::set<std::string> found, expected;
    for (int k = 1; k <= hitList.hitCount; ++k) {
        const Hit& hit = hitList.hits[k];
        found.insert(hit.hostPath);
        EXPECT_EQ(hit.fileName, shownPathOf(hit.hostPath));
        EXPECT_EQ(hit.fileName.find_first_of("\t\n\x1b"), std::string::npos);
        // The hit's text is its own file's.
        std::string relative = hit.hostPath.substr(tmp.path.size() + 1);
        EXPECT_EQ(test::readHostFile(hit.hostPath), relative.rfind("a/", 0) == 0 || relative.rfind("back/", 0) == 0
                                                        ? "text decoy"
                                                        : "text " + relative);
    }
    for (const std::string& name : odd) expected.insert(tmp.host(name));
    expected.insert(tmp.host("a/b/x.txt"));
    expected.insert(tmp.host("back/slash.txt"));
    EXPECT_EQ(found, expected);
    // Each file took one row of the list, its odd characters blanks.
    std::string rows;
    for (int row = 14; row <= 21; ++row) rows += rowText(row) + "|";
    for (const char* shown : {"a b\\x.txt", "tab name.txt", "new line.txt", "esc [1m.txt", "back slash.txt"})
        EXPECT_NE(rows.find(programPathOf(tmp.path) + "\\" + shown), std::string::npos) << shown;
}

// A blank start path in a current directory that has no program path walks nothing: never
// the root of the drive in its place.
TEST_F(WalkTest, UnnamedCurrentDirectoryIsNeverWidenedToTheDrive) {
    std::string odd = tmp.dir("a\\b");
    tmp.file("a\\b/x.txt", "text");
    test::WorkingDirectory in(odd);
    searchSpecs.startPath.clear();
    EXPECT_FALSE(startDirectoryNamed(searchSpecs.startPath));
    for (int area : {0, 1}) {
        SCOPED_TRACE(area);
        filesSearched = 0;
        EXPECT_EQ(walk(area), WalkCompleted);
        EXPECT_EQ(filesSearched, 0);
    }
}

}  // namespace
}  // namespace tvx
