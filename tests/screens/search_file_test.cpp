#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// The per-file search loop as the progress screen shows it: the file's line, the marks,
// the clock and the search keys.
#include "console/console.h"
#include "console/keys.h"
#include "engine/search_session.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "screens/progress.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

using test::TempDir;

// The search run the cases set up: its request text, and whether the session has been
// prepared from it and the settings since (a new request, selection or emptied list
// prepares it again at the next file).
struct PendingRun {
    std::string text;
    bool prepared = false;
} pending;

void prepareRequest(const std::string& text) { pending = PendingRun{text, false}; }
void prepareFileSelection() { pending.prepared = false; }
void emptyHitList() {
    clearHitList(hits());
    pending.prepared = false;
}
SearchSession& session() {
    if (!pending.prepared) {
        program().session.prepare(searchOptionsOf(settings(), pending.text, program().request.fileSpec));
        pending.prepared = true;
    }
    return program().session;
}

class SearchFileTest : public ::testing::Test {
protected:
    TempDir tmp;
    // The progress screen on this test's console, made after the console is.
    std::optional<ProgressScreen> shown;
    ProgressScreen& progress() { return *shown; }

    void SetUp() override {
        test::resetProgramState();
        shown.emplace(console(), BeepAtEnd::None);
        console().setWindow(3, 14, 79, 21);
        pending = PendingRun{};
        emptyHitList();
    }
    std::string programDir() const { return test::programPathText(tmp.path) + "\\"; }
    DirectoryPaths here() const { return directoryPathsOf(HostPath(tmp.path)); }
    int filesSearched() { return session().filesSearched(); }
    void searchFile(const DirectoryPaths& directory, const std::string& name, bool& aborted, bool& failed) {
        FileOutcome outcome = session().searchIntoHitList(directory, name, progress());
        aborted = outcome.aborted;
        failed = outcome.failed;
    }
    void searchIfSelected(const DirectoryPaths& directory, const std::string& name, bool& aborted, bool& failed) {
        FileOutcome outcome = session().searchIfSelected(directory, name, progress());
        aborted = outcome.aborted;
        failed = outcome.failed;
    }
    void search(const std::string& name, bool& aborted, bool& failed) { searchFile(here(), name, aborted, failed); }
    std::set<FilePos> hitPositions() {
        sortHits(hits());
        std::set<FilePos> s;
        for (int k = 1; k <= hits().hitCount; ++k) s.insert(hits().hits[k].position);
        return s;
    }
};

std::string repeated(const std::string& unit, std::size_t size) {
    std::string s;
    while (s.size() < size) s += unit;
    s.resize(size);
    return s;
}

TEST_F(SearchFileTest, EveryStreamWindowIsOfferedAtItsStart) {
    setSearchMode(0);
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    bool aborted, failed;
    search("f.txt", aborted, failed);
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(failed);
    std::set<FilePos> expected;
    for (int k = 0; k < 35; ++k) expected.insert(880 * k);
    EXPECT_EQ(hitPositions(), expected);
    EXPECT_EQ(filesSearched(), 1);
}

TEST_F(SearchFileTest, SingleMatchModeKeepsTheFirstOfEqualBestWindows) {
    struct Case {
        int mode;
        std::string request;
        FilePos expected;
        int score;
    } cases[] = {
        {2, "elephant", 0, 48},              // equal windows at 0 and 1,760: the first stays
        {2, "elephant parade", 880, 92},     // a later window is better: the first holding both
        {3, "elephant", 0, 48},
    };
    std::string text = repeated(" ", 3000);
    text.replace(10, 8, "elephant");
    text.replace(1800, 15, "elephant parade");
    tmp.file("s.txt", text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        setSearchMode(c.mode);
        emptyHitList();
        prepareRequest(c.request);
        bool aborted, failed;
        search("s.txt", aborted, failed);
        sortHits(hits());
        ASSERT_EQ(hits().hitCount, 1);
        EXPECT_EQ(hits().hits[1].position, c.expected);
        EXPECT_EQ(hits().hits[1].score, c.score);
    }
}

TEST_F(SearchFileTest, FileLineShowsSizeTenMarksAndPath) {
    setSearchMode(0);
    prepareRequest("zzz");
    tmp.file("line.txt", patterned(1000));
    bool aborted, failed;
    search("line.txt", aborted, failed);
    std::string path = programDir() + "line.txt";
    // The closing line end scrolled the line up from row 21 to row 20.
    std::string row = rowText(20);
    EXPECT_EQ(row.substr(2, 9), "     1000");
    EXPECT_EQ(row.substr(11, 2), "  ");
    EXPECT_EQ(row.substr(13, 10), "..........");
    EXPECT_EQ(row.substr(23, 2), "  ");
    EXPECT_EQ(row.substr(25, path.size()), path);
    EXPECT_EQ(rowText(21).substr(2, 77), std::string(77, ' '));
    EXPECT_EQ(rowText(3).substr(17, 1), "1");  // files searched
}

// A path wider than its 53 columns keeps its drive and its end, where the file's name is;
// one of 53 is shown whole.
TEST_F(SearchFileTest, LongPathsAreShownByTheirDriveAndTheirEnd) {
    for (std::size_t length : {53u, 54u, 300u}) {
        SCOPED_TRACE(length);
        std::string sub = std::string(length - 6 - programDir().size(), 'd');
        for (std::size_t k = 100; k < sub.size(); k += 100) sub[k] = '/';  // names of 99
        tmp.file(sub + "/x.txt", "some text");
        prepareRequest("text");
        bool aborted, failed;
        searchFile(directoryPathsOf(HostPath(tmp.host(sub))), "x.txt", aborted, failed);
        std::string path = programDir() + sub + "\\x.txt";
        for (char& c : path)
            if (c == '/') c = '\\';
        ASSERT_EQ(path.size(), length);
        EXPECT_EQ(rowText(20).substr(25, 54), fitPath(path, 53) + " ");
        EXPECT_EQ(rowText(20).substr(25, 53).substr(0, 3), "C:\\");
        EXPECT_EQ(rowText(20).substr(25 + 53 - 6, 6), "\\x.txt");
    }
}

TEST_F(SearchFileTest, EmptyFileIsNeitherShownNorCounted) {
    tmp.file("empty.txt", "");
    prepareRequest("abc");
    bool aborted, failed;
    search("empty.txt", aborted, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(filesSearched(), 0);
    for (int r = 14; r <= 21; ++r) EXPECT_EQ(rowText(r).substr(2, 77), std::string(77, ' '));
}

// A file gone since the listing, or no longer a regular file (a FIFO swapped in), is not
// searched and does not fail the run: it is counted apart and leaves no line.
TEST_F(SearchFileTest, FileThatCannotBeOpenedIsCountedAsNotSearched) {
    ASSERT_EQ(mkfifo(tmp.host("pipe.txt").c_str(), 0600), 0);
    prepareRequest("abc");
    tmp.file("a.txt", "abc abc");
    bool aborted, failed;
    search("a.txt", aborted, failed);
    ASSERT_FALSE(failed);
    for (const char* name : {"gone.txt", "pipe.txt"}) {
        SCOPED_TRACE(name);
        search(name, aborted, failed);  // gone.txt: vanished after the listing
        EXPECT_FALSE(failed);
        EXPECT_FALSE(aborted);
    }
    EXPECT_EQ(filesSearched(), 1);
    EXPECT_EQ(session().filesNotSearched(), 2);
    // Only the searched file's line, scrolled up once by its own line end.
    EXPECT_NE(rowText(20).find("a.txt"), std::string::npos);
    EXPECT_EQ(rowText(21).substr(2, 77), std::string(77, ' '));
}

TEST_F(SearchFileTest, F9SkipsTheRestOfTheFile) {
    struct Case {
        int mode;
        std::set<FilePos> hits;
    } cases[] = {
        {0, {0, 880, 1760}},  // each window scored before the skip is a hit
        {2, {0}},             // the best of them is still stored at the file's end
    };
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        console().resetScreen();
        console().setWindow(3, 14, 79, 21);
        emptyHitList();
        setSearchMode(c.mode);
        // Polls 1-3 see nothing; F9 arrives at the fourth window's poll, before it is scored.
        useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(3), KeyF9}});
        bool aborted, failed;
        search("f.txt", aborted, failed);
        EXPECT_FALSE(aborted);
        EXPECT_EQ(progress().windowOffered(0), Control::Go);  // the skip was taken
        EXPECT_EQ(hitPositions(), c.hits);
        std::string row = rowText(20);
        EXPECT_EQ(row.substr(64, 14), " SOME SKIPPED.");
        EXPECT_EQ(row.substr(13, 10), "..........");
    }
}

TEST_F(SearchFileTest, EscEndsTheFileWithoutCompletingTheMarks) {
    setSearchMode(0);
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(2), KeyEsc}});
    bool aborted, failed;
    search("f.txt", aborted, failed);
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(failed);
    EXPECT_EQ(hitPositions(), (std::set<FilePos>{0, 880}));
    EXPECT_EQ(rowText(20).substr(13, 10), ".         ");
}

TEST_F(SearchFileTest, EscDuringARefillIsSeen) {
    setSearchMode(0);
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    // 29 window polls, then the refill's poll sees Esc.
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(29), KeyEsc}});
    bool aborted, failed;
    search("f.txt", aborted, failed);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(hitPositions().size(), 29u);
}

std::vector<std::string> snapshotRows;
void capture(const CellView&, bool force) {
    if (!force) return;
    snapshotRows.clear();
    for (int r = 1; r <= 25; ++r) snapshotRows.push_back(rowText(r));
}

TEST_F(SearchFileTest, F5PausesUntilAKeyAndClearsTheNotice) {
    setSearchMode(0);
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 5000));
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(1), KeyF5}, {ScriptIdle(1), 'x'}});
    snapshotRows.clear();
    console().setPresenter(capture);
    bool aborted, failed;
    search("f.txt", aborted, failed);
    console().setPresenter(nullptr);
    ASSERT_EQ(snapshotRows.size(), 25u);  // the screen as it stood while waiting
    EXPECT_EQ(snapshotRows[18].substr(64, 14), "--- PAUSED ---");
    EXPECT_EQ(snapshotRows[19].substr(64, 14), "Press any key ");
    EXPECT_EQ(snapshotRows[20].substr(64, 14), " to continue. ");
    EXPECT_EQ(scriptedKeysLeft(), 0u);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(hitPositions().size(), 6u);  // the whole file was searched after the pause
    EXPECT_EQ(rowText(18).substr(64, 14), std::string(14, ' '));
}

std::vector<std::string> labelFlashes;
// The label as each forced refresh shows it while it is highlighted (every key read forces
// one too).
void captureBeepLabel(const CellView&, bool force) {
    if (force && cellAttr(54, 3) == ColourSchemeTable[settings().utility.colourScheme].highlight)
        labelFlashes.push_back(rowText(3).substr(53, 7));
}

TEST_F(SearchFileTest, F3CyclesBeepAfterAndFlashesTheLabel) {
    setSearchMode(0);
    shown.emplace(console(), BeepAtEnd::Once);
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 5000));
    useScriptedKeys(
        std::vector<std::vector<int>>{{ScriptIdle(1), KeyF3}, {ScriptIdle(1), KeyF3}, {ScriptIdle(1), KeyF3}});
    labelFlashes.clear();
    console().setPresenter(captureBeepLabel);
    std::int64_t before = monotonicMs();
    bool aborted, failed;
    search("f.txt", aborted, failed);
    console().setPresenter(nullptr);
    // Each change is shown in the highlight colours while the 200 ms pause lasts.
    EXPECT_EQ(labelFlashes, (std::vector<std::string>{"Contin.", "None   ", "Once   "}));  // 1 -> 2 -> 0 -> 1
    EXPECT_GE(monotonicMs() - before, 600);
    EXPECT_EQ(static_cast<int>(progress().beepAtEnd()), 1);
    EXPECT_EQ(rowText(3).substr(53, 7), "Once   ");
    EXPECT_EQ(cellAttr(54, 3), ColourSchemeTable[settings().utility.colourScheme].normal);
    // The request was taken: a further look changes nothing.
    EXPECT_EQ(progress().windowOffered(0), Control::Go);
    EXPECT_EQ(static_cast<int>(progress().beepAtEnd()), 1);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

TEST_F(SearchFileTest, SparseFileBeyondTwoGiBKeepsItsPositions) {
    // The whole file is read, so it only just passes the signed 32-bit range; the cutters'
    // positions beyond 2^32 are proved on a part of a larger file above. Under the
    // sanitizers its 2 GiB take the same paths as the small files, only slower.
    if (SanitizedBuild) GTEST_SKIP() << "positions are checked by the plain build";
    const FilePos hole = (FilePos{1} << 31) + 4096;
    sparseFile(tmp.host("sparse.dat"), hole, "elephant");
    settings().specs.rules.skipBinary = false;  // its hole is NUL bytes
    setSearchMode(2);
    prepareRequest("elephant");
    bool aborted, failed;
    search("sparse.dat", aborted, failed);
    ASSERT_FALSE(failed);
    sortHits(hits());
    ASSERT_EQ(hits().hitCount, 1);
    EXPECT_GT(hits().hits[1].position, hole - 960);
    EXPECT_LE(hits().hits[1].position, hole);
    EXPECT_EQ(hits().hits[1].position % 880, 0);
    std::string row = rowText(20);
    EXPECT_EQ(row.substr(2, 9), "   2.0 GB");  // its size in the short form, not cut to 32 bits
    EXPECT_EQ(row.substr(13, 10), "..........");
}

TEST_F(SearchFileTest, ConsiderFileSearchesOnlySelectedFilesAndPollsAfterEach) {
    settings().specs.fileSelection = static_cast<FileSelection>(0);
    struct {
        const char* name;
        bool searched;
    } cases[] = {{"a.txt", true}, {"b.doc", false}};
    tmp.file("a.txt", "abc");
    tmp.file("b.doc", "abc");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        pending.prepared = false;  // a new run: nothing searched yet
        // The spec is compared in upper case against the real name.
        program().request.fileSpec = "*.TXT";
        prepareFileSelection();
        useScriptedKeys({KeyEsc});
        bool aborted, failed;
        searchIfSelected(here(), c.name, aborted, failed);
        EXPECT_TRUE(aborted);  // Esc after the file, whether searched or not
        EXPECT_EQ(filesSearched(), c.searched ? 1 : 0);
    }
}

}  // namespace
}  // namespace tvx
