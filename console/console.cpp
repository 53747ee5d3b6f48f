/*
 * Keeps the screen as a grid of cells in memory, with a cursor, a current attribute and a window
 * that bounds wrapping and scrolling. Text and frames are written into those cells, and nothing
 * reaches the terminal until refreshScreen hands a view of them to the presenter. Waiting for a
 * key refreshes first, so what was drawn is visible while the program blocks. Key reading shares
 * three pieces of state: a key held back by waitForKeyPress, a resize still owed to the caller,
 * and whether a run of typing is under way. The last decides whether keys typed ahead are kept or
 * dropped.
 */
#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/settings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/unicode.h"

namespace tvx {

namespace {

// Has static lifetime, so pastedText can return a reference to it when there is no key source.
const std::string noText;

}  // namespace

Console::Console(const Settings& settings, int columns, int rows) : screen(columns, rows), settings_(settings) {}

bool Console::onScreen(int column, int row) const {
    return column >= 1 && column <= screen.columns && row >= 1 && row <= screen.rows;
}

// Copies from the top row down, so each row is read before it is overwritten. The window's top row
// is lost, the bottom one becomes blanks in the current attribute, and cells outside the window
// stay as they are.
void Console::scrollWindowUp() {
    for (int r = screen.windowTop; r < screen.windowBottom; ++r)
        for (int c = screen.windowLeft; c <= screen.windowRight; ++c) cellAt(c, r) = cellAt(c, r + 1);
    for (int c = screen.windowLeft; c <= screen.windowRight; ++c)
        cellAt(c, screen.windowBottom) = Cell{' ', screen.attribute};
}

void Console::lineFeed() {
    // The test is >= because gotoCell may have put the cursor below the window; such a cursor is
    // brought back to the window's bottom row.
    if (screen.cursorRow >= screen.windowBottom) {
        scrollWindowUp();
        screen.cursorRow = screen.windowBottom;
    } else {
        ++screen.cursorRow;
    }
}

void Console::setPair(std::uint8_t pair) {
    // Foreground sets bits 0-3, background bits 4-6; blink is never set.
    screen.attribute = static_cast<std::uint8_t>((screen.attribute & 0x80) | (pair & 0x7F));
}

void Console::resetScreen() { screen = Screen(screen.columns, screen.rows); }

// Builds a fresh screen of the size screenSizeFor allows and carries the old state over to it. An
// unchanged size returns early and leaves everything alone, the window included.
void Console::resize(int columns, int rows) {
    const ScreenSize size = screenSizeFor({columns, rows});
    Screen fresh(size.columns, size.rows);
    if (fresh.columns == screen.columns && fresh.rows == screen.rows) return;
    // What the cells held stays at the top left until the screen is drawn afresh.
    for (int r = 1; r <= std::min(screen.rows, fresh.rows); ++r)
        for (int c = 1; c <= std::min(screen.columns, fresh.columns); ++c) fresh.cell(c, r) = screen.cell(c, r);
    fresh.attribute = screen.attribute;
    fresh.beepCount = screen.beepCount;
    fresh.cursorVisible = screen.cursorVisible;
    // Clamped so that the cursor stays on a screen that has become smaller.
    fresh.cursorColumn = std::min(screen.cursorColumn, fresh.columns);
    fresh.cursorRow = std::min(screen.cursorRow, fresh.rows);
    fresh.messageLineRest = screen.messageLineRest;
    // A window a screen has set stays where it fits (the search's list of files goes on in
    // it); the whole screen stays the whole screen.
    const bool whole = screen.windowLeft == 1 && screen.windowTop == 1 && screen.windowRight == screen.columns &&
                       screen.windowBottom == screen.rows;
    if (!whole && screen.windowRight <= fresh.columns && screen.windowBottom <= fresh.rows) {
        fresh.windowLeft = screen.windowLeft;
        fresh.windowTop = screen.windowTop;
        fresh.windowRight = screen.windowRight;
        fresh.windowBottom = screen.windowBottom;
    }
    // Everything needed from the old screen must have been read by now, as the move empties it.
    previous_ = std::move(screen);
    screen = std::move(fresh);
}

void Console::captureDisplayState() {
    // A terminal starts in its default colours with the cursor shown.
    display.startAttribute = 0x07;
    display.cursorShown = true;
}

void Console::setNormalColours() {
    int s = settings_.utility.colourScheme;
    // A scheme number outside 0 to 19 leaves the current attribute as it is instead of reading
    // past the table.
    if (s >= 0 && s < 20) setPair(ColourSchemeTable[s].normal);
}

void Console::setHighlightColours() {
    int s = settings_.utility.colourScheme;
    if (s >= 0 && s < 20) setPair(ColourSchemeTable[s].highlight);
}

void Console::setColours(bool highlighted) {
    if (highlighted) setHighlightColours();
    else setNormalColours();
}

// Takes screen coordinates from 1, which may lie outside the window. A cell off the screen is
// ignored and the cursor stays where it was.
void Console::gotoCell(int column, int row) {
    if (!onScreen(column, row)) return;
    screen.cursorColumn = column;
    screen.cursorRow = row;
}

// The edges are inclusive screen coordinates. An empty rectangle or one that leaves the screen is
// ignored whole; an accepted one sends the cursor to its top left cell.
void Console::setWindow(int left, int top, int right, int bottom) {
    if (left == 0 || top == 0 || left > right || top > bottom) return;
    if (left < 1 || top < 1 || right > screen.columns || bottom > screen.rows) return;
    screen.windowLeft = left;
    screen.windowTop = top;
    screen.windowRight = right;
    screen.windowBottom = bottom;
    screen.cursorColumn = left;
    screen.cursorRow = top;
}

void Console::gotoWindowCell(int column, int row) {
    if (column <= 0 || row <= 0) return;
    // Window coordinates also count from 1: with the window's left edge at 5, column 3 is screen
    // column 7.
    int c = screen.windowLeft + column - 1, r = screen.windowTop + row - 1;
    if (c > screen.windowRight || r > screen.windowBottom) return;
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

int Console::whereColumn() const { return screen.cursorColumn - screen.windowLeft + 1; }
int Console::whereRow() const { return screen.cursorRow - screen.windowTop + 1; }

// Carriage return changes only the column and line feed only the row, so a new line needs both.
// The wrap comes directly after a character in the window's last column, not before the next one;
// filling the bottom right cell therefore scrolls the window.
void Console::writeText(const std::string& text) {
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
            // Moves back without erasing and stops at the window's left edge.
            if (screen.cursorColumn > screen.windowLeft) --screen.cursorColumn;
            continue;
        default:
            break;
        }
        // A cursor placed outside the window still writes where it stands.
        if (onScreen(screen.cursorColumn, screen.cursorRow))
            cellAt(screen.cursorColumn, screen.cursorRow) = Cell{ch, screen.attribute};
        ++screen.cursorColumn;
        if (screen.cursorColumn > screen.windowRight) {
            screen.cursorColumn = screen.windowLeft;
            lineFeed();
        }
    }
}

// Stores the character itself for rowUtf8 and the fallback byte for rowText. Moves and wraps the
// cursor as writeText does.
void Console::writeCharacter(char32_t c, int columns, std::uint8_t fallback) {
    const bool inside = onScreen(screen.cursorColumn, screen.cursorRow);
    // A two-column character cannot be split over two rows. In the last column a blank is written
    // in its place, which also wraps the cursor.
    if (columns == 2 && screen.cursorColumn >= screen.windowRight) {
        writeText(" ");
        return;
    }
    if (inside) cellAt(screen.cursorColumn, screen.cursorRow) = Cell{fallback, screen.attribute, c};
    if (columns == 2) {
        ++screen.cursorColumn;
        // The earlier test of the first cell is enough: the cursor was left of the window's right
        // edge, so the second cell is on the screen too. The marker lets rowUtf8 skip this cell.
        if (inside) cellAt(screen.cursorColumn, screen.cursorRow) = Cell{' ', screen.attribute, SecondColumn};
    }
    ++screen.cursorColumn;
    if (screen.cursorColumn > screen.windowRight) {
        screen.cursorColumn = screen.windowLeft;
        lineFeed();
    }
}

// The cell must be on the screen; otherwise gotoCell does nothing and the text goes to the
// cursor's present place.
void Console::writeAt(int column, int row, const std::string& text) {
    gotoCell(column, row);
    writeText(text);
}

void Console::writeRow(int row, const std::string& text) { writeAt(1, row, text); }

void Console::writeWideRow(int row, const std::string& text, int at) {
    writeRow(row, widenedRow(text, screen.columns, at));
}

void Console::writeInside(int row, const std::string& text, bool centred) {
    const std::size_t inner = static_cast<std::size_t>(screen.columns - 2);
    std::string inside = text;
    // The text is first cut or padded to the inside of a standard row, so centring shifts the
    // whole row and not just its visible words. The second resize fits it to the real width, which
    // keeps the frame's right column intact.
    inside.resize(ScreenColumns - 2, ' ');
    if (centred) inside.insert(0, static_cast<std::size_t>(extraColumns() / 2), ' ');
    inside.resize(inner, ' ');
    writeAt(2, row, inside);
}

int Console::centreColumn(const std::string& text, int width) const {
    // Column 39 of 80: the middle of a row of any width, as the 80-column one has it.
    int c = width / 2 - 1 - static_cast<int>(text.size()) / 2;
    // With width 80, a text of 10 characters starts at 40 - 1 - 5 = 34. One too long to centre
    // starts at column 1.
    return c < 1 ? 1 : c;
}

void Console::writeCentred(int row, const std::string& text) {
    gotoCell(centreColumn(text, ScreenColumns), row);
    setNormalColours();
    writeText(text);
    hideCursor();
}

void Console::writeCentredHighlighted(int row, const std::string& text, int width) {
    gotoCell(centreColumn(text, width), row);
    setHighlightColours();
    writeText(text);
    // Puts the normal colours back so that later writes are not highlighted.
    setNormalColours();
    hideCursor();
}

// Clears only the window. The rest of the message line is forgotten only when the window reaches
// the last row.
void Console::clearScreen() {
    if (screen.windowBottom == screen.rows) screen.messageLineRest.clear();
    for (int r = screen.windowTop; r <= screen.windowBottom; ++r)
        for (int c = screen.windowLeft; c <= screen.windowRight; ++c) cellAt(c, r) = Cell{' ', screen.attribute};
    screen.cursorColumn = screen.windowLeft;
    screen.cursorRow = screen.windowTop;
}

// Works on the whole screen row whatever the window is, and leaves the cursor where it stands.
void Console::clearRow(int row) {
    if (row < 1 || row > screen.rows) return;
    // Direct cell writes: the last column of the last row stays untouched, so nothing scrolls.
    int last = row == screen.rows ? screen.columns - 1 : screen.columns;
    for (int c = 1; c <= last; ++c) cellAt(c, row) = Cell{' ', screen.attribute};
}

void Console::clearRows(int first, int last) {
    for (int r = first; r <= last; ++r) clearRow(r);
}

// The middle rows are written with blanks between the sides, so whatever was inside is erased. A
// height of 2 gives just the top and bottom lines.
void Console::drawBox(int column, int row, int width, int height) {
    if (width < 2 || height < 2 || width > screen.columns) return;
    const auto w = static_cast<std::size_t>(width);
    writeAt(column, row, frameLine('\xC9', '\xCD', '\xBB', w));
    for (int r = row + 1; r <= row + height - 2; ++r) writeAt(column, r, frameLine('\xBA', ' ', '\xBA', w));
    writeAt(column, row + height - 1, frameLine('\xC8', '\xCD', '\xBC', w));
}

void Console::showCursor() { screen.cursorVisible = display.cursorShown; }
void Console::hideCursor() { screen.cursorVisible = false; }

void Console::showClock(bool endField) {
    TimeOfDay t = timeOfDay();
    const char* suffix = t.hour < 12 ? " AM" : " PM";
    int hour = t.hour > 12 ? t.hour - 12 : t.hour;
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%02d:%02d%s", hour, t.minute, t.second, suffix);
    // The text has 11 characters, so on 80 columns it fills 69 to 79 and leaves the last column
    // free.
    gotoCell(screen.columns - 11, endField ? 3 : 2);
    writeText(text);
}

void Console::beep() { writeText("\x07"); }

void Console::errorBeep() {
    if (settings_.utility.beepOnErrors) beep();
}

std::string Console::rowText(int row) const {
    std::string s(static_cast<std::size_t>(screen.columns), ' ');
    if (row < 1 || row > screen.rows) return s;
    for (int c = 1; c <= screen.columns; ++c) s[static_cast<std::size_t>(c - 1)] = static_cast<char>(cell(c, row).ch);
    return s;
}

std::string Console::rowUtf8(int row) const {
    std::string s;
    if (row < 1 || row > screen.rows) return std::string(static_cast<std::size_t>(screen.columns), ' ');
    for (int c = 1; c <= screen.columns; ++c) {
        const Cell& x = cell(c, row);
        // The character in the cell before already covers this column.
        if (x.text == SecondColumn) continue;
        appendUtf8(s, x.text != 0 ? x.text : Cp437Unicode[x.ch]);
    }
    return s;
}

std::uint8_t Console::cellAttr(int column, int row) const { return cell(column, row).attr; }

void Console::refreshScreen(bool force) {
    if (!presenter_) return;
    // The view points into the screen's own cells, so it holds only until the screen is replaced,
    // as resize does.
    CellView view{screen.cells.data(), screen.columns,      screen.rows,
                  screen.cursorColumn, screen.cursorRow,    screen.cursorVisible,
                  screen.beepCount};
    presenter_(view, force);
}

void Console::delay(int milliseconds) {
    refreshScreen(true);
    sleepMs(milliseconds);
}

// ---- Key reading ----------------------------------------------------------------------

namespace {

// A key that types text into a field.
bool typesText(int key) { return (key >= 32 && key <= 126) || key == KeyPaste || isCharacterKey(key); }

}  // namespace

// Keys left over from typing into a field must not act as commands in the next read that takes no
// text.
void Console::endTypingRun() {
    if (typing_) flushKeyboard();
}

void Console::takeResize() {
    if (!sizeSource_) return;
    const ScreenSize size = sizeSource_();
    resize(size.columns, size.rows);
}

// All key reads come through here. A held key goes first, then an owed resize, then the key
// source.
int Console::readAnyKey(bool text, TypeAhead typeAhead) {
    if (!text) endTypingRun();
    // Must be asked before the wait, after which a key is there in any case. It tells a key typed
    // before this read began from one typed in answer to it.
    const bool typedWhileBusy = !(text && typing_) && keyPending();
    waitKeyPending(-1);
    if (held_ == 0 && resizeOwed_) {
        // waitForKeyPress has already given the screen its new size, so only the report is left to
        // make.
        resizeOwed_ = false;
        return KeyResize;
    }
    int k = held_;
    held_ = 0;
    if (k == 0) k = keys_->read();
    // A resize is typed by no one: the keys after it stay, and a typing run goes on. The
    // screen takes the new size before the key reaches the screens.
    if (k == KeyResize) {
        takeResize();
        return k;
    }
    // A character the console cannot show is still typing: what came with it stays.
    typing_ = text && typesText(k);
    if (!text && k == KeyPaste) k = KeyOther;
    if (isCharacterKey(k) && (!text || !display.unicode)) k = KeyOther;
    // A key typed in answer to a text read starts a run, and the keys queued behind it stay. A
    // command key, or a first key that was already waiting, drops them.
    if (typeAhead == TypeAhead::Discard && (!typing_ || typedWhileBusy)) keys_->flush();
    return k;
}

int Console::keyLookIntervalMs() const { return keys_ ? keys_->lookIntervalMs() : 0; }

bool Console::keyPending() { return held_ != 0 || resizeOwed_ || (keys_ && keys_->pending()); }

// A negative time waits without limit, which could never end without a key source, hence the
// exception. With a limit and no source it returns false at once.
bool Console::waitKeyPending(int ms) {
    refreshScreen(true);
    if (held_ != 0 || resizeOwed_) return true;
    if (!keys_) {
        if (ms < 0) throw std::logic_error("waiting for a key without a key source");
        return false;
    }
    return keys_->waitPending(ms);
}

// An owed resize survives the flush, so the caller still learns of it.
void Console::flushKeyboard() {
    typing_ = false;
    held_ = 0;
    if (keys_) keys_->flush();
}

namespace {

bool isMouseKey(int key) {
    return key == KeyWheelUp || key == KeyWheelDown || key == KeyClick || key == KeyDoubleClick;
}

}  // namespace

// Waits for a key press without consuming it: the next read gets it. Mouse keys are swallowed and
// a resize ends the wait.
Console::Wait Console::waitForKeyPress(int ms) {
    endTypingRun();
    const std::int64_t start = monotonicMs();
    for (;;) {
        int left = ms;
        // Counted from the start, so mouse keys do not prolong the wait: of 500 ms, 300 are left
        // after a wheel turn at 200.
        if (ms >= 0) left = static_cast<int>(std::max<std::int64_t>(0, start + ms - monotonicMs()));
        if (held_ != 0) return Wait::Key;
        // The source's own keys: a resize owed from before is no key to wait for.
        const bool owed = resizeOwed_;
        // Left set, it would make waitKeyPending return at once, and the read below would find no
        // key waiting.
        resizeOwed_ = false;
        const bool pending = waitKeyPending(left);
        resizeOwed_ = resizeOwed_ || owed;
        if (!pending) return Wait::TimedOut;
        // Read to be told apart; a key press is held for the caller's next read.
        const int k = keys_->read();
        if (k == KeyResize) {
            takeResize();
            resizeOwed_ = true;
            return Wait::Resized;
        }
        if (isMouseKey(k)) continue;
        held_ = k;
        return Wait::Key;
    }
}

// A resize does not end this wait, but it stays owed and is reported by a later read.
void Console::waitForKey() {
    while (waitForKeyPress(-1) != Wait::Key) {
    }
}

// A resize met here is dropped for the caller, though the screen has already taken its new size.
int Console::readKeyPress() {
    for (;;) {
        const int k = readKey();
        if (!isMouseKey(k) && k != KeyResize) return k;
    }
}

int Console::readKey() { return readAnyKey(false); }

int Console::readTextKey() { return readAnyKey(true); }

// Keeps the keys queued behind this one, so fast typing during live work is not lost.
int Console::readLiveKey() { return readAnyKey(true, TypeAhead::Keep); }

const std::string& Console::pastedText() const { return keys_ ? keys_->pasted() : noText; }
MouseCell Console::mouseCell() const { return keys_ ? keys_->mouseCell() : MouseCell{}; }

int Console::readChoiceKey() {
    for (;;) {
        int k = readKey();
        if (k == KeyResize) return k;
        if (k == KeyEnter || k == KeyUp || k == KeyDown || k == KeyEsc) {
            // Repeats of the choosing key must not answer whatever is asked next. A resize returns
            // above without this flush, as no choice has been made.
            flushKeyboard();
            return k;
        }
    }
}

}  // namespace tvx
