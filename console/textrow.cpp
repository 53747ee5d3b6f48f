/*
 * Turns bytes or laid-out cells into characters with their column widths, then writes them to the
 * terminal. A DrawnRow is the meeting point: composeRow fills it, composeText prepares plain text
 * for composeRow, and drawRow and rowUtf8Text read it. Text longer than one row goes through
 * drawText, which cuts it with composedPart and composes and draws each part in turn.
 */
#include "console/textrow.h"

#include <algorithm>

#include "console/console.h"
#include "platform/unicode.h"

namespace tvx {

void composeRow(const std::uint8_t* cells, const std::uint8_t* source, const char32_t* chars, const bool* lit,
                int count, bool unicode, DrawnRow& row) {
    row.count = row.columns = 0;
    // row.chars holds ScreenColumns entries. Each pass below takes at least one cell per character
    // added, so this limit also keeps add within the array.
    if (count > ScreenColumns) count = ScreenColumns;
    auto add = [&row](const DrawnChar& d) {
        row.chars[row.count++] = d;
        row.columns += d.columns;
    };
    for (int k = 0; k < count;) {
        if (chars != nullptr && chars[k] != 0 && chars[k] != SecondCell) {
            // In this block cells is a number of cells and hides the parameter. A double-width
            // character whose second cell lies past count gets 1 here, so its width does not match
            // and it is replaced.
            const int cells = k + 1 < count && chars[k + 1] == SecondCell ? 2 : 1;
            const bool on = lit != nullptr && (lit[k] || (cells > 1 && lit[k + 1]));
            const int columns = unicode ? characterColumns(chars[k]) : 0;
            if (columns == cells) {
                add(DrawnChar{chars[k], static_cast<std::uint8_t>(cells), on});
            } else {
                // One the terminal cannot show, or shows in other columns than the layout's.
                for (int j = 0; j < cells; ++j) add(DrawnChar{j == 0 && (columns > 0 || !unicode) ? U'?' : U' ', 1, on});
            }
            k += cells;
            continue;
        }
        DrawnChar d{cells[k], 1, lit != nullptr && lit[k]};
        int taken = 1;
        char32_t c = 0;
        // The count - k limit keeps the decoder inside the row; length 0 leaves the byte to be
        // drawn as its cell.
        const int length = unicode && source != nullptr && source[k] >= 0x80 ? decodeUtf8(source + k, count - k, c) : 0;
        if (length > 0) {
            taken = length;
            const int shown = characterColumns(c);  // as shownColumns: a blank cell for one not shown
            d.ch = shown > 0 ? c : U' ';
            // A three-byte character two columns wide takes 3 cells but adds 2 to row.columns;
            // drawRow can fill the column left over.
            d.columns = static_cast<std::uint8_t>(shown > 0 ? shown : 1);
            for (int j = 1; j < length && lit != nullptr; ++j) d.lit = d.lit || lit[k + j];
        }
        add(d);
        k += taken;
    }
}

int composedPart(const std::uint8_t* source, int count) {
    if (count <= ScreenColumns) return count;
    auto inside = [source](int k) { return (source[k] & 0xC0) == 0x80; };
    // source[n] would be the next part's first byte, so n steps back while that is a continuation
    // byte. A three-byte sequence starting at ScreenColumns - 1 gives a part of ScreenColumns - 1
    // cells.
    int n = ScreenColumns;
    while (n > ScreenColumns - 3 && inside(n)) --n;
    return inside(n) ? ScreenColumns : n;  // no sequence is that long: the bytes are no UTF-8
}

void composeText(const std::string& bytes, int count, bool unicode, DrawnRow& row) {
    std::uint8_t cells[ScreenColumns], source[ScreenColumns];
    const int n = static_cast<int>(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(count, 0))));
    // n may exceed ScreenColumns; the arrays are filled only that far, and composeRow cuts its
    // count to match.
    for (int k = 0; k < n && k < ScreenColumns; ++k) {
        source[k] = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(k)]);
        const std::uint8_t c = source[k] & 0x7F;
        cells[k] = c < 0x20 || c == 0x7F ? ' ' : c;
    }
    composeRow(cells, source, nullptr, n, unicode, row);
}

void Console::drawRow(const DrawnRow& row, bool fill, int width) {
    std::string run;  // characters of the same colours, written at once
    bool runLit = false;
    auto flush = [&] {
        if (run.empty()) return;
        setColours(runLit);
        writeText(run);
        run.clear();
    };
    for (int k = 0; k < row.count; ++k) {
        const DrawnChar& d = row.chars[k];
        // Flush before runLit changes, since the pending run is written in the old colours.
        if (d.lit != runLit) flush();
        runLit = d.lit;
        if (d.ch < 0x80) {
            run += static_cast<char>(d.ch);
        } else {
            // The pending run must go out first to keep the characters in order.
            flush();
            setColours(d.lit);
            // A terminal without UTF-8 never gets such a character; '?' stands in.
            writeCharacter(d.ch, d.columns, '?');
        }
    }
    flush();
    if (row.columns < width) {
        setColours(fill);
        writeText(std::string(static_cast<std::size_t>(width - row.columns), ' '));
    }
}

void Console::drawText(const std::string& bytes, int count, int width) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(bytes.data());
    count = static_cast<int>(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(count, 0))));
    int columns = 0;
    for (int done = 0, n = 0; done < count; done += n) {
        n = composedPart(source + done, count - done);
        DrawnRow row;
        composeText(bytes.substr(static_cast<std::size_t>(done), static_cast<std::size_t>(n)), n, display.unicode, row);
        // Width 0 stops drawRow padding each part; the padding follows once, after the last.
        drawRow(row, false, 0);
        columns += row.columns;
    }
    setNormalColours();
    if (columns < width) writeText(std::string(static_cast<std::size_t>(width - columns), ' '));
}

std::string rowUtf8Text(const DrawnRow& row) {
    // Blanks standing in for characters that cannot be shown are dropped here too; an all-blank
    // row gives an empty string.
    int count = row.count;
    while (count > 0 && row.chars[count - 1].ch == U' ') --count;
    std::string text;
    for (int k = 0; k < count; ++k) appendUtf8(text, row.chars[k].ch);
    return text;
}

}  // namespace tvx
