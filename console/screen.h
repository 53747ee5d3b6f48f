// ScreenWriter: every drawing operation acts on the 80 x 25 cell array held here; the
// terminal presenter shows it. The program has one console: the cell array, the display
// state found at start and the binding of the settings whose colours and error beeps
// it uses are the process's own, like the terminal they stand for.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cell.h"

namespace tvx {

struct Settings;

struct Screen {
    Cell cells[ScreenRows][ScreenColumns];
    int cursorColumn = 1, cursorRow = 1;  // screen position, 1-based
    bool cursorVisible = true;
    int windowLeft = 1, windowTop = 1, windowRight = 80, windowBottom = 25;
    std::uint8_t attribute = 0x07;       // current attribute
    std::uint32_t beepCount = 0;         // beeps sounded so far (BEL written)
    // What the message line (row 25) shows while no message stands there; a screen drawn
    // afresh (clearScreen over row 25) starts with none.
    std::string messageLineRest;
};
extern Screen screen;

// Display state found at start: the attribute, whether the cursor was shown, and whether
// the terminal shows UTF-8 (characters beyond code page 437 in the cells of file text).
struct DisplayState {
    std::uint8_t startAttribute = 0x07;
    bool cursorShown = true;
    bool unicode = false;
};
extern DisplayState displayState;

struct ColourScheme {
    const char* name;  // as the Utility Settings screen shows it
    std::uint8_t normal;
    std::uint8_t highlight;
};
extern const ColourScheme ColourSchemeTable[20];

extern const std::string FrameTop, FrameSide, FrameBottom, FrameRule;

void resetScreen();  // blank screen, attribute 0x07, whole-screen window, cursor (1,1)
// The settings whose colour scheme and error beeps the writer follows from now on.
void bindSettings(const Settings& settings);
void captureDisplayState();
void setNormalColours();
void setHighlightColours();
void setColours(bool highlighted);  // the highlight colours, or the normal ones
void gotoCell(int column, int row);
void setWindow(int left, int top, int right, int bottom);
void gotoWindowCell(int column, int row);
int whereColumn();
int whereRow();
void writeText(const std::string& text);
// One character beyond code page 437 at the cursor, taking columns (1 or 2) cells; fallback
// is the byte a terminal without UTF-8 shows in its first cell. A double-width character
// that does not fit before the window's right edge is written as a blank.
void writeCharacter(char32_t c, int columns, std::uint8_t fallback);
void writeAt(int column, int row, const std::string& text);  // gotoCell, then writeText
void writeRow(int row, const std::string& text);
void writeCentred(int row, const std::string& text);
void writeCentredHighlighted(int row, const std::string& text);
void clearScreen();
void clearRow(int row);
void clearRows(int first, int last);
void drawBox(int column, int row, int width, int height);
void showCursor();
void hideCursor();
void showClock(bool endField);
void beep();
void errorBeep();  // beep, when the settings ask for beeps on errors

// Text of one screen row, 80 bytes (tests and the presenter read the array this way).
std::string rowText(int row);
// The same row as a UTF-8 terminal shows it (code page 437 glyphs and the cells' characters).
std::string rowUtf8(int row);
std::uint8_t cellAttr(int column, int row);

// Brings the terminal up to date: forced before every wait for a key, otherwise
// throttled, so long work can call it freely. Does nothing without a presenter.
void refreshScreen(bool force);
using Presenter = void (*)(const CellView& view, bool force);
void setPresenter(Presenter presenter);

// Every timed pause and flash: the terminal is brought up to date first, so what was drawn
// before the wait is seen while it lasts. Keys typed meanwhile stay pending.
void delay(int milliseconds);

}  // namespace tvx
