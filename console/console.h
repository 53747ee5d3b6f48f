// The console the program draws on and reads its keys from, as one object: the cell screen
// with its size, the display state found at start, the settings whose colour scheme and
// error beeps it follows, the key source, the presenter that shows the cells on the
// terminal, and the hook that ends the program. The program owns one and hands it to every
// screen; a test builds its own.
#pragma once
#include <cstdint>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "console/textrow.h"
#include "engine/startpath.h"

namespace tvx {

struct Settings;

// Called by the program's end after the screen is restored: gives the terminal back and exits.
using ExitHook = void (*)();

class Console {
public:
    // A blank screen of columns x rows cells in attribute 0x07, no key source, no
    // presenter, no exit hook. settings must outlive the console.
    explicit Console(const Settings& settings, int columns = ScreenColumns, int rows = ScreenRows);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Screen screen;
    DisplayState display;

    const Settings& settings() const { return settings_; }
    int columns() const { return screen.columns; }
    int rows() const { return screen.rows; }
    // What a terminal larger than 80 x 25 adds: the frames of the screens widen by the
    // columns and their lists lengthen by the rows.
    int extraColumns() const { return screen.columns - ScreenColumns; }
    int extraRows() const { return screen.rows - ScreenRows; }
    // How a path shown on this console takes its cells.
    PathCells pathCells() const { return display.unicode ? PathCells::Characters : PathCells::Bytes; }

    // ---- Where the console's output and keys go ----
    // nullptr: no key is ever pending, and a wait for one is a fault of the caller.
    void setKeySource(KeySource* source) {
        keys_ = source;
        typing_ = false;
        held_ = 0;
        resizeOwed_ = false;
    }
    void setPresenter(Presenter presenter) { presenter_ = presenter; }
    void setExitHook(ExitHook hook) { exitHook_ = hook; }
    // Where the size of a resized terminal is asked: a KeyResize read resizes the screen
    // to it before the key goes to the screen. nullptr: the size stays.
    using SizeSource = ScreenSize (*)();
    void setSizeSource(SizeSource source) { sizeSource_ = source; }
    ExitHook exitHook() const { return exitHook_; }

    // ---- The screen writer ----
    void resetScreen();  // blank screen, attribute 0x07, whole-screen window, cursor (1,1)
    // A screen of the new size (screenSizeFor: never below 80 x 25): the cells that both sizes have keep
    // what they held, the rest is blank; a window set inside the whole screen stays where
    // it fits, else the whole new screen is the window; the attribute,
    // the cursor, the beeps and the message line's rest are kept. A screen whose layout
    // follows the size draws itself afresh when it sees the change.
    void resize(int columns, int rows);
    // The screen as it was before the last resize that changed the size: a screen that
    // carries what it showed (a scrolled list) over to the new size reads it here.
    const Screen& previousScreen() const { return previous_; }
    void captureDisplayState();
    void setNormalColours();
    void setHighlightColours();
    void setColours(bool highlighted);  // the highlight colours, or the normal ones
    void gotoCell(int column, int row);
    void setWindow(int left, int top, int right, int bottom);
    void gotoWindowCell(int column, int row);
    int whereColumn() const;
    int whereRow() const;
    void writeText(const std::string& text);
    // One character beyond code page 437 at the cursor, taking columns (1 or 2) cells;
    // fallback is the byte a terminal without UTF-8 shows in its first cell. A double-width
    // character that does not fit before the window's right edge is written as a blank.
    void writeCharacter(char32_t c, int columns, std::uint8_t fallback);
    void writeAt(int column, int row, const std::string& text);  // gotoCell, then writeText
    void writeRow(int row, const std::string& text);
    // A row laid out for 80 columns, widened to the screen's width at column at
    // (widenedRow): by default a frame row, its right-hand edge at the screen's.
    void writeWideRow(int row, const std::string& text, int at = ScreenColumns - 1);
    // A text of at most 78 columns on a framed screen's row, from column 2 and blank-padded
    // to the frame's inner edge; centred: the padding shared out on both sides as at 80
    // columns, so that a centred text stays centred on a wider screen.
    void writeInside(int row, const std::string& text, bool centred = false);
    void writeCentred(int row, const std::string& text);
    // Centred on a row of width columns from column 1 (a screen 80 wide unless it follows
    // the console's width).
    void writeCentredHighlighted(int row, const std::string& text, int width = ScreenColumns);
    void clearScreen();
    void clearRow(int row);
    void clearRows(int first, int last);
    void drawBox(int column, int row, int width, int height);
    void showCursor();
    void hideCursor();
    // The time at the right-hand end of row 2 (endField: row 3), column 69 of 80.
    void showClock(bool endField);
    void beep();
    void errorBeep();  // beep, when the settings ask for beeps on errors
    // Writes the row at the cursor in the normal or highlight colours by each character's
    // lit, then blanks up to width columns in the colours of fill (false: normal).
    void drawRow(const DrawnRow& row, bool fill, int width = ScreenColumns);
    // Text bytes (at most count) at the cursor as composeText makes them, in parts, so that
    // a row of any width is drawn whole; then blanks up to width columns.
    void drawText(const std::string& bytes, int count, int width);

    // Text of one screen row, one byte a cell (tests and the presenter read the cells this way).
    std::string rowText(int row) const;
    // The same row as a UTF-8 terminal shows it (code page 437 glyphs and the cells' characters).
    std::string rowUtf8(int row) const;
    std::uint8_t cellAttr(int column, int row) const;
    const Cell& cell(int column, int row) const { return screen.cell(column, row); }

    // Brings the terminal up to date: forced before every wait for a key, otherwise
    // throttled, so long work can call it freely. Does nothing without a presenter.
    void refreshScreen(bool force);
    // Every timed pause and flash: the terminal is brought up to date first, so what was
    // drawn before the wait is seen while it lasts. Keys typed meanwhile stay pending.
    void delay(int milliseconds);

    // ---- The message line ----
    // Shows text on the message line until a key is pressed (the key stays for the caller),
    // then puts the line back to rest.
    void showMessage(const std::string& text);
    // Row 25 holds text alone, from column 1 in the highlight colours, the rest of the row
    // blank: nothing of the row's rest (the viewer's line and path) stays beside a shorter
    // message. No wait; the colours are the normal ones after it, the cursor stays.
    void writeMessageLine(const std::string& text);
    // The message line at rest: text (as much as fits before the row's last column, drawn
    // as file text is, in the normal colours) stands on row 25 whenever no message does;
    // empty for a blank line.
    // Shown at once; the current colours and the cursor stay as they were. A screen drawn
    // afresh (clearScreen over row 25) starts with none.
    void setMessageLineRest(const std::string& text);
    void restMessageLine();  // row 25 back to rest after a message

    // ---- Key reading ----
    bool keyPending();
    bool waitKeyPending(int ms);  // forces a screen refresh first
    void flushKeyboard();
    // Every key read discards what was typed ahead of it, so a key pressed while the
    // program was busy never acts twice. A paste, and a character beyond ASCII, read as
    // one key of code -1.
    int readKey();
    // As readKey, for a text field: a paste reads as KeyPaste, a character beyond ASCII
    // (on a terminal that shows UTF-8) as its character key. A typed character or a paste
    // that arrived while the field waited leaves the keys that came with it pending, so
    // that the field takes each of them in turn; keys already waiting when the field began
    // to wait were typed while the program was busy, and only the first of them is read.
    // Any other read, a wait for a key and flushKeyboard discard what a typing run left.
    int readTextKey();
    // As readTextKey, but nothing typed ahead is discarded: for a screen whose work runs in
    // the background, so that every key arrives while it waits, none while it is busy.
    int readLiveKey();
    const std::string& pastedText() const;  // the text of the KeyPaste that readTextKey returned last
    MouseCell mouseCell() const;            // the cell of the mouse key read last
    // Enter, Up, Down or Esc, every other key skipped; a resize is given too, so that the
    // screen can draw itself afresh at the new size.
    int readChoiceKey();
    // What a wait for any key ends with: a key pressed (still pending, for the caller to
    // read), a resize (the console has the new size; the wait has not ended), or the time
    // ran out.
    enum class Wait { Key, Resized, TimedOut };
    // Waits up to ms (negative: forever) for a key pressed. A mouse key is no key press:
    // the wheel or a click never ends a wait for any key, it is read and dropped. A resize
    // taken on the way is owed to the screen: the read after the key pressed gives it
    // (KeyResize), so that the screen behind the wait draws itself afresh.
    Wait waitForKeyPress(int ms = -1);
    void waitForKey();  // waits until a key is pressed (resizes taken on the way); does not read it
    // readKey, where any key will do: mouse keys and resizes are skipped.
    int readKeyPress();
    // How often long work looks at the keys of the source in use (0 without one).
    int keyLookIntervalMs() const;
    // Reads every key already typed, one readKey at a time (each read discards the rest of
    // what was typed with it), and hands each to take.
    template <typename Take>
    void readPendingKeys(Take take) {
        while (keyPending()) take(readKey());
    }

private:
    Cell& cellAt(int column, int row) { return screen.cell(column, row); }
    bool onScreen(int column, int row) const;
    void scrollWindowUp();
    void lineFeed();
    void setPair(std::uint8_t pair);
    int centreColumn(const std::string& text, int width) const;
    enum class TypeAhead { Discard, Keep };
    int readAnyKey(bool text, TypeAhead typeAhead = TypeAhead::Discard);
    void endTypingRun();
    void takeResize();

    const Settings& settings_;
    KeySource* keys_ = nullptr;
    Presenter presenter_ = nullptr;
    ExitHook exitHook_ = nullptr;
    SizeSource sizeSource_ = nullptr;
    // The last key readTextKey gave was typed into a field; what came with it is pending.
    bool typing_ = false;
    // A key press that a wait for any key has read from the source to tell it from a mouse
    // key; the next read gives it, as if it were still pending. 0 for none.
    int held_ = 0;
    bool resizeOwed_ = false;  // a wait for any key took a resize the screens have not read
    Screen previous_;
};

}  // namespace tvx
