#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "engine/chars.h"
#include "engine/settings.h"
#include "platform/host.h"
#include "support/console_state.h"
#include "support/test_hooks.h"

namespace tvx {

using namespace test;
namespace {

TEST(ScreenWriter, WritesWrapAtTheWindowEdgeAndScrollInsideIt) {
    console().setWindow(3, 14, 79, 21);
    console().gotoWindowCell(1, 8);
    console().writeText(std::string(77, 'A') + "B");  // one past the window's width
    EXPECT_EQ(rowText(20).substr(2, 77), std::string(77, 'A'));  // scrolled up one row
    EXPECT_EQ(rowText(21)[2], 'B');
    EXPECT_EQ(rowText(21)[1], ' ');  // nothing outside the window moved
    EXPECT_EQ(console().whereColumn(), 2);
    EXPECT_EQ(console().whereRow(), 8);
}

// The screen's size is the console's own: a console of another size writes, wraps,
// scrolls and clears by its edges, as the 80 x 25 one does by 80 and 25.
TEST(ScreenWriter, AConsoleOfAnotherSizeKeepsToItsOwnEdges) {
    struct Size {
        int columns, rows;
    };
    for (Size size : {Size{80, 25}, Size{132, 43}, Size{100, 30}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        Console wide(settings(), size.columns, size.rows);
        EXPECT_EQ(wide.columns(), size.columns);
        EXPECT_EQ(wide.rows(), size.rows);
        EXPECT_EQ(wide.rowText(size.rows), std::string(static_cast<std::size_t>(size.columns), ' '));
        wide.writeRow(1, "top");
        wide.gotoCell(size.columns, 2);
        wide.writeText("AB");  // the last column, then the next row's first
        EXPECT_EQ(wide.rowText(2).back(), 'A');
        EXPECT_EQ(wide.rowText(3)[0], 'B');
        wide.gotoCell(size.columns + 1, 2);  // beyond the edge: ignored
        EXPECT_EQ(wide.screen.cursorColumn, 2);
        wide.gotoCell(size.columns, size.rows);
        wide.writeText("Z");  // the last cell scrolls the whole screen
        EXPECT_EQ(wide.rowText(size.rows - 1).back(), 'Z');
        EXPECT_NE(wide.rowText(1).substr(0, 3), "top");
        wide.writeRow(size.rows, std::string(static_cast<std::size_t>(size.columns - 1), 'x'));
        wide.screen.cell(size.columns, size.rows) = Cell{'#', 0x4F};
        wide.gotoCell(3, 4);
        wide.clearRow(size.rows);  // the last row's last column is never written
        EXPECT_EQ(wide.rowText(size.rows), std::string(static_cast<std::size_t>(size.columns - 1), ' ') + "#");
        EXPECT_EQ(wide.screen.cursorColumn, 3);
        EXPECT_EQ(wide.screen.cursorRow, 4);
    }
}

TEST(ScreenWriter, WritingColumn80OfRow25ScrollsTheWholeScreen) {
    console().writeRow(1, "top");
    console().gotoCell(80, 25);
    console().writeText("Z");
    EXPECT_EQ(rowText(24)[79], 'Z');
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    EXPECT_NE(rowText(1).substr(0, 3), "top");
}

TEST(ScreenWriter, FullRowOn24DoesNotScroll) {
    console().writeRow(24, std::string(80, 'x'));
    EXPECT_EQ(rowText(24), std::string(80, 'x'));
    EXPECT_EQ(screen().cursorColumn, 1);
    EXPECT_EQ(screen().cursorRow, 25);
}

TEST(ScreenWriter, ControlBytes) {
    console().gotoCell(10, 5);
    console().writeText("ab\x08" "c");  // BS moves back one
    EXPECT_EQ(rowText(5).substr(9, 2), "ac");
    console().writeText("\r");  // CR to the window's left column
    EXPECT_EQ(screen().cursorColumn, 1);
    console().writeText("\n");  // LF one row down
    EXPECT_EQ(screen().cursorRow, 6);
    std::uint32_t beeps = screen().beepCount;
    console().writeText("\x07");  // BEL beeps and moves nothing
    EXPECT_EQ(screen().beepCount, beeps + 1);
    EXPECT_EQ(screen().cursorColumn, 1);
    console().writeText("\x09\x0C");  // other control codes are glyphs
    EXPECT_EQ(rowText(6).substr(0, 2), "\x09\x0C");
    console().gotoCell(1, 7);
    console().writeText("\x08");  // BS stops at the left column
    EXPECT_EQ(screen().cursorColumn, 1);
}

TEST(ScreenWriter, ClearRow25LeavesColumn80AndTheCursor) {
    console().gotoCell(80, 24);
    screen().cell(80, 25) = Cell{'#', 0x4F};
    screen().cell(1, 25) = Cell{'x', 0x4F};
    console().gotoCell(5, 5);
    console().setNormalColours();
    console().clearRow(25);
    EXPECT_EQ(rowText(25), std::string(79, ' ') + "#");
    EXPECT_EQ(cellAttr(1, 25), 0x1E);
    EXPECT_EQ(screen().cursorColumn, 5);
    EXPECT_EQ(screen().cursorRow, 5);
    console().clearRow(26);  // nothing
}

TEST(ScreenWriter, CentringColumns) {
    struct Case { std::string text; int column; } cases[] = {
        {"x", 39}, {"xy", 38}, {" MAIN SEARCH SCREEN ", 29}, {std::string(23, 't'), 28},
        {std::string(76, 'w'), 1},
    };
    for (const auto& c : cases) {
        console().resetScreen();
        console().writeCentred(3, c.text);
        EXPECT_EQ(rowText(3).substr(static_cast<std::size_t>(c.column - 1), c.text.size()), c.text) << c.text;
        if (c.column > 1) {
            EXPECT_EQ(rowText(3)[static_cast<std::size_t>(c.column - 2)], ' ');
        }
        EXPECT_FALSE(screen().cursorVisible);
    }
}

TEST(ScreenWriter, SchemeThreeAttributes) {
    test::settings().utility.colourScheme = 3;
    console().setNormalColours();
    EXPECT_EQ(screen().attribute, 0x1E);
    console().setHighlightColours();
    EXPECT_EQ(screen().attribute, 0x71);
    console().writeCentredHighlighted(1, " T ");
    EXPECT_EQ(cellAttr(39, 1), 0x71);
    EXPECT_EQ(screen().attribute, 0x1E);
    test::settings().utility.colourScheme = 20;  // out of range keeps the attribute
    console().setHighlightColours();
    EXPECT_EQ(screen().attribute, 0x1E);
}

TEST(ScreenWriter, DrawBoxAndFrames) {
    console().drawBox(2, 5, 78, 6);
    EXPECT_EQ(rowText(5), " \xC9" + std::string(76, '\xCD') + "\xBB ");
    for (int r = 6; r <= 9; ++r) EXPECT_EQ(rowText(r), " \xBA" + std::string(76, ' ') + "\xBA ");
    EXPECT_EQ(rowText(10), " \xC8" + std::string(76, '\xCD') + "\xBC ");
    EXPECT_EQ(rowText(11), std::string(80, ' '));
    EXPECT_EQ(FrameRule.size(), 80u);
    EXPECT_EQ(FrameRule.front(), '\xC7');
    EXPECT_EQ(FrameRule.back(), '\xB6');
}

TEST(ScreenWriter, ClockTexts) {
    struct Case { TimeOfDay t; const char* shown; } cases[] = {
        {{0, 4, 9, 0}, " 0:04:09 AM"},
        {{12, 0, 0, 0}, "12:00:00 PM"},
        {{23, 59, 59, 0}, "11:59:59 PM"},
        {{21, 5, 7, 0}, " 9:05:07 PM"},
    };
    for (const auto& c : cases) {
        useFakeClock(true, c.t);
        console().showClock(false);
        EXPECT_EQ(rowText(2).substr(68, 11), c.shown);
        console().showClock(true);
        EXPECT_EQ(rowText(3).substr(68, 11), c.shown);
    }
}

TEST(ScreenWriter, WindowRulesAndPositions) {
    console().setWindow(0, 1, 10, 10);  // ignored
    EXPECT_EQ(screen().windowLeft, 1);
    console().setWindow(5, 5, 4, 10);  // left > right: ignored
    EXPECT_EQ(screen().windowRight, 80);
    console().setWindow(3, 14, 79, 21);
    console().gotoWindowCell(78, 1);  // beyond the right edge: ignored
    EXPECT_EQ(console().whereColumn(), 1);
    console().gotoWindowCell(63, 8);
    EXPECT_EQ(screen().cursorColumn, 65);
    EXPECT_EQ(screen().cursorRow, 21);
    console().gotoCell(1, 1);  // outside the window is allowed
    EXPECT_EQ(screen().cursorColumn, 1);
    console().setNormalColours();
    console().clearScreen();  // fills only the window
    EXPECT_EQ(cellAttr(3, 14), 0x1E);
    EXPECT_EQ(cellAttr(2, 14), 0x07);
}

// What the presenter was given at each forced refresh: row 5 and the clock at that moment.
struct Shown {
    std::string row5;
    int second, hundredths;
};
std::vector<Shown> shown;
void recordForced(const CellView& view, bool force) {
    if (!force) return;
    std::string row;
    for (int c = 0; c < 5; ++c) row += static_cast<char>(view.cells[(4) * view.columns + c].ch);
    TimeOfDay t = timeOfDay();
    shown.push_back({row, t.second, t.hundredths});
}

TEST(ScreenWriter, DelayShowsTheScreenBeforeItWaits) {
    shown.clear();
    console().setPresenter(recordForced);
    console().writeRow(5, "first");
    console().delay(100);
    console().writeRow(5, "again");
    console().delay(250);
    console().setPresenter(nullptr);
    // Each text reached the presenter before the clock moved on (the clock starts at 10:00:00).
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].row5, "first");
    EXPECT_EQ(shown[0].second * 100 + shown[0].hundredths, 0);
    EXPECT_EQ(shown[1].row5, "again");
    EXPECT_EQ(shown[1].second * 100 + shown[1].hundredths, 10);
    TimeOfDay end = timeOfDay();
    EXPECT_EQ(end.second * 100 + end.hundredths, 35);
}

TEST(ScreenWriter, UpperCaseOnlyTouchesLetters) {
    EXPECT_EQ(upperCase("abz{}`~\xE1" "Q1"), "ABZ{}`~\xE1" "Q1");
}

}  // namespace
}  // namespace tvx
