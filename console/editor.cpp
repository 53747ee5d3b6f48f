#include "console/editor.h"

#include <algorithm>

#include "console/console.h"

namespace tvx {

namespace {

// The first text position a scrolling field shows: the cursor within its columns (at the
// end of the text also the cell after them, as in a field of fixed text), scrolled no
// further than that needs, and no columns left empty while text before them is hidden.
int firstShown(int first, int cursor, int length, int columns) {
    const bool atEnd = cursor == length + 1;
    first = std::min(first, std::max(1, length - columns + 1));
    first = std::max(first, cursor - columns + (atEnd ? 0 : 1));
    first = std::min(first, cursor);
    return std::max(first, 1);
}

// The visible part of a scrolling field: its text in the field's colours, the columns
// after the text's end blank in the normal colours.
void drawShown(Console& con, const std::string& text, int column, int row, int columns, int first, bool highlighted) {
    std::string shown;
    if (static_cast<std::size_t>(first - 1) < text.size())
        shown = text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(columns));
    con.setColours(highlighted);
    con.writeAt(column, row, shown);
    con.setNormalColours();
    con.writeText(std::string(static_cast<std::size_t>(columns) - shown.size(), ' '));
    con.setColours(highlighted);
}

}  // namespace

void editField(Console& con, std::string& text, int column, int row, int& cursor, int width, bool highlighted,
               int key) {
    FieldScroll scroll{cursor == FieldNotShown ? 0 : 1};
    editField(con, text, column, row, cursor, width, width, scroll, highlighted, key);
}

void editField(Console& con, std::string& text, int column, int row, int& cursor, int columns, int maxLength,
               FieldScroll& scroll, bool highlighted, int key) {
    con.hideCursor();
    con.setColours(highlighted);
    auto len = [&] { return static_cast<int>(text.size()); };
    // A field of fixed text writes what each key changes; a scrolling one is drawn whole
    // once the key has acted, since any key may move what it shows.
    const bool scrolls = maxLength > columns;
    auto put = [&](int position, const std::string& s) {
        if (!scrolls) con.writeAt(column + position - 1, row, s);
    };
    const int limit = std::min(maxLength, MaxFieldLength);

    bool moved = true;
    if (scroll.first == 0) {
        put(1, std::string(text.size(), ' '));
        put(1, text);
        cursor = len() + 1;
        scroll.first = 1;
        moved = scrolls;  // a fixed field's cursor already stands after its text
    } else if (cursor <= maxLength + 1) {
        con.gotoCell(column + cursor - scroll.first, row);
        if (key == KeyRight) {
            if (cursor < len() + 1) ++cursor;
        } else if (key == KeyLeft) {
            if (cursor > 1) --cursor;
        } else if (key == KeyBackspace) {
            // Only a character that is there can go (a cursor past the end has none).
            if (cursor > 1 && cursor - 1 <= len()) {
                text.erase(static_cast<std::size_t>(cursor - 2), 1);
                --cursor;
                put(cursor, text.substr(static_cast<std::size_t>(cursor - 1)));
                if (!scrolls) {
                    con.setNormalColours();
                    con.writeText(" ");
                    con.setColours(highlighted);
                }
            }
        } else if (key == 0) {
            put(1, std::string(text.size(), ' '));
            put(1, text);
        } else if (key >= 32 && key <= 127) {
            if (len() >= maxLength && maxLength >= 1 && text[static_cast<std::size_t>(maxLength - 1)] == ' ') {
                text.erase(static_cast<std::size_t>(maxLength - 1), 1);
                if (cursor == maxLength + 1) cursor = maxLength;
            }
            if (len() < limit) {
                std::size_t at = std::min(static_cast<std::size_t>(cursor - 1), text.size());
                text.insert(at, 1, static_cast<char>(key));
                put(cursor, text.substr(std::min(static_cast<std::size_t>(cursor - 1), text.size())));
                ++cursor;
            }
        } else {
            moved = false;
        }
    } else {
        moved = false;
    }
    if (moved) {
        if (scrolls) {
            scroll.first = firstShown(scroll.first, cursor, len(), columns);
            drawShown(con, text, column, row, columns, scroll.first, highlighted);
        }
        con.gotoCell(column + cursor - scroll.first, row);
    }
    con.showCursor();
    con.setNormalColours();
}

bool pasteIntoField(const Console& con, int key, bool (*accepts)(int), const std::function<void(int)>& type) {
    if (key != KeyPaste) return false;
    for (unsigned char c : con.pastedText()) {
        if (c == '\r' || c == '\n') break;
        if (c < 32 || c > 126) continue;  // a control code, or a byte of a non-ASCII character
        if (!accepts || accepts(c)) type(c);
    }
    return true;
}

void Console::writeMessageLine(const std::string& text) {
    const int c = screen.cursorColumn, r = screen.cursorRow;
    setNormalColours();
    clearRow(screen.rows);
    setHighlightColours();
    writeAt(1, screen.rows, text);
    setNormalColours();
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

void Console::showMessage(const std::string& text) {
    if (text.size() > 78) return;
    const int c = screen.cursorColumn, r = screen.cursorRow;
    writeMessageLine(text);
    setHighlightColours();
    waitForKey();
    setNormalColours();
    restMessageLine();
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

void Console::setMessageLineRest(const std::string& text) {
    screen.messageLineRest = text;
    restMessageLine();
}

void Console::restMessageLine() {
    const int Columns = screen.columns - 1;  // column 80 of row 25 is never written: nothing scrolls
    const std::uint8_t attribute = screen.attribute;
    const int c = screen.cursorColumn, r = screen.cursorRow;
    setNormalColours();
    DrawnRow row;
    composeText(screen.messageLineRest, Columns, display.unicode, row);
    gotoCell(1, screen.rows);
    drawRow(row, false, Columns);
    screen.attribute = attribute;
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

}  // namespace tvx
