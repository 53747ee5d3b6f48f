#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/hitlist.h"
#include "engine/search_loop.h"
#include "engine/settings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "screens/progress.h"
#include "screens/request.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/random_corpus.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

using test::TempDir;

class SearchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetProgramState();
        settings().specs.startPath = test::programPathText(tmp.path);
        settings().specs.searchArea = static_cast<SearchArea>(0);
        settings().specs.fileSelection = static_cast<FileSelection>(0);
        program().request.searchText = "elefant parrade";
        program().request.fileSpec = "*.TXT";
        program().request.activeField = ActiveField::FileSpec;
        setSearchMode(0);
        settings().utility.beepAtEnd = static_cast<BeepAtEnd>(0);
    }
    TempDir tmp;
};

// At the end the row of the rules tells what each of them left out.
TEST_F(SearchRunTest, TheEndCountsWhatEachRuleLeftOut) {
    tmp.file("a.txt", "The elephants on parade were big.");
    tmp.file("b.txt", std::string("\0elephants", 10));
    tmp.file(".c.txt", "The elephants on parade were big.");
    std::filesystem::create_symlink("a.txt", tmp.host("d.txt"));
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});
    searchAndAwaitReturn(program());
    const std::string counts = "\xBA LEFT OUT: 1 binary, 1 hidden, 1 link ";
    EXPECT_EQ(rowText(6).substr(0, counts.size()), counts);
    EXPECT_EQ(hits().hitCount, 1);
    // Each rule turned off, nothing is left out.
    settings().specs.rules = FileChoiceRules{false, false, true, true, true};
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});
    searchAndAwaitReturn(program());
    const std::string nothing = "\xBA LEFT OUT: nothing ";
    EXPECT_EQ(rowText(6).substr(0, nothing.size()), nothing);
    EXPECT_EQ(hits().hitCount, 4);
}

TEST_F(SearchRunTest, ProgressScreenRowsAfterARun) {
    tmp.file("a.txt", "The elephants on parade were big.");
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});  // a key after the run
    searchAndAwaitReturn(program());
    auto overlay = [](std::string row, int column, const std::string& text) {
        return row.replace(column - 1, text.size(), text);
    };
    EXPECT_EQ(rowText(1),
              overlay(cp437("╔═══════════════════════════════════════════════════════════╤══════════════════╗"), 34,
                      " SEARCHING "));
    std::string seeking = "elefant parrade";
    seeking.resize(50, ' ');
    EXPECT_EQ(rowText(2),
              overlay(overlay(cp437("║SEEKING:                                                   │Start:            ║"), 11,
                              seeking),
                      69, "10:00:00 AM"));
    std::string row3 = cp437("║FILES SEARCHED:        MODE:            BEEP AFTER:        │End:              ║");
    row3 = overlay(overlay(overlay(overlay(row3, 18, "1"), 31, "Strm/mult"), 54, "None   "), 69, "10:00:00 AM");
    EXPECT_EQ(rowText(3), row3);
    EXPECT_EQ(rowText(4), cp437("╟───────────────────────────────────────────────────────────┴──────────────────╢"));
    EXPECT_EQ(rowText(5), cp437("║                             SEARCH SPECIFICATION:                            ║"));
    // What the rules left out, in place of the rules themselves once the run is over.
    EXPECT_EQ(rowText(6), overlay(FrameSide, 3, "LEFT OUT: nothing"));
    EXPECT_EQ(rowText(10), FrameRule);
    EXPECT_EQ(rowText(11), cp437("║                             FILES BEING SEARCHED:                            ║"));
    EXPECT_EQ(rowText(12), FrameSide);
    EXPECT_EQ(rowText(13), cp437("║ File Size  0%....100%  Drive\\Path\\Filename                                   ║"));
    std::string path = test::programPathText(tmp.path) + "\\a.txt";  // the host case, though typed in upper case
    std::string line = "       33" + std::string(14, ' ');
    line.replace(11, 10, "..........");
    line += path;
    EXPECT_EQ(rowText(20), FrameSide.substr(0, 2) + line + std::string(77 - line.size(), ' ') + FrameSide.substr(79));
    EXPECT_EQ(rowText(21), FrameSide);
    EXPECT_EQ(rowText(22), FrameRule);  // the legend's joints are mended
    EXPECT_EQ(rowText(23), FrameSide.substr(0, 1) +
                               "   ------ Search ended.  Press any key to return to the main screen. ------   " +
                               FrameSide.substr(79));
    EXPECT_EQ(rowText(24), FrameBottom);
    EXPECT_EQ(cellAttr(40, 23), ColourSchemeTable[settings().utility.colourScheme].highlight);
    EXPECT_EQ(screen().windowLeft, 1);
    EXPECT_EQ(screen().windowBottom, 25);
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_EQ(results().currentItem, 1);
    EXPECT_EQ(program().request.activeField, ActiveField::SearchText);
    EXPECT_EQ(screen().beepCount, 0u);
}

// The file line keeps its columns whatever the size: nine for the size (one of a
// billion bytes or more in a short form, cut to the tenth below), then the marks, then
// the path.
TEST_F(SearchRunTest, TheFileLinesSizeKeepsItsNineColumns) {
    const struct {
        FilePos size;
        const char* shown;
    } cases[] = {
        {5, "        5"},
        {999999999, "999999999"},
        {1000000000, " 953.6 MB"},
        {1073741823, "1023.9 MB"},
        {1073741824, "   1.0 GB"},
        {214748364800, " 200.0 GB"},
        {1099511627776 * 1023 + 1099511627776 / 10 * 9 + 1099511627776 / 100 * 9, "1023.9 TB"},
        {INT64_MAX, "   7.9 EB"},
    };
    const std::string path = "C:\\DATA\\BIG.IMG";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        console().clearScreen();
        console().setWindow(3, 14, 79, 21);
        ProgressScreen progress(console(), settings().utility.beepAtEnd);
        progress.fileStarted(path, c.size, 1);
        progress.windowOffered(c.size);
        console().setWindow(1, 1, 80, 25);
        EXPECT_EQ(rowText(21).substr(2, 9), c.shown);
        EXPECT_EQ(rowText(21).substr(11, 2), "  ");
        EXPECT_EQ(rowText(21).substr(13, 10), "..........");
        EXPECT_EQ(rowText(21).substr(23, 2 + path.size()), "  " + path);
    }
}

TEST_F(SearchRunTest, SummaryLinesOfTheSearchSpecification) {
    settings().specs.startPath = "C:\\dos";
    settings().specs.skipList[0] = "*.BAK";
    struct Case {
        int area, selection;
        std::string spec, begin, areaText, files;
    } cases[] = {
        {0, 0, "*.txt", "C:\\DOS", "The above directory only", "\"*.txt\""},
        {1, 1, "*.TXT", "C:\\DOS", "The above directory and its \"child directories\"",
         "\"*.TXT\" - blocked by \"skip list\" names"},
        {2, 2, "A.B", "C:\\", "The above entire drive", "\"A.B\" plus the \"scan list\" names"},
        {0, 2, "", "C:\\DOS", "The above directory only", "\"Scan list\" names only"},
        {0, 3, "X", "C:\\DOS", "The above directory only", "\"X\" plus \"scan list\", blocked by \"skip list\""},
        {0, 3, "", "C:\\DOS", "The above directory only", "\"Scan list\" names, blocked by \"skip list\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        console().resetScreen();
        settings().specs.searchArea = static_cast<SearchArea>(c.area);
        settings().specs.fileSelection = static_cast<FileSelection>(c.selection);
        program().request.fileSpec = c.spec;
        showSearchSpec(console(), settings(), program().request.fileSpec);
        auto text = [](int row, const std::string& s) { return rowText(row).substr(2, s.size()); };
        EXPECT_EQ(text(7, "BEGIN SEARCH AT: " + c.begin + " "), "BEGIN SEARCH AT: " + c.begin + " ");
        EXPECT_EQ(text(8, "SEARCH AREA: " + c.areaText + " "), "SEARCH AREA: " + c.areaText + " ");
        EXPECT_EQ(text(9, "SEARCH FILES: " + c.files + " "), "SEARCH FILES: " + c.files + " ");
    }
    // A drive root keeps its backslash; a long start path never runs into the frame.
    console().resetScreen();
    settings().specs.searchArea = static_cast<SearchArea>(0);
    settings().specs.startPath = "C:\\";
    showSearchSpec(console(), settings(), program().request.fileSpec);
    EXPECT_EQ(rowText(7).substr(2, 21), "BEGIN SEARCH AT: C:\\ ");
    console().resetScreen();
    settings().specs.startPath = "C:\\" + std::string(70, 'D') + "\\LAST";
    showSearchSpec(console(), settings(), program().request.fileSpec);
    EXPECT_EQ(rowText(7).substr(79), " ");
    // Its drive and its end, up to column 79: the directory searched is the last one.
    EXPECT_EQ(rowText(7).substr(2, 23), "BEGIN SEARCH AT: C:\\...");
    EXPECT_EQ(rowText(7).substr(74, 5), "\\LAST");
    EXPECT_EQ(rowText(8).substr(2, 12), "SEARCH AREA:");
    // A current directory with control characters (and a "\\") in its names: blanks, one row.
    std::string odd = tmp.dir("t\tn\nb\\e\x1b");
    test::WorkingDirectory in(odd);
    settings().specs.startPath.clear();
    for (int area : {0, 2}) {
        SCOPED_TRACE(area);
        console().resetScreen();
        settings().specs.searchArea = static_cast<SearchArea>(area);
        showSearchSpec(console(), settings(), program().request.fileSpec);
        std::string begin = area == 2 ? "C:\\" : upperCase(test::programPathText(tmp.path)) + "\\T N B E ";
        EXPECT_EQ(rowText(7).substr(2, 17 + begin.size()), "BEGIN SEARCH AT: " + begin);
        EXPECT_EQ(rowText(8).substr(2, 12), "SEARCH AREA:");
    }
}

// The search keys as the progress screen answers them: Esc stops, F9 skips the rest of
// the file at the next window, F5 pauses and F3 changes the end beeps there too; other keys
// are ignored, and nothing is waited for when nothing is pending.
TEST_F(SearchRunTest, TheSearchKeysAreTakenAtEachLook) {
    ProgressScreen progress(console(), settings().utility.beepAtEnd);
    console().setWindow(3, 14, 79, 21);
    useScriptedKeys({KeyF9, KeyF3, KeyF5, 'x'});
    EXPECT_EQ(progress.readingOn(), Control::Go);  // no Esc among them
    EXPECT_EQ(progress.windowOffered(0), Control::SkipFile);
    EXPECT_EQ(rowText(21).substr(64, 14), " SOME SKIPPED.");
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(1), 'y'}});  // the look sees none; the pause then a key
    EXPECT_EQ(progress.windowOffered(0), Control::Pause);
    progress.pause();
    EXPECT_EQ(scriptedKeysLeft(), 0u);             // the pause waited for it
    EXPECT_EQ(progress.beepAtEnd(), BeepAtEnd::Once);  // and F3 stepped None to Once
    useScriptedKeys({KeyEsc});
    EXPECT_EQ(progress.fileLeft(), Control::Stop);
    console().setKeySource(nullptr);
    EXPECT_EQ(progress.windowOffered(0), Control::Go);  // nothing pending: no wait
}

// A terminal's keys are looked at by time, not at every window: a clock that moves only
// when told, and a key source that counts the looks.
struct ManualClock final : Clock {
    std::int64_t now = 1000;
    TimeOfDay timeOfDay() override { return TimeOfDay{10, 0, 0, 0}; }
    void sleepMs(int ms) override { now += ms; }
    std::int64_t monotonicMs() override { return now; }
};
struct CountedKeys final : KeySource {
    int looks = 0;
    bool pending() override {
        ++looks;
        return false;
    }
    int read() override { return KeyOther; }
    void flush() override {}
    bool waitPending(int) override { return false; }
    int lookIntervalMs() const override { return 15; }
};

TEST_F(SearchRunTest, TheProgressScreenLooksAtTheKeysByTimeNotByWindow) {
    ManualClock clock;
    CountedKeys keys;
    useClock(&clock);
    console().setKeySource(&keys);
    ProgressScreen progress(console(), settings().utility.beepAtEnd);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(progress.windowOffered(0), Control::Go);
    EXPECT_EQ(keys.looks, 1);  // the first poll looks; the rest come within the same 15 ms
    clock.now += 14;
    progress.readingOn();
    EXPECT_EQ(keys.looks, 1);
    clock.now += 1;
    progress.fileLeft();
    EXPECT_EQ(keys.looks, 2);
    useClock(nullptr);
    console().setKeySource(nullptr);
}

TEST_F(SearchRunTest, Labels) {
    const char* modes[] = {"Strm/mult", "Fmtd/mult", "Strm/sngl", "Fmtd/sngl"};
    for (int m = 0; m < 4; ++m) {
        setSearchMode(m);
        EXPECT_STREQ(modeLabel(settings().utility.layout, settings().utility.matches), modes[m]);
    }
    EXPECT_STREQ(beepLabel(BeepAtEnd::None), "None   ");
    EXPECT_STREQ(beepLabel(BeepAtEnd::Once), "Once   ");
    EXPECT_STREQ(beepLabel(BeepAtEnd::Continuous), "Contin.");
    EXPECT_STREQ(beepLabel(static_cast<BeepAtEnd>(7)), "Contin.");
}

TEST_F(SearchRunTest, NoFilesFoundMessage) {
    tmp.file("a.doc", "elephants");
    tmp.file("empty.txt", "");  // selected but empty: not counted
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});  // a key after the run
    searchAndAwaitReturn(program());
    EXPECT_EQ(rowText(17).substr(10, 57), "NO FILES FOUND THAT MATCH THE SEARCH SPECIFICATION ABOVE.");
    EXPECT_EQ(rowText(18).substr(10, 56), std::string(56, '\xC4'));
    EXPECT_EQ(rowText(19).substr(10, 56), std::string(56, '\xC4'));
    EXPECT_EQ(results().currentItem, -1);
    EXPECT_EQ(hits().hitCount, 0);
}

// What the search area held and could not be read is told at the end, below the last
// file's line; what the rules left out is not. As a user whom permissions apply to.
TEST_F(SearchRunTest, TheEndSaysHowManyWereNotSearched) {
    tmp.file("a.txt", "The elephants on parade were big.");
    tmp.file("locked.txt", "elephants");
    tmp.file("closed/b.txt", "elephants");
    tmp.file(".hidden.txt", "elephants");
    tmp.file("skipped.doc", "elephants");
    chmod(tmp.path.c_str(), 0755);
    chmod(tmp.host("locked.txt").c_str(), 0);
    chmod(tmp.host("closed").c_str(), 0);
    settings().specs.searchArea = static_cast<SearchArea>(1);
    const std::string told = "2 FILES OR DIRECTORIES COULD NOT BE SEARCHED (NO PERMISSION, OR GONE).";
    const std::optional<bool> shown = test::underPermissions([&told] {
        useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});  // a key after the run
        searchAndAwaitReturn(program());
        return rowText(21).substr(2, told.size()) == told && rowText(20).find("a.txt") != std::string::npos &&
               cellAttr(3, 21) == ColourSchemeTable[settings().utility.colourScheme].highlight &&
               program().session.filesNotSearched() == 2;
    });
    if (!shown) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_TRUE(*shown);

    // Nothing is said when everything could be reached: a damaged stream was read up to
    // the damage, and is told among what the rules left out.
    chmod(tmp.host("locked.txt").c_str(), 0644);
    chmod(tmp.host("closed").c_str(), 0755);
    tmp.file("damaged.gz", "elephants, not compressed");
    program().request.fileSpec = "*.TXT;*.GZ";
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});
    searchAndAwaitReturn(program());
    EXPECT_EQ(rowText(21).find("COULD NOT BE SEARCHED"), std::string::npos);
    EXPECT_EQ(program().session.filesNotSearched(), 1);
    EXPECT_EQ(program().session.filesNotReached(), 0);
    EXPECT_EQ(program().session.leftOut().of(LeftOutRule::Damaged), 1);
}

TEST_F(SearchRunTest, FilesWithoutAHitShowNoMessage) {
    tmp.file("a.txt", "nothing to see");
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), 'x'}});  // a key after the run
    searchAndAwaitReturn(program());
    EXPECT_EQ(rowText(17).find("NO FILES"), std::string::npos);
    EXPECT_EQ(hits().hitCount, 0);
    EXPECT_EQ(results().currentItem, -1);
}

TEST_F(SearchRunTest, EndBeepsAsBeepAfterSays) {
    // With no file to search the run polls no key: every idle check is one 250 ms step.
    struct Case {
        int beepAtEnd, idleSteps;
        unsigned beeps;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 19, 1}, {2, 20, 2}, {2, 39, 2}, {2, 40, 3}, {2, 65, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beepAtEnd) + "/" + std::to_string(c.idleSteps));
        console().resetScreen();
        settings().utility.beepAtEnd = static_cast<BeepAtEnd>(c.beepAtEnd);
        useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(c.idleSteps), 'x'}});
        searchAndAwaitReturn(program());
        EXPECT_EQ(screen().beepCount, c.beeps);
        EXPECT_EQ(scriptedKeysLeft(), 0u);
    }
}

// The settings seen at each forced refresh while files are searched.
std::vector<BeepAtEnd> beepsWhileSearching;
void recordBeepSetting(const CellView&, bool force) {
    if (force && rowText(23).find("Search ended") == std::string::npos)
        beepsWhileSearching.push_back(settings().utility.beepAtEnd);
}

// F3 changes what the progress screen shows and the end beeps; the settings take the new
// value once the run is over, never while files are searched.
TEST_F(SearchRunTest, F3LeavesTheSettingsAloneUntilTheRunIsOver) {
    std::string text;
    while (text.size() < 5000) text += "elephants on parade ";
    tmp.file("a.txt", text);
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(0), KeyF3}, {ScriptIdle(1), KeyF3}, {ScriptIdle(30), 'x'}});
    beepsWhileSearching.clear();
    console().setPresenter(recordBeepSetting);
    searchAndAwaitReturn(program());
    console().setPresenter(nullptr);
    ASSERT_FALSE(beepsWhileSearching.empty());  // the flashes of the label force refreshes
    for (BeepAtEnd b : beepsWhileSearching) EXPECT_EQ(b, BeepAtEnd::None);
    EXPECT_EQ(settings().utility.beepAtEnd, BeepAtEnd::Continuous);
}

TEST_F(SearchRunTest, F3DuringTheRunDecidesTheEndBeeps) {
    std::string text;
    while (text.size() < 5000) text += "elephants on parade ";
    tmp.file("a.txt", text);
    // F3 at the first and second window: None -> Once -> Contin.; the end then beeps at once and after 20 steps.
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(0), KeyF3}, {ScriptIdle(1), KeyF3}, {ScriptIdle(30), 'x'}});
    searchAndAwaitReturn(program());
    EXPECT_EQ(static_cast<int>(settings().utility.beepAtEnd), 2);
    EXPECT_EQ(rowText(3).substr(53, 7), "Contin.");
    EXPECT_EQ(screen().beepCount, 2u);
}

TEST_F(SearchRunTest, EscEndsTheRunWithTheHitsFoundSoFar) {
    std::string text;
    while (text.size() < 5000) text += "elephants parade ";
    tmp.file("a.txt", text);
    tmp.file("b.txt", text);
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(2), KeyEsc}});
    searchOnProgressScreen(program());
    EXPECT_EQ(program().session.filesSearched(), 1);
    EXPECT_EQ(hits().hitCount, 2);
    EXPECT_EQ(results().currentItem, 1);
    EXPECT_NE(rowText(23).find("Search ended."), std::string::npos);
}

// The program's search on every processor against the same search on one thread, through
// its session and the progress screen: the same hits, and the same screen at the end.
TEST_F(SearchRunTest, ASearchOnWorkerThreadsShowsWhatOneThreadShows) {
    struct Result {
        std::vector<std::string> hits, rows;
        bool operator==(const Result&) const = default;
    };
    auto conduct = [](int jobs) {
        console().resetScreen();
        useScriptedKeys(std::vector<int>{});  // no key is ever pending
        program().searchJobs = jobs;
        searchOnProgressScreen(program());
        Result r;
        for (int k = 1; k <= hits().hitCount; ++k) {
            const Hit& h = hits().hits[k];
            r.hits.push_back(hitLine(h.score, static_cast<long long>(h.position), h.hostPath.text()) + " " +
                             std::to_string(h.windowLine) + " " + std::to_string(h.matchOffset));
        }
        for (int row = 1; row <= 25; ++row) r.rows.push_back(rowText(row));
        return r;
    };
    int withHits = 0;
    for (int seed = 0; seed < 24; ++seed) {
        const SearchCase c = makeSearchCase(static_cast<std::uint64_t>(500 + seed));
        SCOPED_TRACE(testing::Message() << "case " << seed << " mode " << c.mode);
        TempDir corpus;
        for (const CorpusFile& f : c.files) corpus.file(f.path, f.content);
        settings().specs.startPath = test::programPathText(corpus.path);
        settings().specs.searchArea = static_cast<SearchArea>(c.area);
        settings().specs.fileSelection = static_cast<FileSelection>(c.selection);
        settings().specs.skipList[0] = c.skipList;
        settings().specs.scanList[0] = c.scanList;
        setSearchMode(c.mode);
        settings().utility.tabWidth = static_cast<std::uint8_t>(c.tabWidth);
        program().request.searchText = c.text;
        program().request.fileSpec = c.fileSpec;
        const Result one = conduct(1);
        EXPECT_EQ(conduct(8), one);
        withHits += one.hits.empty() ? 0 : 1;
    }
    EXPECT_GT(withHits, 12);
}

}  // namespace
}  // namespace tvx
