// The screens below the main search screen on a terminal larger than 80 x 25: each is its
// 80 x 25 layout stretched (frames and the rows beside them widened at one column, centred
// rows kept centred, the rows the height adds inserted at one row), a resize draws it
// afresh at the new size and back, also during a search, and the mouse acts where it means
// something and never as "any key".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/settings.h"
#include "platform/cp437.h"
#include "screens/block.h"
#include "screens/help.h"
#include "screens/progress.h"
#include "screens/request.h"
#include "screens/savedefaults.h"
#include "screens/specscreen.h"
#include "screens/utility.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

constexpr int Wide = 132, Tall = 43;
constexpr int AddedColumns = Wide - ScreenColumns, AddedRows = Tall - ScreenRows;

// Every cell of the screen: its byte and its attribute.
std::vector<std::string> snapshot() {
    std::vector<std::string> rows;
    for (int r = 1; r <= console().rows(); ++r) {
        std::string row = rowText(r) + "|";
        for (int c = 1; c <= console().columns(); ++c) row += static_cast<char>(cellAttr(c, r));
        rows.push_back(row);
    }
    return rows;
}

// A row drawn for 80 columns as a screen width columns wide shows it: the frame widened at
// column at, the texts written over it where they stood. The gap opens at the first place
// from column at on where no text runs (two cells of blank or frame line, or the frame's
// right-hand edge), filled as the frame is there, or with blanks after a text.
std::string stretched(const std::string& row, int width, int at) {
    auto line = [&row](std::size_t i) {
        const auto c = static_cast<unsigned char>(row[i]);
        return c == ' ' || (c >= 0xB3 && c <= 0xDA);
    };
    const auto first = static_cast<std::size_t>(at - 1);
    std::size_t p = first;
    while (p + 1 < row.size() && !(line(p) && line(p + 1))) ++p;
    const char fill = p == first ? row[p] : ' ';
    std::string wide = row;
    wide.insert(p, static_cast<std::size_t>(width) - row.size(), fill);
    return wide;
}

std::string padded(std::string s, std::size_t width = 80) {
    s.resize(width, ' ');
    return s;
}

// One screen as the table runs it: how it is started, and how its 80 x 25 rows stand on
// the larger screen.
struct ScreenCase {
    const char* name;
    void (*run)();
    int widenAt(int row) const { return row <= headRows ? headWidenColumn : widenColumn; }
    int headRows;         // rows 1..headRows widen at headWidenColumn, the rest at widenColumn
    int headWidenColumn;
    int widenColumn;
    int insertAt;         // the first row that moves down by the rows added
    bool insertsFrameSides;  // the rows added are blank frame rows (else text rows)
    std::vector<int> centred;  // rows whose text stays centred
    std::vector<int> skipped;  // rows whose fields take the width (compared elsewhere)
    const char* title;
};

void runHelp() { showHelpTopic(console(), HelpTopic::MainSearch); }
void runUtility() { showUtilityScreen(program()); }
void runSpecs() { searchSpecsScreen(program()); }
void runSave() { saveDefaults(program()); }
void runBlock() { showBlockScreen(program()); }
void runProgress() { searchAndAwaitReturn(program()); }

const ScreenCase Cases[] = {
    {"help page", runHelp, 0, 79, 79, 22, true, {23}, {}, " MAIN SEARCH HELP SCREEN - PG. 1 OF 3 "},
    {"utility settings", runUtility, 0, 79, 79, 22, true, {22, 23}, {}, " UTILITY SETTINGS "},
    // Row 2's current location is centred anew; row 22 holds the rules' row.
    {"search specifications", runSpecs, 20, 69, 79, 21, true, {21, 23}, {2, 22}, " SEARCH SPECIFICATIONS "},
    // Row 9 names the file to be updated, cut to the row.
    {"saving defaults", runSave, 0, 79, 79, 24, true, {}, {9}, " SAVING CURRENT DEFAULT SETTINGS TO DISK "},
    {"block mark/print", runBlock, 4, 60, 79, 17, false, {}, {}, " BLOCK MARK/PRINT "},
    {"progress", runProgress, 4, 60, 79, 14, true, {5, 11, 23}, {}, " SEARCHING "},
};

class LargerTerminal : public ::testing::Test {
protected:
    TempDir tmp;

    void SetUp() override {
        resetProgramState();
        settings().specs.startPath = programPathText(tmp.path);
        settings().specs.searchArea = SearchArea::StartDirectory;
        program().request.searchText = "elefant parrade";
        program().request.fileSpec = "*.TXT";
        setSearchMode(0);  // Stream
        tmp.file("a.txt", "The elephants on parade were big.");
        // The block screen's hit: sixty rows of text, one line a row.
        std::string text;
        for (int k = 0; k < 60; ++k) text += padded("Stream line " + std::to_string(k));
        const std::string host = tmp.file("HIT.DAT", text);
        Hit& hit = hits().hits[1];
        hit.score = 10;
        hit.fileName = programPathText(host);
        hit.hostPath = HostPath(host);
        hits().hitCount = 1;
        resetViewer();
    }

    // Runs the screen on the strokes until they run out while it waits for a key.
    static void runOn(const ScreenCase& c, const std::vector<std::vector<int>>& strokes) {
        useScriptedKeys(strokes);
        EXPECT_THROW(c.run(), KeyScriptEnded) << c.name;
    }
    // The screen as drawn on a console of the size from the start.
    std::vector<std::string> drawnAt(const ScreenCase& c, int columns, int rows) {
        SetUp();
        console().resize(columns, rows);
        runOn(c, {});
        return snapshot();
    }
};

// Each screen at 132 x 43 is its 80 x 25 rows stretched: the same cells with the gap of
// the added columns filled as the frame is, the centred rows centred on the width, the
// added rows blank frame rows, the title centred on the width.
TEST_F(LargerTerminal, EachScreenIsItsLayoutStretched) {
    for (const ScreenCase& c : Cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> small;
        drawnAt(c, ScreenColumns, ScreenRows);
        for (int r = 1; r <= ScreenRows; ++r) small.push_back(rowText(r));
        drawnAt(c, Wide, Tall);
        ASSERT_EQ(console().columns(), Wide);
        for (int r = 2; r < ScreenRows; ++r) {
            if (std::find(c.skipped.begin(), c.skipped.end(), r) != c.skipped.end()) continue;
            const std::string& row = small[static_cast<std::size_t>(r - 1)];
            const bool centred = std::find(c.centred.begin(), c.centred.end(), r) != c.centred.end();
            const std::string expected = centred ? centredRow(row, Wide) : stretched(row, Wide, c.widenAt(r));
            EXPECT_EQ(rowText(r < c.insertAt ? r : r + AddedRows), expected) << "row " << r;
        }
        if (c.insertsFrameSides) {
            for (int r = c.insertAt; r < c.insertAt + AddedRows; ++r)
                EXPECT_EQ(rowText(r), frameLine('\xBA', ' ', '\xBA', Wide)) << "row " << r;
        }
        const std::string title = cp437(c.title);
        EXPECT_EQ(rowText(1).find(title), static_cast<std::size_t>(Wide / 2 - 2 - title.size() / 2));
        EXPECT_EQ(rowText(1).back(), '\xBB');
        EXPECT_EQ(rowText(Tall - 1).front(), '\xC8');
        EXPECT_EQ(rowText(Tall - 1).back(), '\xBC');
    }
}

// A resize draws each screen afresh at the new size: at 132 x 43 it is the screen drawn
// there from the start, and back at 80 x 25 cell for cell what it was. The progress
// screen takes both during its search, with the list's rows carried over.
TEST_F(LargerTerminal, AResizeDrawsEachScreenAfreshAtTheNewSize) {
    for (const ScreenCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> small = drawnAt(c, ScreenColumns, ScreenRows);
        const std::vector<std::string> large = drawnAt(c, Wide, Tall);
        SetUp();
        runOn(c, {{ScriptResize(Wide, Tall)}});
        EXPECT_EQ(snapshot(), large);
        SetUp();
        runOn(c, {{ScriptResize(Wide, Tall)}, {ScriptResize(ScreenColumns, ScreenRows)}});
        EXPECT_EQ(snapshot(), small);
    }
}

// A resize while a message waits for its key: the message moves to the new last row, and
// once the key is read the screen behind it is drawn afresh at the new size.
TEST_F(LargerTerminal, AResizeUnderAMessage) {
    const struct {
        const ScreenCase& screen;
        std::vector<int> keys;  // the resize comes while the message they bring waits
    } cases[] = {
        {Cases[2], {KeyF2, '*', ScriptResize(Wide, Tall), KeyEsc, KeyEsc}},  // "Invalid key for use in a pathname."
        {Cases[4], {KeyF9, ScriptResize(Wide, Tall), 'x'}},                  // "Must mark block-start and block-end first."
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.name);
        const std::vector<std::string> large = drawnAt(c.screen, Wide, Tall);
        SetUp();
        std::vector<std::vector<int>> strokes;
        for (int k : c.keys) strokes.push_back({k});
        runOn(c.screen, strokes);
        EXPECT_EQ(snapshot(), large);
    }
}

// A resize while a setting is being changed or a name typed: the screen afresh at the new
// size with the setting's label and prompt highlighted and the field as it stood, as if
// the keys had been pressed at that size from the start.
TEST_F(LargerTerminal, AResizeWhileASettingIsChanged) {
    const struct {
        const ScreenCase& screen;
        std::vector<int> keys;
    } cases[] = {
        {Cases[1], {KeyF4, KeyUp}},                               // the tab width
        {Cases[1], {KeyF9, KeyUp}},                               // the colour scheme, drawn whole at each step
        {Cases[2], {KeyF2, '~'}},                                 // the start path being typed
        {Cases[2], {KeyF5, KeyEnd, 'X'}},                         // a Skip List line
        {Cases[2], {KeyF7, KeyRight}},                            // what is left out
        {Cases[4], {KeyF5, KeyDown, KeyDown, KeyF6, KeyF9, 'Q'}},  // the block's file name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.name);
        auto strokes = [&c](bool resize) {
            std::vector<std::vector<int>> s;
            for (int k : c.keys) s.push_back({k});
            if (resize) s.insert(s.end() - 1, {ScriptResize(Wide, Tall)});
            return s;
        };
        SetUp();
        console().resize(Wide, Tall);
        runOn(c.screen, strokes(false));
        const std::vector<std::string> large = snapshot();
        SetUp();
        runOn(c.screen, strokes(true));
        EXPECT_EQ(snapshot(), large);
    }
}

// The search's list keeps what it showed through resizes: the lines of the files searched
// before stand above the one being searched, at the list's foot.
TEST_F(LargerTerminal, AResizeDuringASearchCarriesTheListOver) {
    std::string text;
    while (text.size() < 4000) text += "elephants parade ";
    for (const char* name : {"b.txt", "c.txt", "d.txt"}) tmp.file(name, text);
    // The resize comes once the first files are searched, the search goes on at the new size.
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(12), ScriptResize(Wide, Tall)}, {ScriptIdle(50), 'x'}});
    searchAndAwaitReturn(program());
    EXPECT_EQ(program().session.filesSearched(), 4);
    const int foot = Tall - 4;  // the list's last row; the files stand above it
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const std::string row = rowText(foot - k);
        EXPECT_EQ(row.substr(13, 10), "..........");
        EXPECT_NE(row.find(".txt"), std::string::npos);
        EXPECT_EQ(row.back(), '\xBA');
    }
    EXPECT_EQ(rowText(foot - 5), frameLine('\xBA', ' ', '\xBA', Wide));
    EXPECT_NE(rowText(Tall - 2).find("Search ended."), std::string::npos);
    EXPECT_EQ(rowText(3).substr(Wide - 12, 11), "10:00:00 AM");  // the clock's box at the right
}

// The block screen's text area takes the rows the height adds: the cursor reaches them,
// and a block marked there is shown in the highlight colours.
TEST_F(LargerTerminal, TheBlockScreensTextAreaTakesTheHeight) {
    console().resize(Wide, Tall);
    std::vector<int> keys(20, KeyDown);  // from row 10 to row 30
    keys.push_back(KeyF5);
    keys.insert(keys.end(), 4, KeyDown);
    keys.push_back(KeyF6);
    keys.push_back(KeyEsc);
    useScriptedKeys(keys);
    showBlockScreen(program());
    const std::uint8_t lit = ColourSchemeTable[settings().utility.colourScheme].highlight;
    EXPECT_EQ(rowText(34).substr(0, 14), "Stream line 29");
    for (int row = 29; row <= 35; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cellAttr(1, row) == lit, row >= 30 && row < 34);
    }
    EXPECT_EQ(hitView(1).markStart, 25 * 80);
    EXPECT_EQ(hitView(1).markEnd, 29 * 80);
}

// A click on a key label acts as the key; the wheel leafs through help pages.
TEST_F(LargerTerminal, TheMouseOnTheScreens) {
    // "F3 = Beep on errors" on row 6 of the Utility Settings screen, then Up, Enter, Esc.
    const bool beeps = settings().utility.beepOnErrors;
    useScriptedKeys({ScriptMouse(KeyClick, 10, 6), KeyUp, KeyEnter, KeyEsc});
    showUtilityScreen(program());
    EXPECT_NE(settings().utility.beepOnErrors, beeps);
    // "F3 = Search area:" on row 7 of the Search Specifications screen.
    const SearchArea area = settings().specs.searchArea;
    useScriptedKeys({ScriptMouse(KeyClick, 5, 7), KeyUp, KeyEnter, KeyEsc});
    searchSpecsScreen(program());
    EXPECT_NE(settings().specs.searchArea, area);
    // "ESC=Exit" on the block screen's key row, on a larger terminal at its foot.
    console().resize(Wide, Tall);
    useScriptedKeys({ScriptMouse(KeyClick, 75, Tall - 2)});
    showBlockScreen(program());
    EXPECT_EQ(scriptedKeysLeft(), 0u);
    // The wheel down a notch: the next help page; up: back.
    useScriptedKeys({ScriptMouse(KeyWheelDown, 40, 10)});
    EXPECT_THROW(showHelpTopic(console(), HelpTopic::MainSearch), KeyScriptEnded);
    EXPECT_NE(rowText(1).find("PG. 2 OF 3"), std::string::npos);
    // A click on the progress screen's "ESC=End search" ends the search as Esc does.
    std::string text;
    while (text.size() < 5000) text += "elephants parade ";
    tmp.file("b.txt", text);
    tmp.file("c.txt", text);
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(2), ScriptMouse(KeyClick, 70, Tall - 2)}});
    searchOnProgressScreen(program());
    EXPECT_LT(program().session.filesSearched(), 3);
}

// Where a screen waits for any key, the mouse is no key: a wheel turn or a click neither
// dismisses a message nor ends the search's closing prompt. A resize shows the message
// again on the new last row.
TEST_F(LargerTerminal, TheMouseIsNoAnyKey) {
    useScriptedKeys({ScriptMouse(KeyWheelDown, 1, 1), ScriptMouse(KeyClick, 5, 25), 'x'});
    console().showMessage("Press any key.");
    EXPECT_EQ(console().readKey(), 'x');
    useScriptedKeys({ScriptResize(Wide, Tall)});
    EXPECT_THROW(console().showMessage("Press any key."), KeyScriptEnded);  // still waiting
    EXPECT_EQ(rowText(Tall).substr(0, 14), "Press any key.");
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(50), ScriptMouse(KeyWheelUp, 9, 9)}, {'x'}});
    searchAndAwaitReturn(program());
    EXPECT_EQ(scriptedKeysLeft(), 0u);  // the wait ended at "x", not at the wheel
}

}  // namespace
}  // namespace tvx
