#include "screens/specscreen.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/chars.h"
#include "engine/hitlist.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "screens/mainscreen.h"
#include "screens/request.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

const std::string InvalidName =
    "Invalid DOS filename - must correct before continuing - use editing keys.";
const std::string InvalidPathKey = "Invalid key for use in a pathname.";
const std::string PathIncomplete =
    "Drive:\\Path incomplete or wrong - edit it, then press Enter or ESC.";
const std::string InvalidFileKey = "Invalid key for filenames.";


std::vector<int> keys(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const std::vector<int>& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> text(const std::string& s) { return keysFromText(s); }

std::string textAt(int column, int row, int length) {
    return rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

class SpecScreen : public ::testing::Test {
protected:
    test::WorkingDirectory root{"/"};
    std::uint8_t normal = 0, highlight = 0;

    void SetUp() override {
        test::resetProgramState();
        settings().specs = SearchSpecs{};
        settings().specs.searchArea = static_cast<SearchArea>(1);
        settings().specs.fileSelection = static_cast<FileSelection>(3);
        program().request.fileSpec = "*.TXT";
        const ColourScheme& scheme = ColourSchemeTable[settings().utility.colourScheme];
        normal = scheme.normal;
        highlight = scheme.highlight;
    }

    // The screen must leave through Esc at its top level.
    void run(const std::vector<int>& script) {
        useScriptedKeys(script);
        EXPECT_NO_THROW(searchSpecsScreen(program()));
        EXPECT_EQ(scriptedKeysLeft(), 0u);
    }

    // The screen is still waiting for a key (in a field, a choice or a message) at the end.
    void runUntilWaiting(const std::vector<int>& script) {
        useScriptedKeys(script);
        EXPECT_THROW(searchSpecsScreen(program()), KeyScriptEnded);
    }

    bool cellsHave(int first, int last, int row, std::uint8_t attr) {
        for (int c = first; c <= last; ++c)
            if (cellAttr(c, row) != attr) return false;
        return true;
    }
};

TEST_F(SpecScreen, DrawsTheWholeScreen) {
    settings().specs.startPath = "C:\\WORK";
    settings().specs.skipList[0] = "*.BAK *.OBJ";
    settings().specs.skipList[1] = "TEMP*.*";
    settings().specs.scanList[0] = "README";
    run({KeyEsc});

    const char* const expected[24] = {
        "╔═══════════╤══════════════ SEARCH SPECIFICATIONS ═════════════════════════════╗",
        "║ F1 = Help │              (Current location: C:\\)                             ║",
        "╟───────────┴────────────────────────────────────────────────────────────────┐ ║",
        "║ F2 = Search start: (Drive:\\Path)  (blank = \"use current location\"):        │ ║",
        "║      C:\\WORK                                                               │ ║",
        "╟────────────────────────────────────────────────────────────────────┬───────┘ ║",
        "║ F3 = Search area:  The above directory + \"child directories\"       │         ║",
        "╟────────────────────────────────────────────────────────────────────┴────────┐║",
        "║ F4 = Search files:  \"*.TXT\" + SCAN LIST names, blocked by SKIP LIST         │║",
        "╟────────────────────────────────────────────────────────────────────────────┬┘║",
        "║ F5 = \"Skip List\" - list of files to ALWAYS SKIP (if enabled by F4 setting):│ ║",
        "║      *.BAK *.OBJ                                                           │ ║",
        "║      TEMP*.*                                                               │ ║",
        "╟────────────────────────────────────────────────────────────────────────────┤ ║",
        "║ F6 = \"Scan List\" - list of files to ALWAYS SCAN (if enabled by F4 setting):│ ║",
        "║      README                                                                │ ║",
        "║                                                                            │ ║",
        "╟────────────────────────────────────────────────────────────┬───────────────┘ ║",
        "║ F10 = Save all as new \"default\" settings (see Help notes!) │ F7 = Leave out  ║",
        "╠════════════════════════════════════════════════════════════╧═════════════════╣",
        "║            Press a function key to select the indicated setting.             ║",
        "║ Binary: Out   Ignored: Out   Hidden: Out   Links: Out   Compressed: Text     ║",
        "║ ------------- Press ESC to return to the Main Search Screen ---------------- ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
    };
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(rowText(row), cp437(expected[row - 1])) << "row " << row;
    EXPECT_EQ(rowText(25), std::string(80, ' '));

    EXPECT_TRUE(cellsHave(28, 50, 1, highlight));  // the title
    EXPECT_TRUE(cellsHave(1, 27, 1, normal));
    EXPECT_TRUE(cellsHave(3, 69, 4, normal));      // labels and prompts at rest
    EXPECT_TRUE(cellsHave(2, 79, 21, normal));
    EXPECT_FALSE(screen().cursorVisible);
}

TEST_F(SpecScreen, ChoicesWrapAround) {
    struct Case {
        int key;           // F3 or F4
        int start, arrow, end;
        const char* shown; // the field after the choice
        int column, row;
    };
    const Case cases[] = {
        {KeyF3, 2, KeyUp, 0, "The above directory only                        ", 22, 7},
        {KeyF3, 0, KeyDown, 2, "The above entire drive (ignores the \"path\" part)", 22, 7},
        {KeyF3, 0, KeyUp, 1, "The above directory + \"child directories\"       ", 22, 7},
        {KeyF4, 0, KeyDown, 3, "\"*.TXT\" + SCAN LIST names, blocked by SKIP LIST         ", 23, 9},
        {KeyF4, 3, KeyUp, 0, "\"*.TXT\"                                                 ", 23, 9},
        {KeyF4, 1, KeyDown, 0, "\"*.TXT\"                                                 ", 23, 9},
        {KeyF4, 0, KeyUp, 1, "\"*.TXT\" - blocked by SKIP LIST names                    ", 23, 9},
    };
    for (const Case& c : cases) {
        SetUp();
        SearchSpecs& specs = settings().specs;
        if (c.key == KeyF3) specs.searchArea = static_cast<SearchArea>(c.start);
        else specs.fileSelection = static_cast<FileSelection>(c.start);
        run({c.key, c.arrow, KeyEnter, KeyEsc});
        const int value = c.key == KeyF3 ? static_cast<int>(specs.searchArea) : static_cast<int>(specs.fileSelection);
        EXPECT_EQ(value, c.end) << "F" << c.key << " from " << c.start;
        EXPECT_EQ(textAt(c.column, c.row, static_cast<int>(std::string(c.shown).size())), c.shown);
    }
}

TEST_F(SpecScreen, ChoosingShowsItsPromptAndEscKeepsTheChoice) {
    settings().specs.searchArea = static_cast<SearchArea>(0);
    runUntilWaiting({KeyF3, KeyUp});
    EXPECT_EQ(static_cast<int>(settings().specs.searchArea), 1);
    EXPECT_TRUE(cellsHave(3, 19, 7, highlight));   // F3 label
    EXPECT_TRUE(cellsHave(2, 79, 22, highlight));  // choosing prompt
    EXPECT_EQ(textAt(2, 22, 67), " The UpArrow and Downarrow keys scroll through all allowed choices.");
    EXPECT_FALSE(screen().cursorVisible);  // a choice is not a text field

    // Other keys are not choice keys; Esc ends the choice and keeps it.
    run({KeyF3, KeyUp, 'x', KeyF5, KeyUp, KeyEsc, KeyEsc});
    EXPECT_EQ(static_cast<int>(settings().specs.searchArea), 0);  // 0 -> 1 -> 2 -> 0
    EXPECT_TRUE(cellsHave(3, 19, 7, normal));
    EXPECT_EQ(textAt(14, 21, 53), "Press a function key to select the indicated setting.");
}

// F7: Left and Right choose a rule of what is left out, Up and Down turn it over; the
// row under the prompt shows them all, the one chosen lit.
TEST_F(SpecScreen, LeaveOutRulesAreChosenOneByOne) {
    runUntilWaiting({KeyF7, KeyRight, KeyUp});
    EXPECT_FALSE(settings().specs.rules.ignoreFiles);
    EXPECT_TRUE(cellsHave(64, 77, 19, highlight));  // F7 label
    EXPECT_EQ(textAt(2, 21, 78), " F7 = Leave out: Left and Right arrows choose, Up and Down change the choice. ");
    EXPECT_EQ(textAt(3, 22, 74), "Binary: Out   Ignored: In    Hidden: Out   Links: Out   Compressed: Text  ");
    EXPECT_TRUE(cellsHave(17, 28, 22, highlight));  // "Ignored: In", the one chosen
    EXPECT_TRUE(cellsHave(3, 13, 22, normal));
    EXPECT_FALSE(screen().cursorVisible);

    // Left from the first wraps to the last; Esc keeps what was chosen.
    settings().specs.rules = FileChoiceRules{};
    run({KeyF7, KeyLeft, KeyDown, KeyLeft, KeyUp, KeyLeft, KeyLeft, KeyLeft, KeyDown, KeyDown, 'x', KeyEsc, KeyEsc});
    EXPECT_FALSE(settings().specs.rules.decompress);
    EXPECT_TRUE(settings().specs.rules.followLinks);
    EXPECT_TRUE(settings().specs.rules.skipBinary);  // turned twice
    EXPECT_EQ(textAt(3, 22, 74), "Binary: Out   Ignored: Out   Hidden: Out   Links: In    Compressed: Stored");
    EXPECT_TRUE(cellsHave(64, 77, 19, normal));
    EXPECT_EQ(textAt(14, 21, 53), "Press a function key to select the indicated setting.");
}

TEST_F(SpecScreen, NoFileSpecIsShownAsSuch) {
    program().request.fileSpec = "";
    settings().specs.fileSelection = static_cast<FileSelection>(2);
    run({KeyEsc});
    EXPECT_EQ(textAt(23, 9, 56), "\"(NO FILE SPEC)\" + SCAN LIST names                      ");

    // A longer text before is blanked when a shorter one replaces it.
    settings().specs.fileSelection = static_cast<FileSelection>(3);
    run({KeyF4, KeyDown, KeyEsc, KeyEsc});
    EXPECT_EQ(textAt(23, 9, 56), "\"(NO FILE SPEC)\" + SCAN LIST names                      ");
    run({KeyF4, KeyDown, KeyDown, KeyEsc, KeyEsc});
    EXPECT_EQ(textAt(23, 9, 56), std::string("\"(NO FILE SPEC)\"").append(40, ' '));
}

// A path takes every character a host name may hold; keys that are no characters are refused.
TEST_F(SpecScreen, StartPathTakesWhatANameMayHoldAndRefusesOtherKeys) {
    test::TempDir tree;
    tree.dir("A.+ x");
    const std::string base = test::programPathText(tree.path) + "\\A";
    settings().specs.startPath = base;
    runUntilWaiting({KeyF2, KeyTab});
    EXPECT_EQ(rowText(25).substr(0, InvalidPathKey.size()), InvalidPathKey);
    EXPECT_TRUE(cellsHave(3, 69, 4, highlight));  // F2 label while editing
    EXPECT_EQ(textAt(2, 21, 26), "Start drive:\\path editing:");
    EXPECT_EQ(screen().cursorRow, 5);  // back in the field after the message
    EXPECT_EQ(screen().cursorColumn, 8 + static_cast<int>(base.size()));

    run({KeyF2, '.', '*', '+', ' ', 'x', KeyTab, KeyUp, KeyEnter, KeyEsc});
    EXPECT_EQ(settings().specs.startPath, base + ".+ x");
    EXPECT_TRUE(cellsHave(3, 69, 4, normal));
    EXPECT_EQ(rowText(25), std::string(80, ' '));
}
// Each field refuses, with its message and no change, the keys that no name it holds
// can have: the start path the wildcards and the shell's operators, the Scan List (names
// only) the drive and path characters, the Skip List only the colon.
TEST_F(SpecScreen, FieldsRefuseTheKeysTheirNamesNeverHold) {
    enum Field { Path, Skip, Scan };
    const struct {
        Field field;
        const char* refused;
        const char* taken;
    } cases[] = {
        {Path, "*?|\"<>", "./~\\:+,;=[] "},
        {Skip, ":", "\\/*?.+"},
        {Scan, ":\\/", "*?.+-_"},
    };
    for (const auto& c : cases) {
        const int fieldKey = c.field == Path ? KeyF2 : c.field == Skip ? KeyF5 : KeyF6;
        const std::string& message = c.field == Path ? InvalidPathKey : InvalidFileKey;
        std::string& value = c.field == Path   ? settings().specs.startPath
                             : c.field == Skip ? settings().specs.skipList[0]
                                               : settings().specs.scanList[0];
        for (bool taken : {false, true}) {
            for (const char* k = taken ? c.taken : c.refused; *k; ++k) {
                SCOPED_TRACE(std::string(taken ? "taken " : "refused ") + *k);
                value = "AB";
                console().clearRow(25);
                runUntilWaiting({fieldKey, *k});
                EXPECT_EQ(rowText(25).substr(0, message.size()) == message, !taken);
                EXPECT_EQ(value, taken ? std::string("AB") + *k : std::string("AB"));
            }
        }
    }
}

TEST_F(SpecScreen, IncompleteStartPathKeepsTheEditorOpen) {
    runUntilWaiting(keys({{KeyF2}, text("C:"), {KeyEnter}}));
    EXPECT_EQ(rowText(25).substr(0, PathIncomplete.size()), PathIncomplete);
    EXPECT_EQ(settings().specs.startPath, "C:");

    // Esc after the message only dismisses it; the editor still waits.
    runUntilWaiting(keys({{KeyF2}, text("C:"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(rowText(25), std::string(80, ' '));

    // Esc with an invalid path does not leave either; a corrected one does.
    settings().specs.startPath = "";
    run(keys({{KeyF2}, text("C:"), {KeyEnter}, text("\\"), {KeyEsc, KeyEsc}}));
    EXPECT_EQ(settings().specs.startPath, "C:\\");
}

TEST_F(SpecScreen, StartPathIsStoredAsTyped) {
    test::TempDir tree;
    tree.dir("tooxls");
    const std::string base = test::programPathText(tree.path) + "\\";
    settings().specs.startPath = base + "OLD";
    run(keys({{KeyF2, KeyBackspace, KeyBackspace, KeyBackspace}, text("tools"), {KeyLeft, KeyLeft},
              text("x"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.startPath, base + "tooxls");

    // Emptied completely is valid: the search starts at the current location.
    run(keys({{KeyF2}, std::vector<int>(base.size() + 6, KeyBackspace), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.startPath, "");
}

// Host paths are taken exactly and shown back in the C:\ form; blanks inside names stay,
// those at the ends go; a path naming no directory keeps the editor open.
TEST_F(SpecScreen, StartPathTakesHostPathsAndNeedsADirectory) {
    test::TempDir tree;
    tree.dir("My Notes");
    tree.dir("notes");
    tree.dir("Notes");
    tree.file("file.txt", "x");
    test::Environment home("HOME", tree.path.c_str());
    const std::string programTree = test::programPathText(tree.path);
    struct Case {
        std::string typed, stored;
    } cases[] = {
        {tree.host("My Notes"), programTree + "\\My Notes"},
        {"  " + tree.host("My Notes") + "/  ", programTree + "\\My Notes"},
        {"~/notes", programTree + "\\notes"},
        {"~/Notes", programTree + "\\Notes"},
        {"~", programTree},
        {programTree + "\\My Notes", programTree + "\\My Notes"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        settings().specs.startPath.clear();
        run(keys({{KeyF2}, text(c.typed), {KeyEnter, KeyEsc}}));
        EXPECT_EQ(settings().specs.startPath, c.stored);
        EXPECT_EQ(textAt(8, 5, 61), (c.stored + std::string(61, ' ')).substr(0, 61));  // shown back
    }
    // Names of no directory: the message, and the editor waits.
    for (const std::string& typed : {std::string("~/NOTES"), std::string("~/file.txt"), std::string("~/missing"),
                                     programTree + "\\missing", std::string("D:\\")}) {
        SCOPED_TRACE(typed);
        settings().specs.startPath.clear();
        runUntilWaiting(keys({{KeyF2}, text(typed), {KeyEnter}}));
        EXPECT_EQ(rowText(25).substr(0, PathIncomplete.size()), PathIncomplete);
        EXPECT_EQ(settings().specs.startPath, typed);
    }
}

// The field keeps its 61 columns and takes up to 255 characters, scrolling with the cursor;
// a path longer than the field is shown by its drive and its end when not being edited.
TEST_F(SpecScreen, LongStartPathsScrollWithinTheField) {
    test::TempDir tree;
    std::string sub;
    while (tree.path.size() + sub.size() < 200) sub += std::string(30, 'd') + "/";
    const std::string host = tree.dir(sub + "End");
    const std::string path = test::programPathText(host);
    ASSERT_GT(path.size(), 61u);
    ASSERT_LE(path.size(), 255u);
    run(keys({{KeyF2}, text(path), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.startPath, path);
    EXPECT_EQ(textAt(8, 5, 61), fitPath(path, 61));
    runUntilWaiting({KeyF2});
    EXPECT_EQ(textAt(8, 5, 61), path.substr(path.size() - 61));  // its end, the cursor after it
    runUntilWaiting(keys({{KeyF2}, std::vector<int>(path.size(), KeyLeft)}));
    EXPECT_EQ(textAt(8, 5, 61), path.substr(0, 61));
    EXPECT_EQ(screen().cursorColumn, 8);
}

TEST_F(SpecScreen, PastesTypeOnlyWhatEachFieldAccepts) {
    // A path takes blanks and periods; a list line no colon, and it ends at the paste's line end.
    test::TempDir tree;
    tree.dir("MY DIR.X/SUB");
    const std::string path = test::programPathText(tree.path) + "\\MY DIR.X\\SUB";
    run({KeyF2, ScriptPaste(path), KeyEnter, KeyF5, ScriptPaste("*.BAK : *.OBJ\nTEMP"), KeyEnter, KeyEsc});
    EXPECT_EQ(settings().specs.startPath, path);
    EXPECT_EQ(settings().specs.skipList[0], "*.BAK  *.OBJ");
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    // Anywhere else on the screen a paste is a key of no meaning.
    run({ScriptPaste("\x1b"), KeyEsc});
}

// A colon is no list key; a Skip List name may end in "\" or "/" (directories to keep
// out), which the prompt tells; the Scan List names files only and refuses both.
TEST_F(SpecScreen, ListsRefuseTheColonAndTheSkipListTakesDirectories) {
    settings().specs.skipList[0] = "*.BAK";
    runUntilWaiting({KeyF5, ':'});
    EXPECT_EQ(rowText(25).substr(0, InvalidFileKey.size()), InvalidFileKey);
    EXPECT_TRUE(cellsHave(3, 76, 11, highlight));  // Skip List label while editing
    EXPECT_EQ(textAt(1, 21, 14), cp437("║List editing:"));
    EXPECT_EQ(textAt(2, 23, 78), "of the cursor.  DIR\\ or DIR/ skips directories.  Press Enter or ESC when done.");

    run(keys({{KeyF5, ':'}, text(" BUILD\\ node_modules/"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.skipList[0], "*.BAK BUILD\\ node_modules/");
    EXPECT_TRUE(cellsHave(3, 76, 11, normal));

    runUntilWaiting(keys({{KeyF6}, text("SRC/")}));
    EXPECT_EQ(textAt(2, 23, 78), "of the cursor.  Names only: no drive or path.  Press Enter or ESC when done.  ");
    EXPECT_EQ(rowText(25).substr(0, InvalidFileKey.size()), InvalidFileKey);
    EXPECT_TRUE(cellsHave(8, 10, 16, normal));
    settings().specs.scanList[0].clear();
    run(keys({{KeyF6}, text("SRC/"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.scanList[0], "SRC");
    EXPECT_TRUE(cellsHave(3, 76, 15, normal));
}

TEST_F(SpecScreen, InvalidListLineIsHighlightedAndHeld) {
    runUntilWaiting(keys({{KeyF5}, text("A.**"), {KeyDown}}));
    EXPECT_EQ(settings().specs.skipList[0], "A.**");
    EXPECT_TRUE(cellsHave(8, 11, 12, highlight));
    EXPECT_EQ(rowText(25).substr(0, InvalidName.size()), InvalidName);

    // Down held the cursor on line 1: the Backspace mends line 1, and only then does Down
    // reach line 2. Esc and Enter could not leave while the line was invalid.
    settings().specs.skipList[0] = "";
    run(keys({{KeyF5}, text("A.**"), {KeyDown, KeyEnter, KeyBackspace, KeyDown}, text("Z"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.skipList[0], "A.*");
    EXPECT_EQ(settings().specs.skipList[1], "Z");
    EXPECT_TRUE(cellsHave(8, 10, 12, normal));  // shown again in the normal colours
    EXPECT_EQ(rowText(25), std::string(80, ' '));
}

// List lines keep their 69 columns and take up to 255 characters.
TEST_F(SpecScreen, LongListLinesScrollWithinTheField) {
    std::string line;
    while (line.size() < 240) line += "*.extension" + std::to_string(line.size()) + " ";
    trimTrailingBlanks(line);
    ASSERT_LE(line.size() + 2, 255u);
    run(keys({{KeyF5}, text(line + " x"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.skipList[0], line + " x");
    EXPECT_EQ(textAt(8, 12, 69), line.substr(0, 69));  // shown from its start once left
    EXPECT_EQ(rowText(12).substr(79), cp437("║"));
}
TEST_F(SpecScreen, UpAndDownRememberEachLinesCursor) {
    settings().specs.scanList[0] = "AB";
    settings().specs.scanList[1] = "CD";
    run(keys({{KeyF6, KeyLeft, KeyDown}, text("x"), {KeyUp}, text("y"), {KeyDown, KeyLeft},
              text("z"), {KeyUp, KeyUp}, text("w"), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.scanList[0], "AywB");
    EXPECT_EQ(settings().specs.scanList[1], "CDzx");
    EXPECT_EQ(textAt(8, 16, 4), "AywB");
    EXPECT_EQ(textAt(8, 17, 4), "CDzx");
}

TEST_F(SpecScreen, TrailingBlanksAreRemovedLeadingOnesKept) {
    run(keys({{KeyF6}, text("   "), {KeyDown}, text("  *.C  "), {KeyEnter, KeyEsc}}));
    EXPECT_EQ(settings().specs.scanList[0], "");
    EXPECT_EQ(settings().specs.scanList[1], "  *.C");
}

TEST_F(SpecScreen, OtherKeysAreIgnoredAndNothingBeeps) {
    settings().utility.beepOnErrors = true;
    run({KeyF7, KeyF8, KeyF9, 'x', KeyUp, KeyEnter, KeyEsc});
    std::string drawn[25];
    for (int row = 1; row <= 25; ++row) drawn[row - 1] = rowText(row);
    run({KeyEsc});
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), drawn[row - 1]);

    run(keys({{KeyF2, KeyTab, KeyEnter}, text("C:"), {KeyEnter}, text("\\"), {KeyEnter},
              {KeyF5, ':'}, text("A.**"), {KeyDown, KeyBackspace, KeyBackspace, KeyEnter},
              {KeyF2}, text("/no/such/directory"), {KeyEnter}, std::vector<int>(18, KeyBackspace),
              {KeyEnter, KeyEsc}}));
    EXPECT_EQ(screen().beepCount, 0u);
}

TEST_F(SpecScreen, LongCurrentLocationStaysInsideTheFrame) {
    test::TempDir tree;
    std::string deep = tree.dir("a-rather-long-directory-name/another-long-directory-name/end");
    test::WorkingDirectory at(deep);
    run({KeyEsc});
    std::string row2 = rowText(2);
    EXPECT_EQ(row2.substr(0, 13), cp437("║ F1 = Help │"));
    EXPECT_EQ(row2.substr(79), cp437("║"));
    EXPECT_NE(row2.find("\\END)"), std::string::npos);
    EXPECT_NE(row2.find("(Current location: C:\\..."), std::string::npos);
}

TEST_F(SpecScreen, HelpAndSavingReturnToTheWholeScreen) {
    run({KeyEsc});
    std::string drawn[25];
    for (int row = 1; row <= 25; ++row) drawn[row - 1] = rowText(row);

    // F1 shows the help page; F10 the saver, left here with Esc before anything is written.
    run({KeyF1, KeyEsc, KeyF10, KeyEsc, KeyEsc});
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), drawn[row - 1]) << "row " << row;

    // The redrawn screen shows the settings as they were edited.
    settings().specs.searchArea = static_cast<SearchArea>(1);
    run({KeyF3, KeyDown, KeyEnter, KeyF10, KeyEsc, KeyEsc});
    EXPECT_EQ(rowText(1), drawn[0]);
    EXPECT_EQ(textAt(22, 7, 48), "The above directory only                        ");
    EXPECT_EQ(rowText(21), drawn[20]);
}

class SpecSummary : public SpecScreen {};

TEST_F(SpecSummary, DrawsTheBox) {
    settings().specs.startPath = "c:\\work\\";
    settings().specs.searchArea = static_cast<SearchArea>(1);
    settings().specs.fileSelection = static_cast<FileSelection>(2);
    console().setNormalColours();
    drawSpecSummary(console(), settings());
    const char* const expected[7] = {
        " ╔══════════════════════════ SEARCH SPECIFICATION ════════════════════════════╗ ",
        " ║                         (Current location: C:\\)                            ║ ",
        " ║ BEGIN SEARCH AT: C:\\WORK                                                   ║ ",
        " ║ SEARCH AREA: The above directory and its \"child directories\"               ║ ",
        " ║ SEARCH FILES: File specified below, plus the \"scan list\" names             ║ ",
        " ║ LEAVING OUT: binary, ignored, hidden, links; compressed read as text       ║ ",
        " ╚═══════════════════════════ Press F2 to modify ═════════════════════════════╝ ",
    };
    for (int row = 5; row <= 11; ++row) EXPECT_EQ(rowText(row), cp437(expected[row - 5])) << "row " << row;
    EXPECT_EQ(rowText(12), std::string(80, ' '));
    EXPECT_FALSE(screen().cursorVisible);
}

TEST_F(SpecSummary, BeginAndAreaTexts) {
    struct Case {
        const char* startPath;
        int area, selection;
        const char* begin;
        const char* areaText;
        const char* filesText;
    };
    const Case cases[] = {
        {"", 0, 0, "C:\\", "The above directory only", "File specified below only"},
        {"C:\\DOS\\TOOLS", 2, 1, "C:\\", "The entire disk drive",
         "File specified below, blocked by \"skip list\" names"},
        {"d:\\dos", 0, 3, "D:\\DOS", "The above directory only",
         "File spec'd below plus \"scan list\", blocked by \"skip list\""},
        {"d:\\dos", 2, 3, "D:\\", "The entire disk drive",
         "File spec'd below plus \"scan list\", blocked by \"skip list\""},
    };
    for (const Case& c : cases) {
        SetUp();
        settings().specs.startPath = c.startPath;
        settings().specs.searchArea = static_cast<SearchArea>(c.area);
        settings().specs.fileSelection = static_cast<FileSelection>(c.selection);
        drawSpecSummary(console(), settings());
        std::string begin = std::string("BEGIN SEARCH AT: ") + c.begin;
        EXPECT_EQ(textAt(4, 7, static_cast<int>(begin.size()) + 1), begin + " ") << c.startPath;
        EXPECT_EQ(textAt(4, 8, 13 + static_cast<int>(std::string(c.areaText).size())),
                  std::string("SEARCH AREA: ") + c.areaText);
        EXPECT_EQ(textAt(4, 9, 14 + static_cast<int>(std::string(c.filesText).size())),
                  std::string("SEARCH FILES: ") + c.filesText);
    }
}

// A start path in UTF-8 shows its characters, and a long one is cut between them.
TEST_F(SpecSummary, AStartPathInUtf8ShowsItsCharacters) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    settings().specs.searchArea = static_cast<SearchArea>(1);
    settings().specs.startPath = "C:\\ДОКУМЕНТЫ\\ПИСЬМА";
    drawSpecSummary(console(), settings());
    EXPECT_NE(console().rowUtf8(7).find("║ BEGIN SEARCH AT: C:\\ДОКУМЕНТЫ\\ПИСЬМА  "), std::string::npos);
    std::string longPath = "C:\\";
    for (int k = 0; k < 12; ++k) longPath += "ПАПКА\\";
    settings().specs.startPath = longPath + "КОНЕЦ";
    drawSpecSummary(console(), settings());
    const std::string row = console().rowUtf8(7);
    EXPECT_NE(row.find("BEGIN SEARCH AT: C:\\...АПКА\\ПАПКА\\"), std::string::npos) << row;
    EXPECT_NE(row.find("\\КОНЕЦ║"), std::string::npos) << row;
    showUtf8(false);
}

TEST_F(SpecSummary, BlankStartPathShowsTheCurrentLocation) {
    test::TempDir tree;
    // A "\\" or a control character in a name shows as a blank.
    for (const char* name : {"Sub", "a\\b\tc"}) {
        SCOPED_TRACE(name);
        test::WorkingDirectory at(tree.dir(name));
        settings().specs.startPath = "";
        settings().specs.searchArea = static_cast<SearchArea>(0);
        drawSpecSummary(console(), settings());
        std::string location = upperCase(test::programPathText(tree.path) + "\\" + shownName(name));
        EXPECT_EQ(textAt(4, 7, 17 + static_cast<int>(location.size())), "BEGIN SEARCH AT: " + location);
        EXPECT_NE(rowText(6).find("(Current location: " + location + ")"), std::string::npos);
    }
    // A current directory that was removed has no path; the whole drive is still C:\\.
    std::string gone = tree.dir("gone");
    test::WorkingDirectory at(gone);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    settings().specs.searchArea = static_cast<SearchArea>(2);
    drawSpecSummary(console(), settings());
    EXPECT_EQ(textAt(4, 7, 21), "BEGIN SEARCH AT: C:\\ ");
}

// The main search screen shows the box while its file spec field is active.
TEST_F(SpecSummary, OnTheMainScreenWhileTheFileSpecIsActive) {
    clearHitList(hits());
    settings().specs.searchArea = static_cast<SearchArea>(0);
    auto runMain = [](const std::vector<int>& script) {
        useScriptedKeys(script);
        EXPECT_THROW(mainSearchScreen(program()), KeyScriptEnded);
    };
    auto boxShown = [] {
        return rowText(5).find(" SEARCH SPECIFICATION ") != std::string::npos &&
               rowText(11).find(" Press F2 to modify ") != std::string::npos;
    };
    runMain({});
    EXPECT_FALSE(boxShown());

    runMain({KeyEnter});
    EXPECT_TRUE(boxShown());
    EXPECT_EQ(textAt(4, 8, 37), "SEARCH AREA: The above directory only");
    EXPECT_EQ(screen().cursorRow, 21);  // the cursor waits in the file spec field
    EXPECT_TRUE(screen().cursorVisible);

    // Back from the Search Specifications screen the box shows the settings as changed.
    runMain({KeyF2, KeyF3, KeyDown, KeyEnter, KeyEsc});
    EXPECT_TRUE(boxShown());
    EXPECT_EQ(textAt(4, 8, 34), "SEARCH AREA: The entire disk drive");
    EXPECT_EQ(textAt(4, 7, 21), "BEGIN SEARCH AT: C:\\ ");

    // Enter back to the search text removes it.
    runMain({KeyEnter});
    EXPECT_FALSE(boxShown());
    EXPECT_NE(rowText(5).find("NO SEARCH RESULTS"), std::string::npos);
    for (int row = 6; row <= 10; ++row)
        EXPECT_EQ(rowText(row).find(cp437("║")), std::string::npos) << "row " << row;
    EXPECT_EQ(program().request.activeField, ActiveField::SearchText);
}

TEST(InvalidNameMessage, WaitsOnTheMessageLine) {
    test::resetProgramState();
    useScriptedKeys({'k'});
    showInvalidNameMessage(console());
    EXPECT_EQ(console().readKey(), 'k');  // the key that dismissed it is still there
    useScriptedKeys(std::vector<int>{});
    EXPECT_THROW(showInvalidNameMessage(console()), KeyScriptEnded);
    EXPECT_EQ(rowText(25).substr(0, InvalidName.size()), InvalidName);
    EXPECT_EQ(cellAttr(1, 25), ColourSchemeTable[settings().utility.colourScheme].highlight);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// A burst of 40 characters that arrives while a field waits is typed whole, in the start
// path and in each list; a refused one among them is said, and what came after it goes.
TEST_F(SpecScreen, ABurstOfFortyCharactersIsTypedWholeIntoEachField) {
    test::TempDir tree;
    const std::string name = std::string(40 - 1, 'd');
    tree.dir(name);
    settings().specs.startPath = test::programPathText(tree.path);
    const std::string list = "*.BAK *.OBJ *.TMP BUILD\\ CACHE\\ NODE.MOD";
    ASSERT_EQ(list.size(), 40u);
    const std::string scan = list.substr(0, 17) + " A.TXT B.TXT C.TXT D.TX";
    useScriptedKeys(std::vector<std::vector<int>>{{KeyF2}, burstOf("\\" + name), {KeyEnter}, {KeyF5}, burstOf(list),
                                                  {KeyEnter}, {KeyF6}, burstOf(scan),
                                                  {KeyEnter}, {KeyEsc}});
    EXPECT_NO_THROW(searchSpecsScreen(program()));
    EXPECT_EQ(settings().specs.startPath.substr(settings().specs.startPath.size() - name.size()), name);
    EXPECT_EQ(settings().specs.skipList[0], list);
    EXPECT_EQ(settings().specs.scanList[0], scan);

    settings().specs.skipList[0].clear();
    useScriptedKeys(std::vector<std::vector<int>>{{KeyF5}, burstOf("*.A:*.B")});
    EXPECT_THROW(searchSpecsScreen(program()), KeyScriptEnded);
    EXPECT_EQ(rowText(25).substr(0, InvalidFileKey.size()), InvalidFileKey);
    EXPECT_EQ(textAt(8, 12, 4), "*.A ");
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// A letter beyond ASCII goes where a letter does, whatever its code: Ĺ, Ŝ and į end in the
// bytes of ":", "\" and "/", which the Scan List refuses, and Ī and Ŀ in those of "*" and "?".
TEST_F(SpecScreen, LettersBeyondAsciiAreTakenWhereALetterIs) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    test::TempDir tree;
    tree.dir("ĪĿ");
    settings().specs.startPath = test::programPathText(tree.path);
    run({KeyF6, characterKey(U'ĺ'), characterKey(U'Ŝ'), characterKey(U'į'), '.', 'T', KeyEnter,
         KeyF2, '\\', characterKey(U'Ī'), characterKey(U'Ŀ'), KeyEnter, KeyEsc});
    EXPECT_EQ(settings().specs.scanList[0], "ĺŜį.T");
    EXPECT_EQ(settings().specs.startPath, test::programPathText(tree.path) + "\\ĪĿ");
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    showUtf8(false);
}

}  // namespace
}  // namespace tvx
