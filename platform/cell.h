// One character cell of the text screen, as the PC's video memory held it. The screen is
// 80 x 25 cells, or as large as the terminal where that is larger.
#pragma once
#include <algorithm>
#include <cstdint>

namespace tvx {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
// The largest screen drawn; a larger terminal shows it at its top left.
constexpr int MaxScreenColumns = 1024;
constexpr int MaxScreenRows = 512;

struct ScreenSize {
    int columns = ScreenColumns;
    int rows = ScreenRows;
    bool operator==(const ScreenSize&) const = default;
};

// The screen the program draws on a terminal of the given size: the terminal's own, but
// never below 80 x 25 (a smaller terminal shows a notice instead) nor above the largest.
constexpr ScreenSize screenSizeFor(ScreenSize terminal) {
    return {std::clamp(terminal.columns, ScreenColumns, MaxScreenColumns),
            std::clamp(terminal.rows, ScreenRows, MaxScreenRows)};
}

// A cell's text beyond code page 437: what stands in the second column of a double-width
// character (never a character itself).
constexpr char32_t SecondColumn = 0x110000;

struct Cell {
    std::uint8_t ch;    // code page 437 byte
    std::uint8_t attr;  // bits 0-3 foreground, 4-6 background, 7 blink
    // 0: the cell shows ch. Otherwise, on a terminal that shows UTF-8, a character of one
    // or two columns (the cell after a double-width one holding SecondColumn); ch is then
    // what a terminal without UTF-8 shows instead.
    char32_t text = 0;
    bool operator==(const Cell&) const = default;
};

// What the presenter needs to show: the cells, the cursor and the beeps sounded so far.
struct CellView {
    const Cell* cells;  // row by row, columns cells each
    int columns, rows;
    int cursorColumn;   // 1-based screen column
    int cursorRow;      // 1-based screen row
    bool cursorVisible;
    std::uint32_t beepCount;
};

}  // namespace tvx
