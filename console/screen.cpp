/*
 * Builds the text rows that frames are drawn from and the blank screen they go on. Wider rows come
 * from repeating one character already in the row, so edges survive and border or blank fill
 * simply grows.
 */
#include "console/screen.h"

namespace tvx {

// A scheme's position equals the number its label starts with, so reordering breaks that match.
// Attribute bytes hold background high, foreground low: 0x1E is yellow on blue.
const ColourScheme ColourSchemeTable[20] = {
    {"0: White/black        ", 0x0F, 0x70}, {"1: Gray/black         ", 0x07, 0x70},
    {"2: Black/gray         ", 0x70, 0x07}, {"3: Yellow/blue        ", 0x1E, 0x71},
    {"4: Blue/gray          ", 0x71, 0x17}, {"5: Gray/blue          ", 0x17, 0x71},
    {"6: Blue/cyan          ", 0x31, 0x13}, {"7: Cyan/blue          ", 0x13, 0x31},
    {"8: Green/black        ", 0x02, 0x20}, {"9: Black/green        ", 0x20, 0x02},
    {"10: Cyan/black        ", 0x03, 0x30}, {"11: Black/cyan        ", 0x30, 0x03},
    {"12: Gray/red          ", 0x47, 0x74}, {"13: Red/gray          ", 0x74, 0x47},
    {"14: Light green/black ", 0x0A, 0x20}, {"15: Light green/blue  ", 0x1A, 0x21},
    {"16: Light cyan/blue   ", 0x1B, 0x31}, {"17: Light cyan/black  ", 0x0B, 0x30},
    {"18: Light cyan/red    ", 0x4B, 0x74}, {"19: Yellow/black      ", 0x0E, 0x70},
};

// width must be at least 1, since front and back need a character.
std::string frameLine(char left, char fill, char right, std::size_t width) {
    std::string s(width, fill);
    s.front() = left;
    s.back() = right;
    return s;
}

// Copies go in before column at, pushing it and the rest right: 80 to 100 at 79 adds 20 copies,
// moving the edge to column 100.
std::string widenedRow(const std::string& row, int width, int at) {
    const auto w = static_cast<std::size_t>(width);
    if (row.size() >= w || at < 1 || static_cast<std::size_t>(at) > row.size()) return row;
    const auto place = static_cast<std::size_t>(at - 1);
    std::string wide = row;
    wide.insert(place, w - row.size(), row[place]);
    return wide;
}

// An odd column goes right: 80 to 101 adds 10 at column 2, then 11 at column 89.
std::string centredRow(const std::string& row, int width) {
    const int extra = width - static_cast<int>(row.size());
    if (extra <= 0 || row.size() < 2) return row;
    const std::string left = widenedRow(row, static_cast<int>(row.size()) + extra / 2, 2);
    return widenedRow(left, width, static_cast<int>(left.size()) - 1);
}

const std::string FrameTop = frameLine('\xC9', '\xCD', '\xBB');
const std::string FrameSide = frameLine('\xBA', ' ', '\xBA');
const std::string FrameBottom = frameLine('\xC8', '\xCD', '\xBC');
const std::string FrameRule = frameLine('\xC7', '\xC4', '\xB6');

// The initialisers read the parameters, not the members, so member order doesn't matter.
Screen::Screen(int columns, int rows)
    : columns(columns), rows(rows), cells(static_cast<std::size_t>(columns * rows), Cell{' ', 0x07}),
      windowRight(columns), windowBottom(rows) {}

}  // namespace tvx
