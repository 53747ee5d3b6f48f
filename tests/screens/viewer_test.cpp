#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "engine/chars.h"
#include "engine/hitlist.h"
#include "engine/startpath.h"
#include "engine/match.h"
#include "screens/viewer.h"
#include "platform/host.h"
#include "screens/request.h"
#include "console/settings.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

constexpr int Stream = 0;
constexpr int Formatted = 1;

// The request of a search run, with its hit list emptied as a run does.
void prepareRequest(const std::string& text) {
    SearchOptions options;
    options.searchText = text;
    program().session.prepare(options);
}

// The viewer's line stepping over the window it has loaded.
int nextLineLength(int index, FilePos pos) { return tvx::nextLineLength(program().viewer.layoutText(), index, pos); }

class ViewerTest : public ::testing::Test {
protected:
    test::TempDir dir;

    void SetUp() override {
        test::resetProgramState();
        prepareRequest("");
    }

    // Makes hit 1 of one a view of a file with the given content.
    std::string useFile(const std::string& content, FilePos viewPos = 0, int count = 1) {
        std::string host = dir.file("HIT.TXT", content);
        for (int k = 1; k <= count; ++k) {
            hits().hits[k].score = 10;
            hits().hits[k].fileName = programPathOf(host);
            hits().hits[k].hostPath = host;
            hits().hits[k].viewPos = viewPos;
        }
        hits().hitCount = static_cast<std::int16_t>(count);
        hits().currentItem = 1;
        return host;
    }

    static void show(int action) { showHit(hits().currentItem, true, action, 0, 0, true); }
    static FilePos viewPos() { return hits().hits[hits().currentItem].viewPos; }
    static std::string textRow(int n) { return rowText(4 + n); }  // n-th of the twelve rows
    static std::string percentage() { return rowText(3).substr(65, 14); }
    static std::string padded(std::string s) {
        s.resize(80, ' ');
        return s;
    }
    // Fills the text area with a mark so that a call that draws nothing can be told.
    static void markTextArea() {
        gotoCell(1, 5);
        writeText("#");
    }
    static bool lit(int column, int row) {
        return cellAttr(column, row) == ColourSchemeTable[settings().utility.colourScheme].highlight;
    }
};

struct RenderCase {
    const char* name;
    int mode;
    std::string content;
    std::vector<std::string> rows;  // the first rows of the text area
};

TEST_F(ViewerTest, RendersBytesByTheDisplayModeCellRules) {
    const std::string eighty(80, 'x');
    const RenderCase cases[] = {
        {"tab of five blanks, CR, LF", Formatted, "A\tB\r\nC", {"A     B", " C"}},
        {"80-column line then CR LF", Formatted, eighty + "\r\nY", {eighty, "", " Y"}},
        {"high bit and controls, formatted", Formatted, std::string("\xC1\x00\x07\x1B\x7FZ", 6), {"A    Z"}},
        {"high bit and controls, stream", Stream, std::string("\xC1\x00\x07\x1B\x7FZ", 6), {"A    Z"}},
        {"0x89 and 0x8D act as TAB and CR", Formatted, "A\x89" "B\x8D" "C", {"A     B", "C"}},
        {"0x89 and 0x8D are blanks in stream", Stream, "A\x89" "B\x8D" "C", {"A B C"}},
        {"stream ignores line ends", Stream, "A\tB\r\nC", {"A B  C"}},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        setSearchMode(c.mode);
        settings().utility.tabWidth = 5;
        useFile(c.content);
        show(0);
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(textRow(static_cast<int>(r) + 1), padded(c.rows[r]));
    }
}

TEST_F(ViewerTest, StreamMovements) {
    setSearchMode(Stream);
    useFile(std::string(100, 'a'));
    show(0);
    show(KeyDown);
    EXPECT_EQ(viewPos(), 80);
    EXPECT_EQ(percentage(), " 80% into file");
    EXPECT_EQ(textRow(1), padded(std::string(20, 'a')));
    markTextArea();
    show(KeyDown);  // the last row that shows a byte of the file
    EXPECT_EQ(viewPos(), 80);
    EXPECT_EQ(textRow(1)[0], '#');

    useFile(std::string(1000, 'b'), 200);
    show(0);
    show(KeyPgDn);  // 800 bytes beyond the view
    EXPECT_EQ(viewPos(), 200);
    show(KeyPgUp);
    EXPECT_EQ(viewPos(), 0);
    show(KeyPgDn);
    EXPECT_EQ(viewPos(), 880);

    useFile(std::string(880, 'c'));
    show(0);
    show(KeyPgDn);  // would show no byte at all
    EXPECT_EQ(viewPos(), 0);

    useFile(std::string(1000, 'd'), 500);
    show(0);
    show(KeyPgUp);
    EXPECT_EQ(viewPos(), 0);
    show(KeyHome);
    EXPECT_EQ(viewPos(), 0);
}

TEST_F(ViewerTest, EndShowsTheLastElevenRowsOfATenThousandByteFile) {
    setSearchMode(Stream);
    useFile(std::string(10000, 'e'));
    show(0);
    show(KeyEnd);
    EXPECT_EQ(viewPos(), 9120);
    EXPECT_EQ(percentage(), " 91% into file");
    EXPECT_EQ(textRow(11), padded(std::string(80, 'e')));
    EXPECT_EQ(textRow(12), padded(""));
    show(KeyHome);
    EXPECT_EQ(viewPos(), 0);
    EXPECT_EQ(percentage(), "  0% into file");
}

TEST_F(ViewerTest, UpAndPageUpAtTheTopDrawNothing) {
    for (int mode : {Stream, Formatted}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        useFile("some text\r\nmore text\r\n");
        show(0);
        for (int key : {KeyUp, KeyPgUp}) {
            markTextArea();
            show(key);
            EXPECT_EQ(viewPos(), 0);
            EXPECT_EQ(textRow(1)[0], '#');
        }
    }
}

TEST_F(ViewerTest, FormattedDownOnTheLastUnterminatedLineStaysButRedraws) {
    setSearchMode(Formatted);
    useFile("first\rlast words", 6);
    show(0);
    markTextArea();
    show(KeyDown);
    EXPECT_EQ(viewPos(), 6);
    EXPECT_EQ(textRow(1), padded("last words"));
    show(KeyUp);
    EXPECT_EQ(viewPos(), 0);
}

// The line starts of the forward layout, from the top of the file.
std::vector<FilePos> forwardLineStarts() {
    std::vector<FilePos> starts{0};
    for (;;) {
        int length = nextLineLength(static_cast<int>(starts.back()), starts.back());
        if (length == 0) return starts;
        starts.push_back(starts.back() + length);
    }
}

std::string repeat(const std::string& piece, int times) {
    std::string s;
    for (int k = 0; k < times; ++k) s += piece;
    return s;
}

TEST_F(ViewerTest, FormattedUpAndPageUpLandOnTheForwardLineStarts) {
    struct Case {
        const char* name;
        int tabWidth;
        std::string content;
    };
    const Case cases[] = {
        {"plain CR LF lines", 5, repeat("a short line of text\r\n", 40)},
        {"80-column wraps without line ends", 5, std::string(2500, 'w')},
        {"wrapped lines ending in CR LF", 5, repeat(std::string(130, 'p') + "\r\n", 20)},
        {"tabs passing column 80", 4, repeat(repeat("abcdefg\t", 20) + "\r\n", 8)},
        {"LF then a tab ending at column 80", 4, repeat(repeat("x\t", 40) + "\r\n", 8)},
        {"tabs of nine", 9, repeat(repeat("ab\tcd\t\t", 6) + "\r\n", 10)},
        {"exact 80 then CR LF", 5, repeat(std::string(80, 'q') + "\r\n", 15)},
        {"mixed", 3, repeat("one\ttwo three\r\n" + std::string(95, 'm') + "\t\t\r\n", 12) + "end"},
        {"lines of four rows and two bytes", 5, repeat(std::string(242, 'r') + "\r\n", 10)},
        {"long lines with tabs", 4, repeat(repeat("word\t", 70) + "\r\n", 5)},
        {"LF line ends only, with tabs", 5, repeat("text\tmore words\n", 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSearchMode(Formatted);
        settings().utility.tabWidth = static_cast<std::uint8_t>(c.tabWidth);
        useFile(c.content);
        show(0);
        const std::vector<FilePos> starts = forwardLineStarts();
        ASSERT_GT(starts.size(), 12u);
        for (std::size_t k = 1; k < starts.size(); ++k) {
            SCOPED_TRACE(starts[k]);
            hits().hits[1].viewPos = starts[k];
            show(0);
            show(KeyUp);
            EXPECT_EQ(viewPos(), starts[k - 1]);
            hits().hits[1].viewPos = starts[k];
            show(0);
            show(KeyPgUp);
            EXPECT_EQ(viewPos(), starts[k >= 11 ? k - 11 : 0]);
        }
        // And down again, line by line and page by page.
        hits().hits[1].viewPos = 0;
        show(0);
        show(KeyDown);
        EXPECT_EQ(viewPos(), starts[1]);
        show(KeyPgDn);
        EXPECT_EQ(viewPos(), starts[12]);
    }
}

TEST_F(ViewerTest, FlagLevelsChooseTheHighlightedCells) {
    setSearchMode(Stream);
    struct Case {
        const char* request;
        const char* text;
        int flagLevel;
        std::vector<int> litColumns;
    };
    const Case cases[] = {
        // best level 15: every matched cell, the one-letter word's 3 included
        {"a to", "a to x", 1, {1, 3, 4}},
        // a whole word lifts the best level above 15: only cells above 8
        {"a elephants", "a elephants", 1, {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a elephants", "a elephants", 0, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a elephants", "a elephants", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " / flag " + std::to_string(c.flagLevel));
        settings().utility.flagLevel = static_cast<FlagLevel>(c.flagLevel);
        prepareRequest(c.request);
        useFile(c.text);
        show(0);
        std::vector<int> litColumns;
        for (int col = 1; col <= 80; ++col)
            if (lit(col, 5)) litColumns.push_back(col);
        EXPECT_EQ(litColumns, c.litColumns);
    }
}

TEST_F(ViewerTest, HeaderFields) {
    // A 40 MB file with the view 30 MB in: the percentage needs 64 bits.
    std::string host = useFile("x", 30'000'000);
    std::filesystem::resize_file(host, 40'000'000);
    show(0);
    EXPECT_EQ(percentage(), " 75% into file");

    std::string longName = dir.dir(std::string(40, 'D')) + "/" + std::string(8, 'N') + ".TXT";
    test::writeHostFile(longName, "text");
    hits().hits[1].fileName = programPathOf(longName);
    hits().hits[1].hostPath = longName;
    hits().hits[1].viewPos = 0;
    ASSERT_GT(hits().hits[1].fileName.size(), 57u);
    show(0);
    // Wider than its 57 columns: its drive and its end, where the file's name is.
    EXPECT_EQ(rowText(3).substr(7, 58), fitPath(hits().hits[1].fileName, 57) + " ");
    EXPECT_EQ(rowText(3).substr(7 + 57 - 13, 13), "\\NNNNNNNN.TXT");

    program().request.searchText = "elefant parrade";
    showSearchText(program().request);
    EXPECT_EQ(rowText(2).substr(10, 50), "elefant parrade" + std::string(35, ' '));
    program().request.searchText.clear();
    showSearchText(program().request);
    EXPECT_EQ(rowText(2).substr(10, 50), "NONE" + std::string(46, ' '));

    hits().currentItem = 3;
    hits().hitCount = 37;
    showItemCounter(hits());
    EXPECT_EQ(rowText(2).substr(66, 13), "#   3 of  37 ");
    hits().currentItem = -1;
    showItemCounter(hits());
    EXPECT_EQ(rowText(2).substr(66, 13), std::string(13, ' '));
}

TEST_F(ViewerTest, NoResultsNotice) {
    for (bool beeps : {true, false}) {
        SCOPED_TRACE(beeps);
        settings().utility.beepOnErrors = beeps;
        resetScreen();
        showHit(-1, true, 0, 0, 0, true);
        EXPECT_EQ(rowText(3).substr(7, 57), "NONE" + std::string(53, ' '));
        EXPECT_EQ(percentage(), "  0% into file");
        EXPECT_NE(rowText(5).find("NO SEARCH RESULTS TO DISPLAY OR MARK/PRINT NOW."), std::string::npos);
        EXPECT_NE(rowText(16).find("the \"Search for:\" and the \"File spec:\" lines."), std::string::npos);
        EXPECT_EQ(rowText(9).find("error-warning beeps") != std::string::npos, beeps);
    }
}

TEST_F(ViewerTest, Hops) {
    setSearchMode(Stream);
    useFile("hit text", 0, 37);
    hits().currentItem = 37;
    EXPECT_FALSE(nextHit(program().viewer));
    EXPECT_FALSE(lastHit(program().viewer));
    hits().currentItem = 1;
    EXPECT_FALSE(previousHit(program().viewer));
    hits().currentItem = 3;
    EXPECT_TRUE(lastHit(program().viewer));
    EXPECT_EQ(hits().currentItem, 37);
    EXPECT_EQ(rowText(2).substr(66, 12), "#  37 of  37");
    EXPECT_TRUE(previousHit(program().viewer));
    EXPECT_EQ(hits().currentItem, 36);
    EXPECT_TRUE(firstHit(program().viewer));
    EXPECT_EQ(hits().currentItem, 1);
    EXPECT_TRUE(nextHit(program().viewer));
    EXPECT_EQ(hits().currentItem, 2);
    EXPECT_EQ(textRow(1), padded("hit text"));

    hits().currentItem = -1;
    hits().hitCount = 0;
    EXPECT_FALSE(nextHit(program().viewer));
    EXPECT_FALSE(firstHit(program().viewer));
}

TEST_F(ViewerTest, EachHitKeepsItsScrollPlace) {
    setSearchMode(Stream);
    useFile(std::string(2000, 'k'), 0, 2);
    show(0);
    show(KeyPgDn);
    nextHit(program().viewer);
    EXPECT_EQ(viewPos(), 0);
    previousHit(program().viewer);
    EXPECT_EQ(viewPos(), 880);
}

TEST_F(ViewerTest, ScrollingInsideTheWindowDoesNotReadTheFile) {
    setSearchMode(Formatted);
    std::string host = useFile(repeat("line of the file\r\n", 100));
    show(0);
    std::filesystem::remove(host);
    show(KeyDown);
    show(KeyPgDn);
    show(KeyUp);
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_EQ(viewPos(), 17 + 10 * 18);  // the first line has no LF in front
}

TEST_F(ViewerTest, LargeFileReloadsAtTheWindowEdges) {
    setSearchMode(Stream);
    std::string content;
    for (int k = 0; k < 8000; ++k) content += std::to_string(k % 10) + std::string(9, 'a' + k % 26);
    useFile(content, 40000);
    show(0);
    EXPECT_EQ(program().viewer.topIndex, ViewContext);
    for (int n = 0; n < 20; ++n) show(KeyPgDn);
    EXPECT_EQ(viewPos(), 40000 + 20 * 880);
    EXPECT_LE(program().viewer.topIndex, 23599 + 880);
    EXPECT_EQ(textRow(1), content.substr(static_cast<std::size_t>(viewPos()), 80));
    for (int n = 0; n < 70; ++n) show(KeyPgUp);
    EXPECT_EQ(viewPos(), 0);
    EXPECT_EQ(textRow(1), content.substr(0, 80));
}

// A file smaller than the FileBuffer but with the view deep in it is loaded from the view
// position less the context, so its first bytes are not in the buffer: moving up must still
// reach them.
TEST_F(ViewerTest, SmallFileViewedDeepInScrollsUpToItsStart) {
    std::string content;
    for (int k = 0; k < 2000; ++k) content += std::to_string(k % 10) + std::string(7, 'a' + k % 26) + "\r\n";
    std::string shown = content;  // as Stream mode shows it
    for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
    for (int mode : {Stream, Formatted}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        useFile(content, 15000);
        show(0);
        for (int n = 0; n < 150 && viewPos() > 0; ++n) {  // 137 pages of 110 bytes
            show(KeyPgUp);
            if (mode == Stream) {
                ASSERT_EQ(textRow(1), shown.substr(static_cast<std::size_t>(viewPos()), 80)) << n;
            }
        }
        EXPECT_EQ(viewPos(), 0);
        EXPECT_EQ(textRow(1).substr(0, 8), content.substr(0, 8));
    }
}

// A file cut short after the search: the hit's place lies past its end. The view goes
// to the last byte, so the percentage stays within its 14 columns.
TEST_F(ViewerTest, AHitPastTheEndOfAShrunkFileShowsItsLastByte) {
    for (int mode : {Stream, Formatted}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        useFile(std::string(99, 'a') + "Z", 30'000);
        resetScreen();
        show(0);
        EXPECT_EQ(viewPos(), 99);
        EXPECT_EQ(percentage(), " 99% into file");
        EXPECT_EQ(rowText(3).substr(79), " ");
        EXPECT_EQ(textRow(1), padded("Z"));
    }
}

// A hit is opened by its host path: a\\b/x.txt is itself, not a/b/x.txt, which its shown
// name C:\\...\\a b\\x.txt would read as through the C:\\ form.
TEST_F(ViewerTest, AHitIsOpenedByItsHostPath) {
    std::string own = dir.file("a\\b/x.txt", "its own text");
    dir.file("a/b/x.txt", "the decoy");
    Hit& hit = hits().hits[1];
    hit.score = 10;
    hit.hostPath = own;
    hit.fileName = shownPathOf(own);
    hits().hitCount = 1;
    hits().currentItem = 1;
    show(0);
    EXPECT_EQ(textRow(1).substr(0, 12), "its own text");
    EXPECT_EQ(rowText(3).substr(7, hit.fileName.size()), hit.fileName);
}

TEST_F(ViewerTest, AHitWhoseFileHasGoneEmptiesTheList) {
    struct Case {
        int action;
        bool loadFirst;
    };
    for (Case c : {Case{0, false}, Case{KeyEnd, true}, Case{KeyHome, true}}) {
        SCOPED_TRACE(c.action);
        std::string host = useFile("gone soon", 0, 3);
        if (c.loadFirst) show(0);
        std::filesystem::remove(host);
        useScriptedKeys(std::initializer_list<int>{});
        EXPECT_THROW(show(c.action), KeyScriptEnded);  // waiting on the message
        EXPECT_EQ(rowText(25).substr(0, 56), "Disk-reading error - search results lost. Press any key.");
        useScriptedKeys({'x'});
        show(c.action);
        EXPECT_EQ(hits().hitCount, 0);
        EXPECT_EQ(hits().currentItem, -1);
        EXPECT_EQ(rowText(3).substr(7, 4), "NONE");
        EXPECT_NE(rowText(5).find("NO SEARCH RESULTS"), std::string::npos);
        EXPECT_EQ(rowText(2).substr(66, 13), std::string(13, ' '));
    }
}

TEST_F(ViewerTest, DrawTextFalseStillRendersAndMarkedRowsAreHighlighted) {
    setSearchMode(Formatted);
    useFile("first\rsecond\rthird\r");
    showHit(1, false, 0, 6, 6, true);
    EXPECT_FALSE(lit(1, 5));
    EXPECT_TRUE(lit(1, 6));
    EXPECT_TRUE(lit(80, 6));
    EXPECT_FALSE(lit(1, 7));
    resetScreen();
    showHit(1, false, KeyDown, 0, 0, false);
    EXPECT_EQ(textRow(1), padded(""));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program().viewer.cells()), 6), "second");
    EXPECT_EQ(percentage(), " 31% into file");
}

}  // namespace
}  // namespace tvx
