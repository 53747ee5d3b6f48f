#include "console/editor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "engine/startpath.h"
#include "platform/keys.h"
#include "platform/unicode.h"

namespace tvx {

namespace {

// A field's text as the characters it shows: on a console that shows UTF-8 each
// well-formed UTF-8 sequence is one character, every other byte one by itself (as it is
// everywhere on a console that does not). Positions are 1-based, as the field's cursor.
class FieldText {
public:
    FieldText(const std::string& text, bool unicode) : text_(&text) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const int size = static_cast<int>(text.size());
        for (int at = 0; at < size;) {
            char32_t c = 0;
            const int n = unicode && bytes[at] >= 0x80 ? decodeUtf8(bytes + at, size - at, c) : 0;
            Char ch{static_cast<std::size_t>(at), static_cast<std::uint8_t>(n > 0 ? n : 1), 1, n > 0 ? c : 0};
            if (n > 0) {
                const int columns = characterColumns(c);
                if (columns == 2) ch.columns = 2;
                if (columns == 0) ch.c = U' ';  // a character the terminal cannot show: one blank
            }
            chars_.push_back(ch);
            at += ch.bytes;
        }
        before_.assign(chars_.size() + 1, 0);
        for (std::size_t k = 0; k < chars_.size(); ++k) before_[k + 1] = before_[k] + chars_[k].columns;
    }

    int length() const { return static_cast<int>(chars_.size()); }
    // The byte where the character at position starts (the text's end past its last; a
    // position before the first is the first).
    std::size_t offset(int position) const {
        if (position > length()) return text_->size();
        return position < 1 ? 0 : chars_[static_cast<std::size_t>(position - 1)].at;
    }
    int columnsOf(int position) const { return chars_[static_cast<std::size_t>(position - 1)].columns; }
    // The cells before position, counted from the text's start; a position past the end
    // stands that many single cells after it.
    int cellsBefore(int position) const {
        const int last = length() + 1;
        return before_[static_cast<std::size_t>(std::clamp(position, 1, last) - 1)] + std::max(0, position - last);
    }
    int cells() const { return before_.back(); }

    // Writes the characters at positions from up to (not including) to, at the cursor.
    void write(Console& con, int from, int to) const {
        std::string run;  // bytes written as they are
        for (int p = std::max(from, 1); p < to && p <= length(); ++p) {
            const Char& ch = chars_[static_cast<std::size_t>(p - 1)];
            if (ch.c == 0 || ch.c < 0x80) {
                run += ch.c == 0 ? (*text_)[ch.at] : static_cast<char>(ch.c);
                continue;
            }
            con.writeText(run);
            run.clear();
            // A terminal without UTF-8 never gets such a character; '?' stands in.
            con.writeCharacter(ch.c, ch.columns, '?');
        }
        con.writeText(run);
    }

    // The last position after from whose characters all fit in columns cells.
    int fittingEnd(int from, int columns) const {
        int to = std::max(from, 1);
        while (to <= length() && cellsBefore(to + 1) - cellsBefore(from) <= columns) ++to;
        return to;
    }

private:
    struct Char {
        std::size_t at;
        std::uint8_t bytes;
        std::uint8_t columns;
        char32_t c;  // 0: the byte itself (a code page 437 glyph); else the character
    };
    const std::string* text_;
    std::vector<Char> chars_;
    std::vector<int> before_;
};

// The first text position a scrolling field shows: the cursor within its columns (at the
// end of the text also the cell after them, as in a field of fixed text), scrolled no
// further than that needs, and no columns left empty while text before them is hidden.
int firstShown(const FieldText& t, int first, int cursor, int columns) {
    const int end = t.length() + 1;
    const bool atEnd = cursor == end;
    first = std::min(first, end);
    while (first > 1 && t.cellsBefore(end) - t.cellsBefore(first - 1) <= columns) --first;
    auto shows = [&](int f) {
        return t.cellsBefore(atEnd ? cursor : cursor + 1) - t.cellsBefore(f) <= columns;
    };
    while (first < cursor && !shows(first)) ++first;
    first = std::min(first, cursor);
    return std::max(first, 1);
}

// The visible part of a scrolling field: its text in the field's colours, the columns
// after the text's end blank in the normal colours.
void drawShown(Console& con, const FieldText& t, int column, int row, int columns, int first, bool highlighted) {
    const int to = t.fittingEnd(first, columns);
    con.setColours(highlighted);
    con.gotoCell(column, row);
    t.write(con, first, to);
    con.setNormalColours();
    con.writeText(std::string(static_cast<std::size_t>(columns - (t.cellsBefore(to) - t.cellsBefore(first))), ' '));
    con.setColours(highlighted);
}

// The bytes and the cells of a typed character; no bytes for a key that types none (a
// character beyond ASCII types none on a console that does not show UTF-8).
std::string typedBytes(int key, bool unicode, int& columns) {
    columns = 1;
    if (key >= 32 && key <= 127) return std::string(1, static_cast<char>(key));
    if (!unicode || !isTypedCharacter(key)) return {};
    columns = characterColumns(keyCharacter(key));
    std::string bytes;
    appendUtf8(bytes, keyCharacter(key));
    return bytes;
}

}  // namespace

bool isTypedCharacter(int key) {
    return (key >= 32 && key <= 126) || (isCharacterKey(key) && characterColumns(keyCharacter(key)) > 0);
}

int fieldLength(const Console& con, const std::string& text) { return FieldText(text, con.display.unicode).length(); }

std::string fieldPrefix(const Console& con, const std::string& text, int count, int columns) {
    const FieldText t(text, con.display.unicode);
    const int to = std::min(t.fittingEnd(1, columns), std::max(count, 0) + 1);
    return text.substr(0, t.offset(to));
}

std::string fitFieldText(const Console& con, const std::string& text, int columns) {
    return fitPath(text, static_cast<std::size_t>(std::max(columns, 0)), con.pathCells());
}

void writeShownText(Console& con, const std::string& text) {
    const FieldText t(text, con.display.unicode);
    t.write(con, 1, t.length() + 1);
}

void writeFieldText(Console& con, const std::string& text, int columns, bool fill) {
    const FieldText t(text, con.display.unicode);
    const int to = t.fittingEnd(1, columns);
    t.write(con, 1, to);
    if (fill) con.writeText(std::string(static_cast<std::size_t>(columns - t.cellsBefore(to)), ' '));
}

void editField(Console& con, const FieldPlace& place, std::string& text, int& cursor, bool highlighted, int key) {
    FieldScroll scroll{cursor == FieldNotShown ? 0 : 1};
    FieldPlace fixed = place;
    fixed.maxLength = place.columns;
    editField(con, fixed, text, cursor, scroll, highlighted, key);
}

void editField(Console& con, const FieldPlace& place, std::string& text, int& cursor, FieldScroll& scroll,
               bool highlighted, int key) {
    const int column = place.column, row = place.row, columns = place.columns, maxLength = place.maxLength;
    con.hideCursor();
    con.setColours(highlighted);
    FieldText t(text, con.display.unicode);
    // A field of fixed text writes what each key changes; a scrolling one is drawn whole
    // once the key has acted, since any key may move what it shows.
    const bool scrolls = maxLength > columns;
    auto put = [&](int position) {  // the text from position to its end, where it stands
        if (scrolls) return;
        con.gotoCell(column + t.cellsBefore(position), row);
        t.write(con, position, t.length() + 1);
    };
    auto putBlanks = [&](int cells) {
        if (!scrolls) con.writeAt(column, row, std::string(static_cast<std::size_t>(cells), ' '));
    };
    const int limit = std::min(maxLength, MaxFieldLength);

    bool moved = true;
    if (scroll.first == 0) {
        putBlanks(t.cells());
        put(1);
        cursor = t.length() + 1;
        scroll.first = 1;
        moved = scrolls;  // a fixed field's cursor already stands after its text
    } else if (cursor <= maxLength + 1) {
        con.gotoCell(column + t.cellsBefore(cursor) - t.cellsBefore(scroll.first), row);
        int typedColumns = 1;
        const std::string typed = typedBytes(key, con.display.unicode, typedColumns);
        if (key == KeyRight) {
            if (cursor < t.length() + 1) ++cursor;
        } else if (key == KeyLeft) {
            if (cursor > 1) --cursor;
        } else if (key == KeyBackspace) {
            // Only a character that is there can go (a cursor past the end has none).
            if (cursor > 1 && cursor - 1 <= t.length()) {
                const int freed = t.columnsOf(cursor - 1);
                text.erase(t.offset(cursor - 1), t.offset(cursor) - t.offset(cursor - 1));
                t = FieldText(text, con.display.unicode);
                --cursor;
                put(cursor);
                if (!scrolls) {
                    con.setNormalColours();
                    con.writeText(std::string(static_cast<std::size_t>(freed), ' '));  // the cells it left
                    con.setColours(highlighted);
                }
            }
        } else if (key == 0) {
            putBlanks(t.cells());
            put(1);
        } else if (!typed.empty()) {
            // A fixed field's characters never reach past its columns.
            auto room = [&](int cellsNow) { return scrolls || cellsNow + typedColumns <= columns; };
            const bool blankAtEnd = t.length() >= maxLength && maxLength >= 1 &&
                                    text[t.offset(maxLength)] == ' ' && t.columnsOf(maxLength) == 1;
            if (blankAtEnd && (typedColumns == 1 || room(t.cells() - 1))) {
                text.erase(t.offset(maxLength), 1);
                t = FieldText(text, con.display.unicode);
                if (cursor == maxLength + 1) cursor = maxLength;
            }
            if (t.length() < limit && room(t.cells())) {
                const int at = std::min(cursor, t.length() + 1);
                text.insert(t.offset(at), typed);
                t = FieldText(text, con.display.unicode);
                put(cursor);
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
            scroll.first = firstShown(t, scroll.first, cursor, columns);
            drawShown(con, t, column, row, columns, scroll.first, highlighted);
        }
        con.gotoCell(column + t.cellsBefore(cursor) - t.cellsBefore(scroll.first), row);
    }
    con.showCursor();
    con.setNormalColours();
}

bool pasteIntoField(const Console& con, int key, bool (*accepts)(int), const std::function<void(int)>& type) {
    if (key != KeyPaste) return false;
    const std::string& pasted = con.pastedText();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pasted.data());
    const int size = static_cast<int>(pasted.size());
    for (int at = 0; at < size;) {
        const std::uint8_t b = bytes[at];
        if (b == '\r' || b == '\n') break;
        char32_t c = 0;
        const int n = con.display.unicode && b >= 0x80 ? decodeUtf8(bytes + at, size - at, c) : 0;
        at += n > 0 ? n : 1;
        // A control code, or a byte that is no character of its own, is left out.
        const int k = n > 0 ? characterKey(c) : b;
        if (!isTypedCharacter(k)) continue;
        if (!accepts || accepts(k)) type(k);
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
    if (text.size() > static_cast<std::size_t>(screen.columns - 2)) return;  // 78 of 80, more on a wider screen
    const int c = screen.cursorColumn, r = screen.cursorRow;
    writeMessageLine(text);
    setHighlightColours();
    // A resize shows the message again on the new last row; the screen behind it is drawn
    // afresh at the new size once the key has been read.
    while (waitForKeyPress() == Wait::Resized) {
        writeMessageLine(text);
        setHighlightColours();
    }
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
    gotoCell(1, screen.rows);
    // Cut by the cells its characters take, so that a path's last character stays whole.
    const auto shown = shownStart(screen.messageLineRest, static_cast<std::size_t>(Columns), pathCells()).size();
    drawText(screen.messageLineRest, static_cast<int>(shown), Columns);
    screen.attribute = attribute;
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

}  // namespace tvx
