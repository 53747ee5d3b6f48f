// A path beyond ASCII on every screen that names one: on a terminal that shows UTF-8 its
// characters, one cell each and two for a double-width one, cut by cells and never inside
// a character; on one that does not, its bytes one a cell, cut by bytes as ever.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/chars.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/cp437.h"
#include "screens/block.h"
#include "screens/progress.h"
#include "screens/savedefaults.h"
#include "screens/specscreen.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"

namespace tvx {
namespace {

using namespace test;

// Names with é, Cyrillic and a double-width CJK character, and no ASCII letter a screen
// would put in upper case.
const std::string Names[] = {"\xC3\x89T\xC3\x89", "\xD0\x96\xD0\xA3\xD0\x9A", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};

// The directory path of the names, repeated times, on this host.
std::string nestedNames(int times) {
    std::string sub;
    for (int k = 0; k < times; ++k)
        for (const std::string& name : Names) sub += name + "/";
    sub.pop_back();
    return sub;
}

// count cells of row from column, as a terminal that shows UTF-8 shows them.
std::string cellsShown(int row, int column, std::size_t count) {
    std::string shown;
    for (int c = column; c < column + static_cast<int>(count); ++c) {
        const Cell& cell = console().cell(c, row);
        if (cell.text == SecondColumn) continue;
        appendUtf8(shown, cell.text != 0 ? cell.text : Cp437Unicode[cell.ch]);
    }
    return shown;
}

// Where a screen writes a path: the row and column it starts at, the cells it may take.
struct Place {
    int row;
    int column;
    std::size_t room;
};

// The row holding text, 0 for none.
int rowHolding(const std::string& text) {
    for (int row = 1; row <= console().rows(); ++row)
        if (rowText(row).find(text) != std::string::npos) return row;
    return 0;
}

class ShownPaths : public ::testing::Test {
protected:
    TempDir tree;
    void SetUp() override { resetProgramState(); }
    void TearDown() override { showUtf8(false); }
};

TEST_F(ShownPaths, EveryScreenShowsAPathsCharacters) {
    struct Screen {
        const char* name;
        // Draws the screen with a path in the directory dir (the current one while it
        // draws) and says where the path stands; shown is the path in the program's form.
        std::function<Place(const std::string& dir, std::string& shown)> draw;
    };
    const Screen screens[] = {
        {"the progress screen's file line",
         [](const std::string& dir, std::string& shown) {
             shown = programPathText(dir) + "\\NOTES.TXT";
             console().setWindow(3, 14, 79, 21);
             ProgressScreen progress(console(), settings().utility.beepAtEnd);
             progress.fileStarted(shown, 1234, 1);
             console().setWindow(1, 1, 80, 25);
             return Place{21, 26, 53};
         }},
        {"the block screen's destination",
         [](const std::string& dir, std::string& shown) {
             shown = programPathText(dir) + "\\TOLVENIX.OUT";
             drawSendingTexts(console(), false, shown);
             return Place{rowHolding("SENDING THE MARKED BLOCK TO:"), 31, 46};
         }},
        {"the current location",
         [](const std::string& dir, std::string& shown) {
             WorkingDirectory at(dir);
             shown = upperCase(programPathText(dir));
             settings().specs.startPath = "";
             drawSpecSummary(console(), settings());
             const std::string lead = "(Current location: ";
             return Place{6, static_cast<int>(rowText(6).find(lead) + lead.size()) + 1, 56};
         }},
        {"the start path",
         [](const std::string& dir, std::string& shown) {
             WorkingDirectory at(dir);
             shown = upperCase(programPathText(dir));
             settings().specs.startPath = shown;
             drawSpecSummary(console(), settings());
             return Place{7, 21, 58};
         }},
        {"the saving screen's proposal",
         [](const std::string& dir, std::string& shown) {
             shown = programPathText(dir) + "\\TOLVENIX";
             program().programFile = ProgramPath(shown);
             settings().specs.startPath = "";  // a long one would not fit the defaults
             useScriptedKeys({KeyEsc});
             saveDefaults(program());
             return Place{9, 39, 41};
         }},
        {"the saving screen's opening step",
         [](const std::string& dir, std::string& shown) {
             shown = programPathText(dir) + "\\TOLVENIX";
             program().programFile = ProgramPath(shown);
             settings().specs.startPath = "";
             useScriptedKeys({KeyEnter});  // not found: the manual entry then waits
             EXPECT_THROW(saveDefaults(program()), KeyScriptEnded);
             return Place{rowHolding("...can't find it!"), 28, 35};
         }},
    };
    for (int times : {1, 4}) {
        const std::string dir = tree.dir(nestedNames(times));
        for (const Screen& s : screens) {
            for (bool utf8 : {true, false}) {
                SCOPED_TRACE(std::string(s.name) + (utf8 ? ", UTF-8" : ", no UTF-8") + ", names x" + std::to_string(times));
                if (!showUtf8(utf8)) GTEST_SKIP() << "no C.UTF-8 locale";
                console().clearScreen();
                std::string shown;
                const Place at = s.draw(dir, shown);
                ASSERT_GT(at.row, 0);
                const std::string fitted = fitPath(shown, at.room, console().pathCells());
                EXPECT_TRUE(times == 1 || fitted != shown);  // the deep one is too wide: cut
                if (utf8) {
                    EXPECT_EQ(cellsShown(at.row, at.column, shownCells(fitted, PathCells::Characters)), fitted);
                } else {
                    EXPECT_EQ(fitted, fitPath(shown, at.room));  // a byte a cell, as ever
                    EXPECT_EQ(rowText(at.row).substr(static_cast<std::size_t>(at.column - 1), fitted.size()), fitted);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tvx
