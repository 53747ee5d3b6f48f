#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/hitlist.h"
#include "engine/settings.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "screens/mainscreen.h"
#include "screens/request.h"
#include "screens/viewer.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

const std::string DrivePathMessage =
    "No drive or path information allowed here.  Can press F2 to set drive/path.";
const std::string InvalidNameMessage =
    "Invalid DOS filename - must correct before continuing - use editing keys.";
const std::string M1 = "Must set \"File spec:\" (typical = *.*), or activate the Scan List.  F1 = Help.";
const std::string RepeatQuestion = "This search appears identical to the last one.  Do it anyway? (Y/N): ";

class MainScreen : public ::testing::Test {
protected:
    test::TempDir dir;

    void SetUp() override {
        test::resetProgramState();
        // Searches stay inside the fixture directory.
        settings().specs.startPath = test::programPathText(dir.path);
        settings().specs.searchArea = static_cast<SearchArea>(0);
    }

    // Runs the screen on the keys, one keystroke each: true when it was left, false when
    // the keys ran out. SearchEnd stands for the key that ends a search run (typed after
    // the run has started, so that the run's own flush does not take it).
    static constexpr int SearchEnd = -1000;
    static bool run(const std::vector<int>& keys) {
        std::vector<std::vector<int>> strokes;
        for (int k : keys) {
            if (k == SearchEnd) strokes.push_back({ScriptIdle(100000), ' '});
            else strokes.push_back({k});
        }
        return runStrokes(strokes);
    }
    // As run, on strokes of one or more keys each.
    static bool runStrokes(const std::vector<std::vector<int>>& strokes) {
        useScriptedKeys(strokes);
        try {
            mainSearchScreen(program());
        } catch (const KeyScriptEnded&) {
            return false;
        }
        return true;
    }
    static std::vector<int> keys(std::initializer_list<int> head, const std::string& text = "",
                                 std::initializer_list<int> tail = {}) {
        std::vector<int> all(head);
        for (int k : keysFromText(text)) all.push_back(k);
        all.insert(all.end(), tail);
        return all;
    }
    static std::string message() { return rowText(25).substr(0, 79); }
    static std::string padded(std::string s, std::size_t width = 79) {
        s.resize(width, ' ');
        return s;
    }
    static bool lit(int column, int row) {
        return cellAttr(column, row) == ColourSchemeTable[settings().utility.colourScheme].highlight;
    }
    static std::string field(int column, int row, int width) {
        return rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width));
    }
};

TEST_F(MainScreen, FirstVisitAsDrawn) {
    EXPECT_FALSE(run({}));
    const std::vector<std::pair<int, const char*>> rows = {
        {1, "╔══════════════════════════════╡ MAIN SEARCH SCREEN ╞═════════════════════════════╗"},
        {2, "║Seeking: NONE                                                  │              ║"},
        {3, "║File: NONE                                                     │  0% into file║"},
        {4, "╙───────────────────────────────────────────────────────────────┴──────────────╜"},
        {17, "╓──────────────────────────────────────────────────────────────────────────────╖"},
        {18, "║To scroll the display above, use UpArrow/DnArrow, PgUp/PgDwn, & Home/End keys.║"},
        {19, "╠═══════════════════════════════════════════════════════════════╤══════════════╣"},
        {20, "║Search for:                                                    │MODE:Formatted║"},
        {21, "║File spec:              <--Typ. = \"*.*\"; Press F2 to alter path│mult. per file║"},
        {22, "╠═══════╤════════╤════════╤═════════════╤═══════╤═══════╤═══════╧═══╤══════════╣"},
        {23, "║F1=Help│F2=Specs│F3=Utils│F4=Mark/print│F5=Prev│F6=Next│F7=Hit list│F10=Search║"},
        {24, "╚═══════╧════════╧════════╧═════════════╧═══════╧═══════╧═══════════╧══════════╝"},
    };
    for (auto [row, text] : rows) {
        SCOPED_TRACE(row);
        if (row == 1) {
            EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
            EXPECT_TRUE(lit(31, 1));
            continue;
        }
        EXPECT_EQ(rowText(row), cp437(text));
    }
    EXPECT_NE(rowText(5).find("NO SEARCH RESULTS TO DISPLAY OR MARK/PRINT NOW."), std::string::npos);
    EXPECT_TRUE(lit(2, 20));
    EXPECT_FALSE(lit(2, 21));
    EXPECT_EQ(screen().cursorColumn, 14);
    EXPECT_EQ(screen().cursorRow, 20);
    EXPECT_TRUE(screen().cursorVisible);
    EXPECT_TRUE(run({KeyEsc}));
}

TEST_F(MainScreen, ModeTextsAndScanListHint) {
    setSearchMode(2);
    settings().specs.fileSelection = static_cast<FileSelection>(2);
    settings().specs.scanList[1] = "*.DOC";
    EXPECT_FALSE(run({}));
    EXPECT_EQ(field(71, 20, 9), " Stream, ");
    EXPECT_EQ(field(66, 21, 14), " one per file ");
    EXPECT_EQ(field(26, 21, 39), "<--OPTIONAL (Scan List enabled, see F2)");
}

TEST_F(MainScreen, FileSpecRefusesDriveAndPathCharacters) {
    struct Case {
        int key;
        std::string text;
    };
    for (const Case& c : {Case{':', DrivePathMessage}, Case{'\\', DrivePathMessage}, Case{'/', DrivePathMessage}}) {
        SCOPED_TRACE(c.key);
        program().request = SearchRequest{};
        EXPECT_FALSE(run({'*', KeyEnter, c.key}));  // ends while the message waits
        EXPECT_EQ(message(), padded(c.text));
        EXPECT_EQ(program().request.fileSpec, "");
        // Esc only dismisses the message; the next Esc leaves.
        program().request = SearchRequest{};
        EXPECT_FALSE(run({KeyEnter, c.key, KeyEsc}));
        EXPECT_EQ(message(), padded(""));
        EXPECT_EQ(program().request.activeField, ActiveField::FileSpec);
        EXPECT_TRUE(run({c.key, KeyEsc, KeyEsc}));
    }
    // Any other key acts as well: F2 opens the Search Specifications screen.
    EXPECT_FALSE(run({':', KeyF2}));
    EXPECT_EQ(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
    EXPECT_EQ(message(), padded(""));
}

TEST_F(MainScreen, ASecondStarInAnEightThreePartMakesTheFileSpecInvalid) {
    EXPECT_FALSE(run(keys({KeyEnter}, "**.TXT")));
    EXPECT_EQ(message(), padded(InvalidNameMessage));
    EXPECT_TRUE(lit(13, 21));
    EXPECT_TRUE(program().request.fileSpecInvalid);
    program().request = SearchRequest{};
    program().request.activeField = ActiveField::FileSpec;
    // Esc dismisses the message; the screen's next Esc is refused with it again.
    EXPECT_FALSE(run(keys({}, "**.TXT", {KeyEsc, KeyEsc})));
    EXPECT_EQ(message(), padded(InvalidNameMessage));
    program().request = SearchRequest{};
    program().request.activeField = ActiveField::FileSpec;
    EXPECT_FALSE(run(keys({}, "**.TXT", {KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyBackspace})));
    EXPECT_EQ(program().request.fileSpec, "*.TXT");
    EXPECT_FALSE(program().request.fileSpecInvalid);
    EXPECT_FALSE(lit(13, 21));
    EXPECT_TRUE(run({KeyEsc}));
}

TEST_F(MainScreen, RemovingTheOnlyPatternMakesTheFileSpecInvalid) {
    // ".TXT" is a pattern of hidden names, "A;" one pattern: ";" alone none.
    program().request.fileSpec = "A.TXT";
    program().request.activeField = ActiveField::FileSpec;
    EXPECT_FALSE(run({KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyBackspace}));
    EXPECT_EQ(program().request.fileSpec, ".TXT");
    EXPECT_FALSE(program().request.fileSpecInvalid);
    program().request = SearchRequest{};
    program().request.fileSpec = "A;";
    program().request.activeField = ActiveField::FileSpec;
    EXPECT_FALSE(run({KeyLeft, KeyBackspace}));
    EXPECT_EQ(program().request.fileSpec, ";");
    EXPECT_EQ(message(), padded(InvalidNameMessage));
    EXPECT_TRUE(lit(13, 21));
    // Every key but the editing ones is refused until it is put right.
    for (int key : {KeyF10, KeyF2, KeyEnter, KeyF6, KeyEsc})
        EXPECT_FALSE(run({key})) << key;
    EXPECT_EQ(message(), padded(InvalidNameMessage));
    EXPECT_EQ(program().request.activeField, ActiveField::FileSpec);
}

// Long names, several periods and blanks are file specs; the field keeps its 12 columns
// and shows the part of the text around the cursor.
TEST_F(MainScreen, LongFileSpecsScrollWithinTheField) {
    const struct {
        const char* spec;
        const char* shown;  // the 12 columns with the cursor at the end
    } cases[] = {
        {"*.json", "*.json      "},
        {"CMakeLists.txt", "akeLists.txt"},
        {"*.tar.gz", "*.tar.gz    "},
        {"Makefile", "Makefile    "},
        {"My Notes.txt", "My Notes.txt"},
        {"ABCDEFGHI", "ABCDEFGHI   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        program().request = SearchRequest{};
        EXPECT_FALSE(run(keys({KeyEnter}, c.spec)));
        EXPECT_EQ(program().request.fileSpec, c.spec);
        EXPECT_FALSE(program().request.fileSpecInvalid);
        EXPECT_EQ(message(), padded(""));
        EXPECT_EQ(field(13, 21, 12), c.shown);
    }
    // Up to 64 characters go in; Home of the text is reached with Left.
    program().request = SearchRequest{};
    const std::string longest = std::string(60, 'n') + ".txt";
    EXPECT_FALSE(run(keys({KeyEnter}, longest + "xyz")));
    EXPECT_EQ(program().request.fileSpec, longest);
    std::vector<int> left(64, KeyLeft);
    EXPECT_FALSE(run(left));
    EXPECT_EQ(field(13, 21, 12), "nnnnnnnnnnnn");
    EXPECT_EQ(screen().cursorColumn, 13);
    // A spec of blanks alone is none.
    program().request = SearchRequest{};
    program().request.searchText = "dog";
    EXPECT_FALSE(run(keys({KeyEnter}, "   ", {KeyF10})));
    EXPECT_EQ(message(), padded(M1));
}

TEST_F(MainScreen, APasteArrivesWholeInTheSearchField) {
    EXPECT_FALSE(run({ScriptPaste("elefant parrade"), '!'}));
    EXPECT_EQ(program().request.searchText, "elefant parrade!");
    EXPECT_EQ(field(14, 20, 17), "elefant parrade! ");
    EXPECT_EQ(screen().cursorColumn, 14 + 16);
    // A line end ends the paste and is no Enter; keys typed ahead with it are dropped.
    program().request = SearchRequest{};
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptPaste("one line\r\nand the next"), 'x', 'y'}});
    EXPECT_THROW(mainSearchScreen(program()), KeyScriptEnded);
    EXPECT_EQ(program().request.searchText, "one line");
    EXPECT_EQ(program().request.activeField, ActiveField::SearchText);
    EXPECT_EQ(message(), padded(""));
}

TEST_F(MainScreen, APasteFillsTheFileSpecOnlyWithWhatItAccepts) {
    // Drive and path characters have no place in a name; everything else goes in. Nothing is said.
    EXPECT_FALSE(run({KeyEnter, ScriptPaste("C:\\ABCD EFGH+.TXT.BAK/x")}));
    EXPECT_EQ(program().request.fileSpec, "CABCD EFGH+.TXT.BAKx");
    EXPECT_EQ(field(13, 21, 12), "GH+.TXT.BAKx");
    EXPECT_FALSE(program().request.fileSpecInvalid);
    EXPECT_EQ(message(), padded(""));
    // Checked once the paste is in, as each typed key would be.
    program().request = SearchRequest{};
    EXPECT_FALSE(run({KeyEnter, ScriptPaste(";;")}));
    EXPECT_EQ(program().request.fileSpec, ";;");
    EXPECT_EQ(message(), padded(InvalidNameMessage));
    EXPECT_TRUE(lit(13, 21));
}

TEST_F(MainScreen, MissingFileSpecUnlessTheScanListSuppliesNames) {
    program().request.searchText = "dog";
    settings().utility.beepOnErrors = true;
    EXPECT_FALSE(run({KeyF10}));
    EXPECT_EQ(message(), padded(M1));
    EXPECT_EQ(screen().beepCount, 1u);
    EXPECT_EQ(program().request.lastSearchSignature, 0);

    settings().utility.beepOnErrors = false;
    EXPECT_FALSE(run({KeyF10}));
    EXPECT_EQ(screen().beepCount, 1u);

    settings().specs.fileSelection = static_cast<FileSelection>(2);
    settings().specs.scanList[0] = "*.DOC";
    dir.file("A.DOC", "the dog barks");
    EXPECT_FALSE(run({KeyF10, SearchEnd}));
    EXPECT_NE(program().request.lastSearchSignature, 0);
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_NE(rowText(3).find("A.DOC"), std::string::npos);
}

// A start path that names no directory is said at F10, never searched as an empty place.
TEST_F(MainScreen, AStartPathNamingNoDirectoryIsNotSearched) {
    dir.file("PETS.TXT", "a hot dog stand");
    program().request.fileSpec = "*.*";
    program().request.searchText = "hot dog";
    for (const std::string& path : {test::programPathText(dir.path) + "\\gone", dir.host("PETS.TXT"), std::string("D:\\X")}) {
        SCOPED_TRACE(path);
        settings().specs.startPath = path;
        EXPECT_FALSE(run({KeyF10}));
        EXPECT_EQ(message(), padded("The start path names no directory.  F2 = Set a start path."));
        EXPECT_EQ(program().request.lastSearchSignature, 0);
    }
    // The whole drive needs no start directory.
    settings().specs.searchArea = static_cast<SearchArea>(2);
    settings().specs.startPath = test::programPathText(dir.path) + "\\gone";
    program().request.fileSpec = "ZQXJW7.ZQX";
    EXPECT_FALSE(run({KeyF10, SearchEnd}));
    EXPECT_NE(program().request.lastSearchSignature, 0);
}

TEST_F(MainScreen, BlankSearchTextIsRefused) {
    program().request.searchText = "   ";
    program().request.fileSpec = "*.*";
    EXPECT_FALSE(run({KeyF10}));
    EXPECT_EQ(message(), padded("No text to search for has been specified.  F1 = Help."));
}

// A blank start path in a current directory without a program path: a message and no
// search, never one of the whole drive in its place.
TEST_F(MainScreen, AnUnnamedCurrentDirectoryIsNotSearched) {
    std::string odd = dir.dir("a\\b");
    dir.file("a\\b/PETS.TXT", "a hot dog stand");
    std::string gone = dir.dir("gone");
    program().request.fileSpec = "*.*";
    program().request.searchText = "hot dog";
    struct Case {
        std::string cwd;
        int area;
        std::string message;
    } cases[] = {
        {odd, 0, "The current directory's path holds a \"\\\" in a name.  F2 = Set a start path."},
        {odd, 1, "The current directory's path holds a \"\\\" in a name.  F2 = Set a start path."},
        {gone, 0, "The current directory no longer exists.  F2 = Set a start path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cwd);
        test::WorkingDirectory in(c.cwd);
        if (c.cwd == gone) {
            ASSERT_EQ(rmdir(gone.c_str()), 0);
        }
        settings().specs.startPath.clear();
        settings().specs.searchArea = static_cast<SearchArea>(c.area);
        EXPECT_FALSE(run({KeyF10}));
        EXPECT_EQ(message(), padded(c.message));
        EXPECT_EQ(program().request.lastSearchSignature, 0);
        EXPECT_EQ(hits().hitCount, 0);
    }
}

TEST_F(MainScreen, SignatureIgnoresOrderAndThePrinterAndColours) {
    program().request.fileSpec = "*.*";
    program().request.searchText = "dog hot";
    computeSearchSignature(settings(), program().request);
    std::int32_t first = program().request.searchSignature;
    program().request.searchText = "hot dog";
    computeSearchSignature(settings(), program().request);
    EXPECT_EQ(program().request.searchSignature, first);
    settings().utility.colourScheme = 5;
    settings().utility.printerPort = static_cast<PrinterPort>(3);
    settings().utility.flagLevel = static_cast<FlagLevel>(0);
    computeSearchSignature(settings(), program().request);
    EXPECT_EQ(program().request.searchSignature, first);
    settings().utility.tabWidth = 4;
    computeSearchSignature(settings(), program().request);
    EXPECT_EQ(program().request.searchSignature, first - 1);
    // What the search leaves out counts too: binary files taken back in.
    settings().specs.rules.skipBinary = false;
    computeSearchSignature(settings(), program().request);
    EXPECT_EQ(program().request.searchSignature, first - 2);
}

TEST_F(MainScreen, RepeatedSearchAsksFirst) {
    dir.file("PETS.TXT", "a hot dog stand");
    program().request.fileSpec = "*.*";
    program().request.searchText = "dog hot";
    computeSearchSignature(settings(), program().request);
    program().request.lastSearchSignature = program().request.searchSignature;
    program().request.searchText = "hot dog";
    program().request.searchTextCursor = 255;

    EXPECT_FALSE(run({KeyF10}));
    EXPECT_EQ(message(), padded(RepeatQuestion));
    EXPECT_FALSE(run({KeyF10, 'N'}));  // back to the fields, nothing searched
    EXPECT_EQ(hits().hitCount, 0);
    EXPECT_EQ(screen().cursorRow, 20);
    std::uint32_t beeps = screen().beepCount;
    EXPECT_FALSE(run({KeyF10, 'x'}));  // asks again
    EXPECT_EQ(message(), padded(RepeatQuestion));
    EXPECT_EQ(screen().beepCount, beeps + 2);
    EXPECT_FALSE(run({KeyF10, 'x', 'Y', SearchEnd}));
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_EQ(results().currentItem, 1);
    EXPECT_NE(rowText(5).find("a hot dog stand"), std::string::npos);
    EXPECT_EQ(field(67, 2, 12), "#   1 of   1");
}

TEST_F(MainScreen, F4AndF8WithoutAHitDoNothing) {
    test::TempDir bin;
    const std::string called = bin.host("called");
    const std::string editor = bin.file("edit", "#!/bin/sh\ntouch " + called + "\n");
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    test::Environment visual("VISUAL", editor.c_str());
    EXPECT_FALSE(run({}));
    std::vector<std::string> before;
    for (int r = 1; r <= 25; ++r) before.push_back(rowText(r));
    for (int key : {KeyF4, KeyF8}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(run({key}));
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowText(r), before[static_cast<std::size_t>(r - 1)]) << r;
    }
    EXPECT_FALSE(std::filesystem::exists(called));
}

// The screen's text and colours, row by row.
std::vector<std::string> screenCells() {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) {
        std::string row = rowText(r);
        for (int c = 1; c <= 80; ++c) row += static_cast<char>(cellAttr(c, r));
        rows.push_back(row);
    }
    return rows;
}

// The user's editor as a script that keeps its arguments and runs a command of the test's.
struct StandInEditor {
    test::TempDir dir;
    std::string path, arguments;
    explicit StandInEditor(const std::string& command = "") {
        arguments = dir.host("arguments");
        path = dir.file("edit", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + arguments + "\n" + command + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
};

// The line is that of the strongest match, not of a weak letter above it (ZEB, a run of
// three, on line 24).
TEST_F(MainScreen, F8OpensTheHitInTheEditorAtItsLineAndComesBackAsItWas) {
    std::string text;
    for (int k = 1; k <= 40; ++k)
        text += k == 25 ? "here the zebra crossing\n" : k == 24 ? "zeb\n" : "line " + std::to_string(k) + "\n";
    const std::string host = dir.file("ONE.TXT", text);
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra crossing";
    StandInEditor editor;
    test::Environment visual("VISUAL", nullptr), editorVariable("EDITOR", editor.path.c_str());
    EXPECT_FALSE(run({KeyF10, SearchEnd, KeyDown, KeyEnter}));
    ASSERT_EQ(hits().hitCount, 1);
    EXPECT_EQ(hits().hits[1].matchLine, 24);
    const FilePos scrolled = hitView(1).viewPos;
    const std::vector<std::string> before = screenCells();
    const int column = screen().cursorColumn, row = screen().cursorRow;
    EXPECT_FALSE(run({KeyF8}));
    EXPECT_EQ(readHostFile(editor.arguments), "+25\n" + host + "\n");
    EXPECT_EQ(screenCells(), before);
    EXPECT_EQ(screen().cursorColumn, column);
    EXPECT_EQ(screen().cursorRow, row);
    EXPECT_EQ(hitView(1).viewPos, scrolled);
    EXPECT_EQ(program().request.activeField, ActiveField::FileSpec);
    EXPECT_EQ(readHostFile(host), text);
}

TEST_F(MainScreen, AFileTheEditorRemovedGivesTheDiskReadingError) {
    const std::string host = dir.file("ONE.TXT", "the zebra crossing\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    StandInEditor editor("rm -f " + host);
    test::Environment visual("VISUAL", editor.path.c_str());
    EXPECT_FALSE(run({KeyF10, SearchEnd, KeyF8}));
    EXPECT_EQ(readHostFile(editor.arguments), "+1\n" + host + "\n");
    EXPECT_EQ(message(), padded("Disk-reading error - search results lost. Press any key."));
    EXPECT_FALSE(run({KeyEsc}));
    EXPECT_EQ(hits().hitCount, 0);
    EXPECT_NE(rowText(5).find("NO SEARCH RESULTS"), std::string::npos);
}

TEST_F(MainScreen, AnEditorThatCannotStartGivesAMessageAndChangesNothing) {
    dir.file("ONE.TXT", "the zebra crossing\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    EXPECT_FALSE(run({KeyF10, SearchEnd}));
    const std::vector<std::string> before = screenCells();
    const std::string longName(100, 'e');
    struct Case {
        const char* visual;
        const char* editor;
        const char* pager;
        std::string message;
    };
    const Case cases[] = {
        {"no-such-editor --wait", "vi", nullptr, "Couldn't start the editor \"no-such-editor\" (set by VISUAL)."},
        {"  ", "/nowhere/ed", nullptr, "Couldn't start the editor \"/nowhere/ed\" (set by EDITOR)."},
        {nullptr, nullptr, "'no such pager", "Couldn't start the editor: PAGER ends inside a quote or after a \"\\\"."},
        {longName.c_str(), nullptr, nullptr,
         "Couldn't start the editor \"" + longName.substr(0, 30) + "...\" (set by VISUAL)."},
        {"/etc/passwd", nullptr, nullptr, "Couldn't start the editor \"/etc/passwd\" (set by VISUAL)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::Environment visual("VISUAL", c.visual), editor("EDITOR", c.editor), pager("PAGER", c.pager);
        ASSERT_LE(c.message.size(), 78u);
        EXPECT_FALSE(run({KeyF8}));
        EXPECT_EQ(message(), padded(c.message));
        EXPECT_FALSE(run({KeyF8, KeyEsc}));  // Esc only dismisses the message
        EXPECT_EQ(screenCells(), before);
        EXPECT_EQ(hits().hitCount, 1);
    }
}

TEST_F(MainScreen, F4WithAHitOpensTheBlockScreenAndEscComesBack) {
    dir.file("ONE.TXT", "the zebra crossing\r\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    EXPECT_FALSE(run({KeyF10, SearchEnd, KeyF4}));
    EXPECT_NE(rowText(1).find(" BLOCK MARK/PRINT "), std::string::npos);
    EXPECT_FALSE(run({KeyF4, KeyEsc}));
    EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
}

TEST_F(MainScreen, ScrollsHopsAndComesBackToTheSameHit) {
    std::string text;
    for (int k = 0; k < 40; ++k) text += "line " + std::to_string(k) + " of the zebra file\r\n";
    dir.file("ONE.TXT", text);
    dir.file("TWO.TXT", "zebra\r\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    setSearchMode(3);  // one hit per file
    EXPECT_FALSE(run({KeyF10, SearchEnd, KeyDown, KeyPgDn}));
    ASSERT_EQ(hits().hitCount, 2);
    FilePos scrolled = hitView(1).viewPos;
    EXPECT_GT(scrolled, 0);
    EXPECT_FALSE(run({KeyF6}));
    EXPECT_EQ(results().currentItem, 2);
    EXPECT_FALSE(run({KeyF5}));
    EXPECT_EQ(hitView(1).viewPos, scrolled);
    EXPECT_TRUE(run({KeyEsc}));
    EXPECT_FALSE(run({}));  // Space on the opening screen: the same hit where it was left
    EXPECT_EQ(results().currentItem, 1);
    EXPECT_EQ(hitView(1).viewPos, scrolled);
    EXPECT_EQ(screen().cursorColumn, 14 + 5);
}

TEST_F(MainScreen, AHitWhoseFileWasDeletedAfterTheSearch) {
    std::string host = dir.file("GONE.TXT", "the quick brown fox");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "quick fox";
    EXPECT_TRUE(run({KeyF10, SearchEnd, KeyEsc}));
    ASSERT_EQ(hits().hitCount, 1);
    std::filesystem::remove(host);
    EXPECT_FALSE(run({}));
    EXPECT_EQ(message(), padded("Disk-reading error - search results lost. Press any key."));
    EXPECT_FALSE(run({'x'}));  // the key goes on to the search text field
    EXPECT_EQ(hits().hitCount, 0);
    EXPECT_EQ(results().currentItem, -1);
    EXPECT_NE(rowText(5).find("NO SEARCH RESULTS"), std::string::npos);
    EXPECT_EQ(field(8, 3, 4), "NONE");
    EXPECT_EQ(program().request.searchText, "quick foxx");
}

// Keys typed one at a time, each only when the program waits for one. The step
// RemoveFiles removes the listed files between two keys, as another program could.
struct KeysAndRemovals {
    static constexpr int RemoveFiles = -2000;
    static inline std::deque<int> keys;
    static inline std::vector<std::string> files;
    static inline bool typed = false;  // the front key is typed but not yet read

    static bool pending() { return typed; }
    static int read() {
        if (!typed && !waitPending(-1)) throw KeyScriptEnded();
        int k = keys.front();
        keys.pop_front();
        typed = false;
        return k;
    }
    static void flush() {
        if (typed) keys.pop_front();
        typed = false;
    }
    static bool waitPending(int ms) {
        while (!typed && !keys.empty() && keys.front() == RemoveFiles) {
            for (const std::string& f : files) std::filesystem::remove(f);
            keys.pop_front();
        }
        if (keys.empty()) {
            if (ms < 0) throw KeyScriptEnded();
            return false;
        }
        typed = true;
        return true;
    }
    // True when the screen was left.
    static bool run(const std::vector<int>& k) {
        keys.assign(k.begin(), k.end());
        typed = false;
        static FunctionKeys source{pending, read, flush, waitPending};
        console().setKeySource(&source);
        try {
            mainSearchScreen(program());
        } catch (const KeyScriptEnded&) {
            return false;
        }
        return true;
    }
};

TEST_F(MainScreen, EscAfterTheDiskReadingErrorOnlyDismissesIt) {
    constexpr int Remove = KeysAndRemovals::RemoveFiles;
    std::string lines;
    for (int k = 0; k < 20; ++k) lines += "zebra line " + std::to_string(k) + "\r\n";
    struct {
        const char* name;
        std::vector<int> keys;  // each ends with the Esc that dismisses the message
    } cases[] = {
        {"drawing the screen", {Remove, KeyF1, KeyEsc, KeyEsc}},
        {"scrolling", {Remove, KeyHome, KeyEsc}},
        {"hopping", {Remove, KeyF6, KeyEsc}},
        // On the block screen the message is its own; its key is dropped there.
        {"sending a block", {KeyF4, KeyUp, KeyF5, KeyDown, KeyF6, Remove, KeyF9, KeyEnter, KeyEsc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearHitList(hits());
        KeysAndRemovals::files.clear();
        for (int item = 1; item <= 2; ++item) {
            const std::string host = dir.file("HIT" + std::to_string(item) + ".TXT", lines);
            KeysAndRemovals::files.push_back(host);
            hits().hits[item].score = static_cast<std::int16_t>(10 - item);
            hits().hits[item].fileName = test::programPathText(host);
            hits().hits[item].hostPath = HostPath(host);
        }
        hits().hitCount = 2;
        resetViewer();  // hit 1 current
        program().blockFileName = test::programPathText(dir.host("OUT.TXT"));
        EXPECT_FALSE(KeysAndRemovals::run(c.keys));
        EXPECT_EQ(KeysAndRemovals::keys.size(), 0u);
        EXPECT_EQ(results().currentItem, -1);
        EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
        EXPECT_NE(rowText(5).find("NO SEARCH RESULTS"), std::string::npos);
        EXPECT_EQ(message(), padded(""));
    }
    // Now Esc leaves.
    EXPECT_TRUE(run({KeyEsc}));
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

// F7 lists the hits; Enter there makes the selected one current, F5/F6 go on from it, and
// Esc leaves the current one alone. The keys on the list are typed after the list is up.
TEST_F(MainScreen, F7ListsTheHitsAndEnterShowsTheSelectedOne) {
    for (int k = 0; k < 5; ++k) dir.file(std::string("F") + std::to_string(k) + ".TXT", std::string(static_cast<std::size_t>(k), 'x') + " zebra\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    EXPECT_FALSE(run({KeyF10, SearchEnd, KeyF7}));
    ASSERT_EQ(hits().hitCount, 5);
    EXPECT_NE(rowText(1).find(" HIT LIST "), std::string::npos);
    EXPECT_FALSE(run({KeyF7, KeyDown, KeyDown, KeyEnter}));
    EXPECT_EQ(results().currentItem, 3);
    EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
    EXPECT_NE(rowText(3).find(results().hit(3).fileName.substr(results().hit(3).fileName.rfind('\\') + 1)),
              std::string::npos);
    EXPECT_FALSE(run({KeyF6}));
    EXPECT_EQ(results().currentItem, 4);
    EXPECT_FALSE(run({KeyF7, KeyHome, KeyEsc}));
    EXPECT_EQ(results().currentItem, 4);
}

TEST_F(MainScreen, F7WithoutHitsDoesNothing) {
    EXPECT_FALSE(run({KeyF7}));
    EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
}

// On a larger console the frame and the rows under the text area move to its edges.
TEST_F(MainScreen, ALargerConsoleIsFilled) {
    console().resize(132, 43);
    EXPECT_FALSE(run({}));
    const std::string bar(1, '\xB3');
    EXPECT_EQ(rowText(1).size(), 132u);
    EXPECT_EQ(rowText(1).substr(116, 1), "\xD1");
    EXPECT_EQ(rowText(2).substr(116, 1), bar);
    EXPECT_EQ(rowText(3).substr(0, 10), cp437("║File: NON"));
    EXPECT_EQ(rowText(3).substr(117, 14), "  0% into file");
    EXPECT_EQ(rowText(35), cp437("╓") + std::string(130, '\xC4') + cp437("╖"));
    EXPECT_EQ(rowText(38).substr(0, 12), cp437("║Search for:"));
    EXPECT_EQ(rowText(38).substr(117, 14), "MODE:Formatted");
    EXPECT_EQ(rowText(39).substr(0, 11), cp437("║File spec:"));
    EXPECT_EQ(rowText(41).substr(0, 17), cp437("║F1=Help│F2=Specs"));
    EXPECT_NE(rowText(41).find(cp437("│F10=Search│F9=Live search ")), std::string::npos);  // F9 where there is room
    EXPECT_EQ(rowText(41).back(), '\xBA');
    EXPECT_EQ(rowText(42).back(), '\xBC');
    EXPECT_EQ(screen().cursorRow, 38);
    EXPECT_EQ(screen().cursorColumn, 14);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

std::vector<std::string> allRows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= console().rows(); ++r) rows.push_back(rowText(r));
    return rows;
}

// A resize draws the screen afresh at the new size; back at 80 x 25 it is cell for cell
// the screen of a console that never changed.
TEST_F(MainScreen, AResizeRedrawsAtTheNewSize) {
    EXPECT_FALSE(run({}));
    const std::vector<std::string> at80 = allRows();
    EXPECT_FALSE(run({ScriptResize(132, 43)}));
    EXPECT_EQ(console().columns(), 132);
    EXPECT_EQ(rowText(41).back(), '\xBA');
    EXPECT_EQ(rowText(38).substr(0, 12), cp437("║Search for:"));
    EXPECT_EQ(screen().cursorRow, 38);
    EXPECT_FALSE(run({ScriptResize(80, 25)}));
    EXPECT_EQ(allRows(), at80);
}

// During a search the run goes on; the screen after it is drawn at the size the terminal
// has then.
TEST_F(MainScreen, AResizeDuringASearch) {
    dir.file("A.TXT", "the zebra crossing\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    EXPECT_FALSE(run({KeyF10, ScriptResize(132, 43), SearchEnd}));
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_EQ(console().rows(), 43);
    EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
    EXPECT_EQ(rowText(1).size(), 132u);
    EXPECT_EQ(rowText(40).substr(0, 1), "\xCC");
    EXPECT_NE(rowText(5).find("zebra crossing"), std::string::npos);
}

// On the list, on the help pages and the settings screens alike: the screen keeps what it
// showed and the main screen is drawn at the new size once back.
TEST_F(MainScreen, AResizeOnEachScreen) {
    dir.file("A.TXT", "the zebra crossing\n");
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    EXPECT_FALSE(run({KeyF10, SearchEnd}));
    struct Case {
        int key;           // opens the screen
        const char* title; // on its row 1
    } cases[] = {
        {KeyF7, " HIT LIST "},
        {KeyF1, " MAIN SEARCH HELP SCREEN - PG. 1 OF 3 "},
        {KeyF2, " SEARCH SPECIFICATIONS "},
        {KeyF3, " UTILITY SETTINGS "},
        {KeyF4, " BLOCK MARK/PRINT "},
    };
    int columns = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        columns = columns == 80 ? 132 : 80;
        EXPECT_FALSE(run({c.key, ScriptResize(columns, columns == 80 ? 25 : 43)}));
        EXPECT_EQ(console().columns(), columns);
        EXPECT_NE(rowText(1).find(c.title), std::string::npos) << rowText(1);
        EXPECT_FALSE(run({c.key, ScriptResize(columns, columns == 80 ? 25 : 43), KeyEsc}));
        EXPECT_NE(rowText(1).find(" MAIN SEARCH SCREEN "), std::string::npos);
        EXPECT_EQ(rowText(1).size(), static_cast<std::size_t>(columns));
        EXPECT_EQ(rowText(columns == 80 ? 23 : 41).back(), '\xBA');
    }
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

// The mouse on the main screen: the wheel scrolls the text three lines a notch, a click on
// a key label acts as the key, a click anywhere else does nothing.
TEST_F(MainScreen, TheMouse) {
    std::string text;
    for (int k = 1; k <= 60; ++k) text += "line " + std::to_string(k) + " zebra\r\n";
    dir.file("A.TXT", text);
    program().request.fileSpec = "*.TXT";
    program().request.searchText = "zebra";
    EXPECT_FALSE(run({KeyF10, SearchEnd, KeyHome}));
    ASSERT_GE(hits().hitCount, 1);
    const std::string top = rowText(5);
    EXPECT_FALSE(run({ScriptMouse(KeyWheelDown, 10, 8)}));
    EXPECT_EQ(rowText(5).substr(0, 8), " line 4 ");
    EXPECT_FALSE(run({ScriptMouse(KeyWheelUp, 10, 8)}));
    EXPECT_EQ(rowText(5), top);
    const std::vector<std::string> before = [] {
        std::vector<std::string> rows;
        for (int r = 1; r <= 25; ++r) rows.push_back(rowText(r));
        return rows;
    }();
    EXPECT_FALSE(run({ScriptMouse(KeyClick, 30, 10), ScriptMouse(KeyDoubleClick, 30, 10), ScriptMouse(KeyClick, 30, 20)}));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowText(r), before[static_cast<std::size_t>(r - 1)]) << r;
    EXPECT_FALSE(run({ScriptMouse(KeyClick, 60, 23)}));  // F7=Hit list
    EXPECT_NE(rowText(1).find(" HIT LIST "), std::string::npos);
    EXPECT_FALSE(run({ScriptMouse(KeyClick, 3, 23)}));  // F1=Help
    EXPECT_NE(rowText(1).find(" MAIN SEARCH HELP SCREEN - PG. 1 OF 3 "), std::string::npos);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

TEST_F(MainScreen, ABurstOfFortyCharactersIsTypedWholeIntoEitherField) {
    const std::string words = "elefant parrade in the streets of london";
    ASSERT_EQ(words.size(), 40u);
    EXPECT_FALSE(runStrokes({burstOf(words)}));
    EXPECT_EQ(program().request.searchText, words);
    EXPECT_EQ(field(14, 20, 41), words + " ");
    const std::string spec = "a_long_name_of_forty_characters_here.txt";
    ASSERT_EQ(spec.size(), 40u);
    EXPECT_FALSE(runStrokes({{KeyEnter}, burstOf(spec)}));
    EXPECT_EQ(program().request.fileSpec, spec);
    EXPECT_EQ(field(13, 21, 12), "ers_here.txt");
    EXPECT_EQ(message(), padded(""));
}

TEST_F(MainScreen, AKeyTypedDuringASearchIsStillDiscarded) {
    dir.file("PETS.TXT", "a hot dog stand");
    program().request.fileSpec = "*.*";
    EXPECT_FALSE(runStrokes({burstOf("dog"), {KeyF10}, {'x', 'y'}, {ScriptIdle(100000), ' '}}));
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_EQ(program().request.searchText, "dog");
}

TEST_F(MainScreen, Utf8CharactersTypedAndPastedCountAsCharacters) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    const int e = characterKey(U'é'), sh = characterKey(U'щ');
    // Typed, one at a time and in a burst, then a paste; Backspace takes one character.
    EXPECT_FALSE(runStrokes({{'c'}, {'a'}, {'f'}, {e}, {ScriptIdle(1), ' ', sh, sh}, {KeyBackspace},
                             {ScriptPaste(" Réunion à l’École")}}));
    EXPECT_EQ(program().request.searchText, "café щ Réunion à l’École");
    EXPECT_EQ(program().request.searchTextCursor, 25);
    EXPECT_NE(console().rowUtf8(20).find("Search for: café щ Réunion à l’École  "), std::string::npos);
    // 50 characters, whatever their bytes, fill the search text.
    program().request = SearchRequest{};
    std::vector<int> fifty(51, sh);
    fifty.insert(fifty.begin(), ScriptIdle(1));
    EXPECT_FALSE(runStrokes({fifty}));
    std::string expected;
    for (int k = 0; k < 50; ++k) expected += "щ";
    EXPECT_EQ(program().request.searchText, expected);
    // The file spec takes letters beyond ASCII, counted and scrolled as characters, and
    // still refuses the drive and path characters.
    program().request = SearchRequest{};
    EXPECT_FALSE(runStrokes({{KeyEnter}, {ScriptIdle(1), e, 't', e, '.', 't', 'x', 't'}, {KeyBackspace},
                             {ScriptPaste("/Ё:")}}));
    EXPECT_EQ(program().request.fileSpec, "été.txЁ");
    EXPECT_EQ(program().request.fileSpecCursor, 8);
    EXPECT_NE(console().rowUtf8(21).find("File spec: été.txЁ     "), std::string::npos);
    EXPECT_FALSE(program().request.fileSpecInvalid);
    EXPECT_FALSE(runStrokes({{':'}}));
    EXPECT_EQ(message(), padded(DrivePathMessage));
    showUtf8(false);
}

TEST_F(MainScreen, WithoutUtf8ACharacterBeyondAsciiIsNoKey) {
    const int e = characterKey(U'é');
    EXPECT_FALSE(runStrokes({{'c'}, {e}, {ScriptPaste("a\xc3\xa9z")}}));
    EXPECT_EQ(program().request.searchText, "caz");
}

}  // namespace
}  // namespace tvx
