#include "console/screen.h"

#include <cstdio>

#include "console/settings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/unicode.h"

namespace tvx {

Screen screen;
DisplayState displayState;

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

namespace {

std::string frameLine(char left, char fill, char right, std::size_t width = ScreenColumns) {
    std::string s(width, fill);
    s.front() = left;
    s.back() = right;
    return s;
}

Presenter presenter = nullptr;
const Settings deliveredSettings;
const Settings* bound = &deliveredSettings;

Cell& cellAt(int column, int row) { return screen.cells[row - 1][column - 1]; }

void scrollWindowUp() {
    for (int r = screen.windowTop; r < screen.windowBottom; ++r)
        for (int c = screen.windowLeft; c <= screen.windowRight; ++c) cellAt(c, r) = cellAt(c, r + 1);
    for (int c = screen.windowLeft; c <= screen.windowRight; ++c)
        cellAt(c, screen.windowBottom) = Cell{' ', screen.attribute};
}

void lineFeed() {
    if (screen.cursorRow >= screen.windowBottom) {
        scrollWindowUp();
        screen.cursorRow = screen.windowBottom;
    } else {
        ++screen.cursorRow;
    }
}

void setPair(std::uint8_t pair) {
    // Foreground sets bits 0-3, background bits 4-6; blink is never set.
    screen.attribute = static_cast<std::uint8_t>((screen.attribute & 0x80) | (pair & 0x7F));
}

}  // namespace

const std::string FrameTop = frameLine('\xC9', '\xCD', '\xBB');
const std::string FrameSide = frameLine('\xBA', ' ', '\xBA');
const std::string FrameBottom = frameLine('\xC8', '\xCD', '\xBC');
const std::string FrameRule = frameLine('\xC7', '\xC4', '\xB6');

void resetScreen() {
    screen = Screen{};
    for (auto& row : screen.cells)
        for (auto& cell : row) cell = Cell{' ', 0x07};
}

void captureDisplayState() {
    // A terminal starts in its default colours with the cursor shown.
    displayState.startAttribute = 0x07;
    displayState.cursorShown = true;
}

void bindSettings(const Settings& settings) { bound = &settings; }

void setNormalColours() {
    int s = bound->utility.colourScheme;
    if (s >= 0 && s < 20) setPair(ColourSchemeTable[s].normal);
}

void setHighlightColours() {
    int s = bound->utility.colourScheme;
    if (s >= 0 && s < 20) setPair(ColourSchemeTable[s].highlight);
}

void setColours(bool highlighted) {
    if (highlighted) setHighlightColours();
    else setNormalColours();
}

void gotoCell(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
    screen.cursorColumn = column;
    screen.cursorRow = row;
}

void setWindow(int left, int top, int right, int bottom) {
    if (left == 0 || top == 0 || left > right || top > bottom) return;
    if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows) return;
    screen.windowLeft = left;
    screen.windowTop = top;
    screen.windowRight = right;
    screen.windowBottom = bottom;
    screen.cursorColumn = left;
    screen.cursorRow = top;
}

void gotoWindowCell(int column, int row) {
    if (column <= 0 || row <= 0) return;
    int c = screen.windowLeft + column - 1, r = screen.windowTop + row - 1;
    if (c > screen.windowRight || r > screen.windowBottom) return;
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

int whereColumn() { return screen.cursorColumn - screen.windowLeft + 1; }
int whereRow() { return screen.cursorRow - screen.windowTop + 1; }

void writeText(const std::string& text) {
    for (unsigned char ch : text) {
        switch (ch) {
        case 7:
            ++screen.beepCount;
            continue;
        case 13:
            screen.cursorColumn = screen.windowLeft;
            continue;
        case 10:
            lineFeed();
            continue;
        case 8:
            if (screen.cursorColumn > screen.windowLeft) --screen.cursorColumn;
            continue;
        default:
            break;
        }
        // A cursor placed outside the window still writes where it stands.
        if (screen.cursorColumn >= 1 && screen.cursorColumn <= ScreenColumns && screen.cursorRow >= 1 &&
            screen.cursorRow <= ScreenRows)
            cellAt(screen.cursorColumn, screen.cursorRow) = Cell{ch, screen.attribute};
        ++screen.cursorColumn;
        if (screen.cursorColumn > screen.windowRight) {
            screen.cursorColumn = screen.windowLeft;
            lineFeed();
        }
    }
}

void writeCharacter(char32_t c, int columns, std::uint8_t fallback) {
    const bool inside = screen.cursorColumn >= 1 && screen.cursorColumn <= ScreenColumns && screen.cursorRow >= 1 &&
                        screen.cursorRow <= ScreenRows;
    if (columns == 2 && screen.cursorColumn >= screen.windowRight) {
        writeText(" ");
        return;
    }
    if (inside) cellAt(screen.cursorColumn, screen.cursorRow) = Cell{fallback, screen.attribute, c};
    if (columns == 2) {
        ++screen.cursorColumn;
        if (inside) cellAt(screen.cursorColumn, screen.cursorRow) = Cell{' ', screen.attribute, SecondColumn};
    }
    ++screen.cursorColumn;
    if (screen.cursorColumn > screen.windowRight) {
        screen.cursorColumn = screen.windowLeft;
        lineFeed();
    }
}

void writeAt(int column, int row, const std::string& text) {
    gotoCell(column, row);
    writeText(text);
}

void writeRow(int row, const std::string& text) { writeAt(1, row, text); }

namespace {
int centreColumn(const std::string& text) {
    int c = 39 - static_cast<int>(text.size()) / 2;
    return c < 1 ? 1 : c;
}
}  // namespace

void writeCentred(int row, const std::string& text) {
    gotoCell(centreColumn(text), row);
    setNormalColours();
    writeText(text);
    hideCursor();
}

void writeCentredHighlighted(int row, const std::string& text) {
    gotoCell(centreColumn(text), row);
    setHighlightColours();
    writeText(text);
    setNormalColours();
    hideCursor();
}

void clearScreen() {
    if (screen.windowBottom == ScreenRows) screen.messageLineRest.clear();
    for (int r = screen.windowTop; r <= screen.windowBottom; ++r)
        for (int c = screen.windowLeft; c <= screen.windowRight; ++c) cellAt(c, r) = Cell{' ', screen.attribute};
    screen.cursorColumn = screen.windowLeft;
    screen.cursorRow = screen.windowTop;
}

void clearRow(int row) {
    if (row < 1 || row > 25) return;
    // Direct cell writes: column 80 of row 25 stays untouched, so nothing scrolls.
    int last = row == ScreenRows ? ScreenColumns - 1 : ScreenColumns;
    for (int c = 1; c <= last; ++c) cellAt(c, row) = Cell{' ', screen.attribute};
}

void clearRows(int first, int last) {
    for (int r = first; r <= last; ++r) clearRow(r);
}

void drawBox(int column, int row, int width, int height) {
    if (width < 2 || height < 2 || width > ScreenColumns) return;
    const auto w = static_cast<std::size_t>(width);
    writeAt(column, row, frameLine('\xC9', '\xCD', '\xBB', w));
    for (int r = row + 1; r <= row + height - 2; ++r) writeAt(column, r, frameLine('\xBA', ' ', '\xBA', w));
    writeAt(column, row + height - 1, frameLine('\xC8', '\xCD', '\xBC', w));
}

void showCursor() { screen.cursorVisible = displayState.cursorShown; }
void hideCursor() { screen.cursorVisible = false; }

void showClock(bool endField) {
    TimeOfDay t = timeOfDay();
    const char* suffix = t.hour < 12 ? " AM" : " PM";
    int hour = t.hour > 12 ? t.hour - 12 : t.hour;
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%02d:%02d%s", hour, t.minute, t.second, suffix);
    gotoCell(69, endField ? 3 : 2);
    writeText(text);
}

void beep() { writeText("\x07"); }

void errorBeep() {
    if (bound->utility.beepOnErrors) beep();
}

std::string rowText(int row) {
    std::string s(ScreenColumns, ' ');
    if (row < 1 || row > ScreenRows) return s;
    for (int c = 0; c < ScreenColumns; ++c) s[c] = static_cast<char>(screen.cells[row - 1][c].ch);
    return s;
}

std::string rowUtf8(int row) {
    std::string s;
    if (row < 1 || row > 25) return std::string(80, ' ');
    for (const Cell& cell : screen.cells[row - 1]) {
        if (cell.text == SecondColumn) continue;
        appendUtf8(s, cell.text != 0 ? cell.text : Cp437Unicode[cell.ch]);
    }
    return s;
}

std::uint8_t cellAttr(int column, int row) { return cellAt(column, row).attr; }

void setPresenter(Presenter p) { presenter = p; }

void refreshScreen(bool force) {
    if (!presenter) return;
    CellView view{screen.cells, screen.cursorColumn, screen.cursorRow, screen.cursorVisible, screen.beepCount};
    presenter(view, force);
}

void delay(int milliseconds) {
    refreshScreen(true);
    sleepMs(milliseconds);
}

}  // namespace tvx
