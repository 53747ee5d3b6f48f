#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/editor.h"
#include "console/keys.h"
#include "engine/chars.h"
#include "engine/hitlist.h"
#include "engine/match.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "screens/request.h"
#include "screens/viewer.h"
#include "support/console_state.h"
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
            hits().hits[k].fileName = test::programPathText(host);
            hits().hits[k].hostPath = HostPath(host);
            hitView(k).viewPos = viewPos;
        }
        hits().hitCount = static_cast<std::int16_t>(count);
        results().currentItem = 1;
        return host;
    }

    static void show(int action) { showHit(results().currentItem, action); }
    // A search of the directory for "elephants parade" in the files of spec, in the current
    // mode; its first hit shown. False when it found nothing.
    bool showFirstHitOf(const std::string& spec) {
        SearchOptions o;
        o.searchText = "elephants parade";
        o.fileSpec = spec;
        o.startPath = test::programPathText(dir.path);
        o.area = SearchArea::StartDirectory;
        o.layout = settings().utility.layout;
        SilentSink sink;
        program().session.prepare(o);
        program().session.searchArea(sink);
        if (hits().hitCount < 1) return false;
        results().currentItem = 1;
        resetViewer();
        show(0);
        return true;
    }
    static FilePos viewPos() { return hitView(results().currentItem).viewPos; }
    static std::string textRow(int n) { return rowText(4 + n); }  // n-th of the twelve rows
    static std::string percentage() { return rowText(3).substr(65, 14); }
    static std::string padded(std::string s) {
        s.resize(80, ' ');
        return s;
    }
    // Fills the text area with a mark so that a call that draws nothing can be told.
    static void markTextArea() {
        console().gotoCell(1, 5);
        console().writeText("#");
    }
    static bool lit(int column, int row) {
        return cellAttr(column, row) == ColourSchemeTable[settings().utility.colourScheme].highlight;
    }
    static std::vector<int> litColumns(int row) {
        std::vector<int> columns;
        for (int col = 1; col <= 80; ++col)
            if (lit(col, row)) columns.push_back(col);
        return columns;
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
        {"lone LFs end rows", Formatted, "A\nB\n\nC\x8a" "D", {"A", "B", "", "C", "D"}},
        {"80-column line then LF", Formatted, eighty + "\nY\n", {eighty, "Y", ""}},
        {"stream shows LFs as blanks", Stream, "A\nB\n\nC", {"A B  C"}},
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
    show(KeyPgDn);  // refused only past the file's last 880 bytes: here it shows none of them
    EXPECT_EQ(viewPos(), 880);
    EXPECT_EQ(percentage(), "100% into file");
    EXPECT_EQ(textRow(1), padded(""));
    show(KeyPgDn);
    EXPECT_EQ(viewPos(), 880);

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
    // PgDn goes on while the view stands at or before the last 880 bytes.
    show(KeyEnd);
    const struct {
        int key;
        FilePos viewPos;
        const char* percentage;
    } steps[] = {
        {KeyPgUp, 8240, " 82% into file"},
        {KeyPgDn, 9120, " 91% into file"},
        {KeyPgDn, 10000, "100% into file"},
        {KeyPgDn, 10000, "100% into file"},
    };
    for (const auto& step : steps) {
        show(step.key);
        EXPECT_EQ(viewPos(), step.viewPos);
        EXPECT_EQ(percentage(), step.percentage);
    }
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
        {"LF lines of 80 and 160 columns and empty ones", 5,
         repeat(std::string(80, 'e') + "\n" + std::string(160, 'f') + "\n\n" + std::string(81, 'g') + "\n", 12)},
        {"LF after tabs that fill and pass column 80", 4, repeat(repeat("abc\t", 10) + "\n" + repeat("abcd\t", 10) + "\n", 10)},
        {"LF and CR LF mixed", 5, repeat("unix line\n\ndos line\r\n\r\nold mac line\r", 20)},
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
            hitView(1).viewPos = starts[k];
            show(0);
            show(KeyUp);
            EXPECT_EQ(viewPos(), starts[k - 1]);
            hitView(1).viewPos = starts[k];
            show(0);
            show(KeyPgUp);
            EXPECT_EQ(viewPos(), starts[k >= 11 ? k - 11 : 0]);
        }
        // And down again, line by line and page by page.
        hitView(1).viewPos = 0;
        show(0);
        show(KeyDown);
        EXPECT_EQ(viewPos(), starts[1]);
        show(KeyPgDn);
        EXPECT_EQ(viewPos(), starts[12]);
    }
}

// Down and PgDn through an LF file larger than the FileBuffer (so the window reloads),
// then Up and PgUp back: each step up lands on the row start the step down came from, and
// every row shows its line of the file.
TEST_F(ViewerTest, UpAndPageUpRetraceDownAndPageDownInAnLfFile) {
    std::string content;
    std::vector<std::string> lines;
    for (int k = 0; k < 1500; ++k) {
        std::string line = "line " + std::to_string(k) + (k % 7 == 0 ? "" : std::string(static_cast<std::size_t>(71 - k % 72), '.'));
        if (k % 11 == 0) line.clear();
        lines.push_back(line);
        content += line + "\n";
    }
    ASSERT_GT(content.size(), 2u * FileBufferSize);
    setSearchMode(Formatted);
    useFile(content);
    show(0);
    std::vector<FilePos> starts{0};  // where Down goes, line by line
    for (;;) {
        show(KeyDown);
        if (viewPos() == starts.back()) break;
        starts.push_back(viewPos());
    }
    ASSERT_EQ(starts.size(), lines.size());  // the last line is the last start
    for (std::size_t k = starts.size() - 1; k > 0; --k) {
        show(KeyUp);
        ASSERT_EQ(viewPos(), starts[k - 1]) << k;
    }
    // PgDn goes eleven of those lines at a time (less at the end), PgUp eleven back.
    std::size_t line = 0;
    for (;;) {
        show(KeyPgDn);
        const std::size_t next = std::min(line + 11, starts.size() - 1);
        ASSERT_EQ(viewPos(), starts[next]) << line;
        if (next == line) break;
        line = next;
    }
    while (line > 0) {
        show(KeyPgUp);
        line = line >= 11 ? line - 11 : 0;
        ASSERT_EQ(viewPos(), starts[line]);
    }
    // Each row shows one line (none is longer than 80 columns): from line 1,200 on.
    FilePos at = 0;
    for (int k = 0; k < 1200; ++k) at += static_cast<FilePos>(lines[static_cast<std::size_t>(k)].size()) + 1;
    hitView(1).viewPos = at;
    show(0);
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(textRow(r), padded(lines[static_cast<std::size_t>(1199 + r)])) << r;
    // The last line ends the file: Down does not move past it onto an empty screen.
    show(KeyEnd);
    const FilePos end = viewPos();
    show(KeyPgDn);
    for (int n = 0; n < 20; ++n) show(KeyDown);
    EXPECT_EQ(textRow(1), padded(lines.back()));
    EXPECT_LT(viewPos(), static_cast<FilePos>(content.size()));
    EXPECT_GT(viewPos(), end);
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
        EXPECT_EQ(litColumns(5), c.litColumns);
    }
}

// On a terminal that shows UTF-8, a well-formed sequence of two to four bytes in a row
// is drawn as its character at the cell of its first byte, and the row closes up; every
// other byte keeps the 7-bit rule. Each row is given as drawn, with the columns it fills.
TEST_F(ViewerTest, DrawsUtf8SequencesAsTheirCharacters) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    struct DrawnText {
        int row;
        std::string text;  // UTF-8, without trailing blanks
        int columns;
    };
    struct Case {
        const char* name;
        int mode;
        std::string content;
        std::vector<DrawnText> rows;
    };
    const std::string x79(79, 'x'), y68(68, 'y');
    const Case cases[] = {
        {"two bytes", Formatted, "caf\xc3\xa9 cr\xc3\xa8me\n", {{1, "café crème", 10}, {2, "", 0}}},
        {"three bytes", Stream, "\xe2\x82\xac" "100 \xe2\x89\xa0 99", {{1, "€100 ≠ 99", 9}}},
        {"four bytes, double width", Formatted, "x\xf0\x9f\x98\x80y", {{1, "x😀y", 4}}},
        {"double width", Stream, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text", {{1, "日本語 text", 11}}},
        {"a combining mark is a blank", Formatted, "e\xcc\x81x", {{1, "e x", 3}}},
        {"a C1 control is a blank", Formatted, "a\xc2\x9b" "b\xc2\x85", {{1, "a b", 3}}},
        {"overlong forms keep the 7-bit rule", Formatted, "\xc0\xaf" "A \xe0\x80\xaf", {{1, "@/A ` /", 7}}},
        {"a surrogate keeps the 7-bit rule", Formatted, "\xed\xa0\x80z", {{1, "m  z", 4}}},
        {"lone continuation bytes", Stream, "a\x80\xbf" "b", {{1, "a ?b", 4}}},
        {"cut at column 80", Formatted, x79 + "\xc3\xa9z", {{1, x79 + "\xc3\xa9", 80}, {2, "z", 1}}},
        {"double width at column 80", Formatted, x79 + "\xe6\x97\xa5z", {{1, x79, 79}, {2, "\xe6\x97\xa5z", 3}}},
        {"eighty characters to the row", Formatted, repeat("\xd0\x96", 81), {{1, repeat("\xd0\x96", 80), 80}, {2, "\xd0\x96", 1}}},
        {"cut at column 80, stream", Stream, x79 + "\xe2\x82\xac", {{1, x79 + "b", 80}, {2, " ,", 2}}},
        {"cut at the window's end", Stream, std::string(959, 'x') + "\xc3\xa9", {{12, x79 + "C", 80}}},
        {"cut at the window's end, formatted", Formatted, repeat(std::string(80, 'x') + "\n", 11) + y68 + "\xc3\xa9zz",
         {{11, std::string(80, 'x'), 80}, {12, y68 + "\xc3\xa9zz", 71}}},
        {"escape bytes in between", Formatted, "a\x1b[31mb \xc3\x1b\xa9", {{1, "a [31mb C )", 11}}},
        {"after a tab and a CR LF", Formatted, "\t\xc3\xa9\r\n\xc3\xa9", {{1, "     é", 6}, {2, " é", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSearchMode(c.mode);
        useFile(c.content);
        show(0);
        for (const DrawnText& r : c.rows)
            EXPECT_EQ(console().rowUtf8(4 + r.row), r.text + std::string(static_cast<std::size_t>(80 - r.columns), ' ')) << r.row;
        // Only the text reaches the terminal's cells: no control character, no escape.
        for (int row = 5; row <= 16; ++row)
            for (int column = 1; column <= 80; ++column) {
                const Cell& cell = screen().cell(column, row);
                EXPECT_TRUE(cell.text == 0 || cell.text == SecondColumn || cell.text >= 0xA0) << row;
                EXPECT_TRUE(cell.ch >= 0x20 && cell.ch < 0x7F) << row;
            }
    }
    // Without UTF-8 the layout is the same, each character a '?' in its first cell.
    showUtf8(false);
    setSearchMode(Formatted);
    useFile("caf\xc3\xa9 cr\xc3\xa8me \xe6\x97\xa5.");
    show(0);
    EXPECT_EQ(textRow(1), padded("caf? cr?me ? ."));
    EXPECT_EQ(console().rowUtf8(5), textRow(1));
}

// Highlighting marks whole characters: a letter folds with its accent gone (É is E, ß is
// SS) and lights in every column it takes, in both modes.
TEST_F(ViewerTest, AUtf8CharacterIsHighlightedWhole) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    struct Case {
        const char* name;
        const char* request;
        std::string content;
        std::vector<int> litColumns;
    };
    const Case cases[] = {
        {"a run ending in an accented letter", "afe", "caf\xc3\xa9 x", {2, 3, 4}},
        {"a whole word with accents", "cafe", "CAF\xc3\x89 cr\xc3\xa8me", {1, 2, 3, 4}},
        {"sharp s as ss", "strasse", "Stra\xc3\x9f" "e x", {1, 2, 3, 4, 5, 6}},
        {"double width", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e x", {1, 2, 3, 4, 5, 6}},
        {"Cyrillic", "\xd1\x91\xd0\xb6", "\xd0\x95\xd0\x96 \xd0\xb5\xd0\xb6", {1, 2, 4, 5}},
        {"not at all", "tat", "\xc3\xa9 tat", {3, 4, 5}},
    };
    settings().utility.flagLevel = FlagLevel::All;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int mode : {Stream, Formatted}) {
            setSearchMode(mode);
            prepareRequest(c.request);
            useFile(c.content);
            show(0);
            EXPECT_EQ(litColumns(5), c.litColumns) << mode;
        }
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
    hits().hits[1].fileName = test::programPathText(longName);
    hits().hits[1].hostPath = HostPath(longName);
    hitView(1).viewPos = 0;
    ASSERT_GT(hits().hits[1].fileName.size(), 57u);
    show(0);
    // Wider than its 57 columns: its drive and its end, where the file's name is.
    EXPECT_EQ(rowText(3).substr(7, 58), fitPath(hits().hits[1].fileName, 57) + " ");
    EXPECT_EQ(rowText(3).substr(7 + 57 - 13, 13), "\\NNNNNNNN.TXT");

    program().request.searchText = "elefant parrade";
    showSearchText(console(), program().request);
    EXPECT_EQ(rowText(2).substr(10, 50), "elefant parrade" + std::string(35, ' '));
    program().request.searchText.clear();
    showSearchText(console(), program().request);
    EXPECT_EQ(rowText(2).substr(10, 50), "NONE" + std::string(46, ' '));

    results().currentItem = 3;
    hits().hitCount = 37;
    showItemCounter(console(), results());
    EXPECT_EQ(rowText(2).substr(66, 13), "#   3 of  37 ");
    results().currentItem = -1;
    showItemCounter(console(), results());
    EXPECT_EQ(rowText(2).substr(66, 13), std::string(13, ' '));
}

TEST_F(ViewerTest, NoResultsNotice) {
    for (bool beeps : {true, false}) {
        SCOPED_TRACE(beeps);
        settings().utility.beepOnErrors = beeps;
        console().resetScreen();
        showHit(NoItem, KeyNone);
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
    results().currentItem = 37;
    EXPECT_FALSE(nextHit(program().viewer));
    EXPECT_FALSE(lastHit(program().viewer));
    results().currentItem = 1;
    EXPECT_FALSE(previousHit(program().viewer));
    results().currentItem = 3;
    EXPECT_TRUE(lastHit(program().viewer));
    EXPECT_EQ(results().currentItem, 37);
    EXPECT_EQ(rowText(2).substr(66, 12), "#  37 of  37");
    EXPECT_TRUE(previousHit(program().viewer));
    EXPECT_EQ(results().currentItem, 36);
    EXPECT_TRUE(firstHit(program().viewer));
    EXPECT_EQ(results().currentItem, 1);
    EXPECT_TRUE(nextHit(program().viewer));
    EXPECT_EQ(results().currentItem, 2);
    EXPECT_EQ(textRow(1), padded("hit text"));

    results().currentItem = -1;
    hits().hitCount = 0;
    EXPECT_FALSE(nextHit(program().viewer));
    EXPECT_FALSE(firstHit(program().viewer));
}

// Row 25 at rest shows the line of the top row (1 + the LF bytes before it: a CR LF pair
// is one line end, a lone CR none) and the file's own name, in the normal colours, and
// follows the view as it moves, the window reloads and the view jumps.
TEST_F(ViewerTest, TheMessageLineShowsTheLineOfTheTopRow) {
    std::string content;
    for (int k = 1; content.size() < 3 * FileBufferSize; ++k)
        content += k % 5 == 0 ? "line " + std::to_string(k) + "\r\n" : k % 7 == 0 ? "cr\rline " + std::to_string(k) + "\n"
                                                                                 : "line " + std::to_string(k) + "\n";
    const std::string host = useFile(content);
    auto lineOf = [&](FilePos pos) {
        return 1 + std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(pos), '\n');
    };
    auto status = [&] { return "Line " + std::to_string(lineOf(viewPos())) + "  " + host; };
    for (int mode : {Formatted, Stream}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        hitView(1).viewPos = 0;
        show(0);
        EXPECT_EQ(rowText(25).substr(0, 79), padded(status()).substr(0, 79));
        EXPECT_EQ(cellAttr(1, 25), ColourSchemeTable[settings().utility.colourScheme].normal);
        for (int key : {KeyDown, KeyDown, KeyPgDn, KeyPgDn, KeyEnd, KeyUp, KeyPgUp, KeyPgUp, KeyHome, KeyPgDn, KeyDown}) {
            show(key);
            EXPECT_EQ(rowText(25).substr(0, 79), padded(status()).substr(0, 79)) << key << " at " << viewPos();
        }
        // A jump made outside the viewer (the block screen's, to a block's start): counted
        // from the file where the window lacks the bytes.
        for (FilePos to : {FilePos{60000}, FilePos{100}, FilePos{70000}}) {
            hitView(1).viewPos = to;
            show(0);
            EXPECT_EQ(rowText(25).substr(0, 79), padded(status()).substr(0, 79)) << to;
        }
    }
    // A message goes, and the line at rest comes back.
    useScriptedKeys(std::vector<int>{'x'});
    console().showMessage("Some message.");
    EXPECT_EQ(rowText(25).substr(0, 79), padded(status()).substr(0, 79));
    // Without a hit the line is blank.
    results().currentItem = -1;
    show(0);
    EXPECT_EQ(rowText(25), std::string(80, ' '));
}

// The search's own line for the hit's position starts the count; each hit keeps its own.
TEST_F(ViewerTest, EachHitCountsFromTheLineTheSearchStored) {
    setSearchMode(Formatted);
    std::string content;
    for (int k = 1; k <= 400; ++k) content += "row " + std::to_string(k) + "\n";
    const std::string host = useFile(content, 0, 2);
    const FilePos at = static_cast<FilePos>(content.find("row 300\n"));
    hitView(2).viewPos = hitView(2).viewLinePos = at;
    hits().hits[2].windowLine = 300;
    results().currentItem = 2;
    show(0);
    EXPECT_EQ(rowText(25).substr(0, 18), "Line 300  " + host.substr(0, 8));
    show(KeyDown);
    EXPECT_EQ(rowText(25).substr(0, 10), "Line 301  ");
    EXPECT_TRUE(firstHit(program().viewer));
    EXPECT_EQ(rowText(25).substr(0, 8), "Line 1  ");
    EXPECT_TRUE(nextHit(program().viewer));
    EXPECT_EQ(rowText(25).substr(0, 10), "Line 301  ");
}

// After a real search, in both layouts: the hit's window starts on the line the message
// line names.
TEST_F(ViewerTest, AHitOfASearchShowsTheLineOfItsWindow) {
    std::string content;
    for (int k = 1; k <= 3000; ++k) content += k == 2222 ? "the elephants on parade\n" : "filler " + std::to_string(k) + "\r\n";
    const std::string host = dir.file("DEEP.TXT", content);
    for (int mode : {Formatted, Stream}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        ASSERT_TRUE(showFirstHitOf("*.TXT"));
        const FilePos at = viewPos();
        ASSERT_LE(at, static_cast<FilePos>(content.find("elephants")));
        const long long line = 1 + std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        EXPECT_EQ(rowText(25).substr(0, 79), padded("Line " + std::to_string(line) + "  " + host).substr(0, 79));
        EXPECT_GT(line, 2150);  // the window that holds the passage, not one from the start
    }
}

// A hit inside a compressed file is shown from the text it holds, at the text's lines,
// under the file's real name; scrolling reads that text too.
TEST_F(ViewerTest, AHitInsideAGzipFileShowsItsText) {
    std::string content;
    for (int k = 1; k <= 3000; ++k) content += k == 2222 ? "the elephants on parade\n" : "filler " + std::to_string(k) + "\n";
    dir.file("DEEP.TXT", content);
    ASSERT_EQ(std::system(("gzip -n " + test::shellQuoted(dir.host("DEEP.TXT"))).c_str()), 0);
    const std::string host = dir.host("DEEP.TXT.gz");
    setSearchMode(Formatted);
    ASSERT_TRUE(showFirstHitOf("*.gz"));
    const FilePos at = viewPos();
    ASSERT_LE(at, static_cast<FilePos>(content.find("elephants")));
    const long long line = 1 + std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    EXPECT_EQ(rowText(25).substr(0, 79), padded("Line " + std::to_string(line) + "  " + host).substr(0, 79));
    EXPECT_GT(line, 2150);
    auto lineText = [&](long long n) {
        std::size_t from = 0;
        for (long long k = 1; k < n; ++k) from = content.find('\n', from) + 1;
        return content.substr(from, content.find('\n', from) - from);
    };
    EXPECT_EQ(textRow(1), padded(lineText(line)));
    show(KeyDown);
    EXPECT_EQ(textRow(1), padded(lineText(line + 1)));
    show(KeyHome);
    EXPECT_EQ(textRow(1), padded("filler 1"));
    show(KeyEnd);  // the text's last rows
    bool lastShown = false;
    for (int n = 1; n <= 12; ++n) lastShown = lastShown || textRow(n) == padded("filler 3000");
    EXPECT_TRUE(lastShown);
}

TEST_F(ViewerTest, ALongPathShowsOnTheMessageLineByItsEnd) {
    std::string sub;
    for (int k = 0; k < 6; ++k) sub += "a-rather-long-directory-name-" + std::to_string(k) + "/";
    dir.dir(sub);
    const std::string host = dir.file(sub + "notes.txt", "text\n");
    useFile("");
    hits().hits[1].hostPath = HostPath(host);
    hits().hits[1].fileName = test::programPathText(host);
    // On a wider terminal too the row holds the path's end up to its last column but one.
    for (const int columns : {80, 200}) {
        SCOPED_TRACE(columns);
        console().resize(columns, 25 + (columns - 80) / 8);
        show(0);
        const std::string row = rowText(console().rows());
        const auto last = static_cast<std::size_t>(columns - 1);
        ASSERT_GT(host.size(), last);
        EXPECT_EQ(row.substr(0, 11), "Line 1  ...");
        EXPECT_EQ(row.substr(last - 40, 40), host.substr(host.size() - 40));
        EXPECT_EQ(row[last], ' ');
    }
}

// On a terminal that shows UTF-8 the header's file name shows its characters, cut by the
// cells they take, and the bar after the field stays in its column.
TEST_F(ViewerTest, TheHeadersFileNameShowsItsCharacters) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    std::string units;
    for (int k = 0; k < 20; ++k) units += "\xC3\xA9t\xC3\xA9\\";  // "été\": 6 bytes, 4 columns
    const std::string name = "C:\\TMP\\" + units + "notes1.txt";
    useFile("");
    hits().hits[1].fileName = name;
    const struct {
        int columns;
        std::string shown;
    } cases[] = {
        // 57 cells: "C:\..." and the last 51, whole characters.
        {80, "C:\\...\\" + units.substr(0, 60) + "notes1.txt"},
        {200, name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        console().resize(c.columns, 25);
        ViewDrawing drawing;
        drawing.columns = c.columns;
        resetViewer();
        program().viewer.show(1, ViewAction::Load, drawing);
        const std::string row = console().rowUtf8(3);
        EXPECT_EQ(row.substr(7, c.shown.size()), c.shown);
        // Blank up to the percentage at column 66 (of 80).
        const auto extra = static_cast<std::size_t>(c.columns - 80);
        EXPECT_EQ(rowText(3).substr(64 + extra, 15), "   0% into file");
    }
    showUtf8(false);
}

// The message line's path, cut at its start, keeps as much of its end as 79 cells hold:
// whole characters on a terminal that shows UTF-8 (é, Ж one cell, 日 two), bytes elsewhere.
TEST_F(ViewerTest, TheMessageLinesPathIsCutByCells) {
    std::string sub;
    for (int k = 0; k < 8; ++k) sub += "\xC3\x89t\xC3\xA9-\xD0\x96\xD0\xA3\xD0\x9A-\xE6\x97\xA5\xE6\x9C\xAC/";
    const std::string host = dir.file(sub + "HIT.TXT", "text");
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8);
        if (!showUtf8(utf8)) GTEST_SKIP() << "no C.UTF-8 locale";
        useFile("text");
        hits().hits[1].hostPath = HostPath(host);
        show(0);
        if (utf8) {
            const std::string end = pathEnd(host, 79 - 8 - 3, PathCells::Characters);
            EXPECT_EQ(console().rowUtf8(25), "Line 1  ..." + end + std::string(80 - 11 - shownCells(end, PathCells::Characters), ' '));
        } else {
            std::size_t cut = host.size() - (79 - 8 - 3);
            while ((static_cast<unsigned char>(host[cut]) & 0xC0) == 0x80) ++cut;
            std::string shown = "Line 1  ..." + host.substr(cut);
            for (char& c : shown) {  // drawn as file text is: each byte by its low seven bits
                c = static_cast<char>(c & 0x7F);
                if (c < 0x20 || c == 0x7F) c = ' ';
            }
            EXPECT_EQ(rowText(25).substr(0, 79), padded(shown).substr(0, 79));
        }
    }
    showUtf8(false);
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
    EXPECT_EQ(program().viewer.cache().topIndex, ViewContext);
    for (int n = 0; n < 20; ++n) show(KeyPgDn);
    EXPECT_EQ(viewPos(), 40000 + 20 * 880);
    EXPECT_LE(program().viewer.cache().topIndex, 23599 + 880);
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
        console().resetScreen();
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
    hit.hostPath = HostPath(own);
    hit.fileName = shownPathOf(HostPath(own));
    hits().hitCount = 1;
    results().currentItem = 1;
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
        EXPECT_EQ(results().currentItem, -1);
        EXPECT_EQ(rowText(3).substr(7, 4), "NONE");
        EXPECT_NE(rowText(5).find("NO SEARCH RESULTS"), std::string::npos);
        EXPECT_EQ(rowText(2).substr(66, 13), std::string(13, ' '));
    }
}

// Loading says how it went and does nothing else: the message and the lost results are
// the results screens' to decide.
TEST_F(ViewerTest, ALoadReportsAFailureAndLeavesTheResultsAlone) {
    std::string host = useFile("here for now", 0, 2);
    EXPECT_EQ(program().viewer.loadHit(1, false), LoadResult::Loaded);
    std::filesystem::remove(host);
    console().resetScreen();
    EXPECT_EQ(program().viewer.loadHit(2, false), LoadResult::OpenFailed);
    EXPECT_EQ(hits().hitCount, 2);
    EXPECT_EQ(results().currentItem, 1);
    EXPECT_EQ(rowText(25), std::string(80, ' '));  // no message
    useScriptedKeys({'x'});
    loseResults(console(), results(), LoadResult::ReadFailed);
    EXPECT_EQ(hits().hitCount, 0);
    EXPECT_EQ(results().currentItem, -1);
    EXPECT_EQ(console().readKey(), 'x');  // the message waited for the key and left it
}

TEST_F(ViewerTest, DrawTextFalseStillRendersAndMarkedRowsAreHighlighted) {
    setSearchMode(Formatted);
    useFile("first\rsecond\rthird\r");
    showHit(1, KeyNone, {.highlightMatches = false, .markFirstRow = 6, .markLastRow = 6});
    EXPECT_FALSE(lit(1, 5));
    EXPECT_TRUE(lit(1, 6));
    EXPECT_TRUE(lit(80, 6));
    EXPECT_FALSE(lit(1, 7));
    console().resetScreen();
    showHit(1, KeyDown, {.highlightMatches = false, .drawText = false});
    EXPECT_EQ(textRow(1), padded(""));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program().viewer.cells()), 6), "second");
    EXPECT_EQ(percentage(), " 31% into file");
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// On a UTF-8 terminal the rows under the window show the characters of UTF-8 text as the
// window's rows do, in both modes.
TEST_F(ViewerTest, TheRowsUnderTheWindowShowUtf8Text) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    const std::string text = "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5";  // "été 日"
    std::string content;
    for (int k = 0; k < 60; ++k) {
        std::string row = "row " + std::to_string(k) + " " + text;
        row.resize(78, '.');  // 80 bytes with CR LF: a row of its own in both modes
        content += row + "\r\n";
    }
    useFile(content);
    console().resize(132, 43);
    ViewDrawing drawing;
    drawing.rows = 43 - 13;
    drawing.columns = 132;
    for (int mode : {Stream, Formatted}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        resetViewer();
        program().viewer.show(1, ViewAction::Load, drawing);
        for (int r = 0; r < drawing.rows; ++r)
            EXPECT_NE(console().rowUtf8(5 + r).find(text), std::string::npos) << r << " " << console().rowUtf8(5 + r);
    }
    showUtf8(false);
}

// A taller console: the hit's window on rows 5-16 as ever, the file's next rows under it,
// and the pages as long as the area.
TEST_F(ViewerTest, ATallerAreaShowsTheRowsAfterTheWindowAndPagesByItsHeight) {
    std::string content;
    for (int k = 0; k < 200; ++k) {
        std::string row = "row " + std::to_string(k);
        row.resize(78, '.');
        content += row + "\r\n";  // 80 bytes: a row of its own in both modes
    }
    useFile(content);
    console().resize(132, 43);
    const int rows = 43 - 13;
    ViewDrawing drawing;
    drawing.rows = rows;
    drawing.columns = 132;
    // The row of the file on the screen row, as each mode shows it (Formatted: after the
    // first row, each row begins with the LF of the line before).
    auto shows = [](int row, int fileRow, bool formatted) {
        std::string text = (formatted && fileRow > 0 ? " " : "") + ("row " + std::to_string(fileRow));
        return rowText(row).substr(0, text.size()) == text;
    };
    for (int mode : {Stream, Formatted}) {
        SCOPED_TRACE(mode);
        setSearchMode(mode);
        const bool formatted = mode == Formatted;
        hitView(1).viewPos = 0;
        resetViewer();
        program().viewer.show(1, ViewAction::Load, drawing);
        for (int r = 0; r < rows; ++r) EXPECT_TRUE(shows(5 + r, r, formatted)) << r << " " << rowText(5 + r);
        EXPECT_EQ(rowText(5 + rows), std::string(132, ' '));  // nothing past the area
        // A Formatted line after the first starts with the LF of the one before.
        const int lineStart = formatted ? -1 : 0;
        program().viewer.show(1, ViewAction::PageDown, drawing);
        EXPECT_EQ(viewPos(), (rows - 1) * 80 + lineStart);
        for (int r = 0; r < rows; ++r) EXPECT_TRUE(shows(5 + r, rows - 1 + r, formatted)) << r;
        program().viewer.show(1, ViewAction::LineDown, drawing);
        EXPECT_EQ(viewPos(), rows * 80 + lineStart);
        program().viewer.show(1, ViewAction::PageUp, drawing);
        EXPECT_EQ(viewPos(), 80 + lineStart);
        EXPECT_TRUE(shows(5 + rows - 1, rows, formatted));
        // The header's fields at the box's right edge.
        EXPECT_EQ(rowText(3).substr(117, 14), "  0% into file");
        // End shows the file's last page (Formatted: up a page from its last line, the
        // LF after the last CR, then two lines down, as on 80 x 25); nothing under it.
        program().viewer.show(1, ViewAction::End, drawing);
        EXPECT_TRUE(shows(5, formatted ? 200 - (rows - 1) + 2 : 200 - (rows - 1), formatted)) << rowText(5);
        EXPECT_EQ(rowText(5 + rows - 1).substr(0, 80), std::string(80, ' '));
    }
}

}  // namespace
}  // namespace tvx
