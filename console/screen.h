// The pieces of the console's screen: the cell screen and its state, the display state
// found at start, the colour schemes and the standard frame lines. The operations on them
// are the console's (console/console.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell.h"

namespace tvx {

// A screen of columns x rows cells and what is written next: cursor, window, attribute.
struct Screen {
    int columns = ScreenColumns, rows = ScreenRows;
    std::vector<Cell> cells;  // row by row, columns cells each
    int cursorColumn = 1, cursorRow = 1;  // screen position, 1-based
    bool cursorVisible = true;
    int windowLeft = 1, windowTop = 1, windowRight = ScreenColumns, windowBottom = ScreenRows;
    std::uint8_t attribute = 0x07;       // current attribute
    std::uint32_t beepCount = 0;         // beeps sounded so far (BEL written)
    // What the message line (the last row) shows while no message stands there.
    std::string messageLineRest;

    // Blank cells in attribute 0x07, the whole screen the window, the cursor at (1,1).
    Screen(int columns = ScreenColumns, int rows = ScreenRows);
    Cell& cell(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)]; }
    const Cell& cell(int column, int row) const {
        return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
    }
};

// Display state found at start: the attribute, whether the cursor was shown, and whether
// the terminal shows UTF-8 (characters beyond code page 437 in the cells of file text).
struct DisplayState {
    std::uint8_t startAttribute = 0x07;
    bool cursorShown = true;
    bool unicode = false;
};

struct ColourScheme {
    const char* name;  // as the Utility Settings screen shows it
    std::uint8_t normal;
    std::uint8_t highlight;
};
extern const ColourScheme ColourSchemeTable[20];

extern const std::string FrameTop, FrameSide, FrameBottom, FrameRule;
// A frame line of width characters: left, fill between, right.
std::string frameLine(char left, char fill, char right, std::size_t width = ScreenColumns);

// A row of a screen laid out for 80 columns, on a screen width columns wide: the cells
// from column at on move to the right, and the gap takes copies of the cell at column at
// (a blank, a frame line). A row as wide as width, or wider, stays as it is.
std::string widenedRow(const std::string& row, int width, int at);
// The same for a row whose text is centred: the gap shared out after column 1 and before
// the last column.
std::string centredRow(const std::string& row, int width);

// Shows the cells on the terminal; force: at once, else when the throttle allows.
using Presenter = void (*)(const CellView& view, bool force);

}  // namespace tvx
