// The Formatted layout over the shapes a text's line ends take, compared with a plain
// forward layout written out here: the render and the fold place the bytes in its rows,
// the window cutter counts its rows, and the line stepping moves from one of its line
// starts to the next and back.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layout.h"
#include "engine/match.h"
#include "engine/search_loop.h"
#include "support/engine_state.h"

namespace tvx {
namespace {

using namespace test;

struct Row {
    int start;          // the row's first byte
    std::string cells;  // as shown, without trailing blanks
    int ended = -1;     // the byte that ended the row (filled it or ended its line)
    bool operator==(const Row& o) const { return start == o.start && cells == o.cells; }
};

std::ostream& operator<<(std::ostream& out, const Row& r) { return out << r.start << ":\"" << r.cells << "\""; }

// The rows of text from its first byte, one byte at a time. A TAB takes tab blanks; placing
// carries the blanks of a TAB that passes column 80 onto the next row, line stepping ends
// the line with that TAB instead. A CR ends the row. An LF (by its low seven bits) after a
// CR is an ordinary byte; right after a byte or a TAB that filled the row to its 80th cell
// it belongs to that row, so the next row starts after it; any other LF ends the row. The
// last row is the one the text ends in (possibly empty).
std::vector<Row> plainRows(const std::string& text, int tab, bool placing) {
    std::vector<Row> rows{{0, ""}};
    bool afterCr = false, filled = false;
    auto newRow = [&](int start) {
        rows.back().ended = start - 1;
        rows.push_back({start, ""});
    };
    auto addCell = [&](char c, int start) {  // true when the cell filled the row
        rows.back().cells += c;
        if (rows.back().cells.size() < 80) return false;
        newRow(start);
        return true;
    };
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        const int c = text[static_cast<std::size_t>(i)] & 0x7F;
        const bool wasAfterCr = afterCr, wasFilled = filled;
        afterCr = filled = false;
        if (c == '\n' && !wasAfterCr) {
            if (wasFilled) rows.back().start = i + 1;
            else newRow(i + 1);
        } else if (c == '\r') {
            newRow(i + 1);
            afterCr = true;
        } else if (c == '\t') {
            int left = tab;
            while (left > 0) {
                --left;
                if (addCell(' ', i + 1)) {
                    filled = left == 0;
                    if (!placing && left > 0) break;  // the line ends with the TAB
                }
            }
        } else {
            const char shown = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
            filled = addCell(shown, i + 1);
        }
    }
    for (Row& r : rows) r.cells.erase(r.cells.find_last_not_of(' ') + 1);
    return rows;
}

// The shapes line ends take. Rows: tab width 4; x80 stands for 80 x's.
struct Shape {
    const char* name;
    std::string text;
    std::vector<Row> rows;  // the placing rows, written out by hand
};

std::string xs(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

std::vector<Shape> shapes() {
    return {
        {"LF lines", "ab\ncd\nef", {{0, "ab"}, {3, "cd"}, {6, "ef"}}},
        {"CR LF lines", "ab\r\ncd\r\nef", {{0, "ab"}, {3, " cd"}, {7, " ef"}}},
        {"lone CRs", "ab\rcd\ref", {{0, "ab"}, {3, "cd"}, {6, "ef"}}},
        {"LF CR", "ab\n\rcd", {{0, "ab"}, {3, ""}, {4, "cd"}}},
        {"LF after 80 columns", xs(80) + "\ncd\nef", {{0, xs(80)}, {81, "cd"}, {84, "ef"}}},
        {"empty line after 80 columns", xs(80) + "\n\ncd", {{0, xs(80)}, {81, ""}, {82, "cd"}}},
        {"CR LF after 80 columns", xs(80) + "\r\ncd", {{0, xs(80)}, {80, ""}, {81, " cd"}}},
        {"LF after 160 columns", xs(160) + "\nab", {{0, xs(80)}, {80, xs(80)}, {161, "ab"}}},
        {"LF after a TAB that fills the row", xs(76) + "\t\nab", {{0, xs(76)}, {78, "ab"}}},
        {"LF after a TAB carried past column 80", xs(77) + "\t\nab", {{0, xs(77)}, {78, ""}, {79, "ab"}}},
        {"empty lines", "\n\nab\n\n\ncd\n", {{0, ""}, {1, ""}, {2, "ab"}, {5, ""}, {6, ""}, {7, "cd"}, {10, ""}}},
        {"top-bit LF and CR", "ab\x8a" "cd\x8d\x8a" "ef\x8a", {{0, "ab"}, {3, "cd"}, {6, " ef"}, {10, ""}}},
        {"mixed", "a\tb\nc\r\nd\re\n", {{0, "a    b"}, {4, "c"}, {6, " d"}, {9, "e"}, {11, ""}}},
    };
}

constexpr int ShapeTab = 4;

void load(const std::string& text) {
    std::memset(fileBytes, ' ', sizeof fileBytes);
    std::memcpy(fileBytes, text.data(), text.size());
}

std::string shownRow(const std::uint8_t* cells, int row) {
    std::string s(reinterpret_cast<const char*>(cells) + 80 * row, 80);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(LayoutShapes, ThePlainLayoutGivesTheRowsWrittenOut) {
    for (const Shape& s : shapes()) EXPECT_EQ(plainRows(s.text, ShapeTab, true), s.rows) << s.name;
}

TEST(LayoutShapes, RenderAndFoldPlaceThePlainRows) {
    tabWidth() = ShapeTab;
    prepareRequest("abc");
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        load(s.text);
        const std::vector<Row> rows = plainRows(s.text, ShapeTab, true);
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            renderFormattedWindow(0, static_cast<int>(s.text.size()) - 1);
            foldFormattedWindow(0, static_cast<int>(s.text.size()) - 1);
            for (std::size_t r = 0; r < rows.size() && r < 12; ++r) EXPECT_EQ(shownRow(DisplayBuffer, int(r)), rows[r].cells) << r;
            for (int k = 0; k < WindowBufferSize; ++k)
                ASSERT_EQ(MatchBuffer[k], preparedRequest.formattedFold[DisplayBuffer[k]]) << k;
        }
    }
    useVectorPaths(true);
    tabWidth() = DefaultTabWidth;
}

// A layout that starts at a row start inside the text shows the plain rows from there.
TEST(LayoutShapes, ARenderFromARowStartShowsTheRowsBelow) {
    tabWidth() = ShapeTab;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        load("\r\n" + s.text);  // a CR LF before, so that the first row shows as from a file start
        const std::vector<Row> rows = plainRows(s.text, ShapeTab, true);
        for (std::size_t from = 0; from < rows.size(); ++from) {
            const int start = rows[from].start;
            if (start >= static_cast<int>(s.text.size())) continue;
            // A layout from the byte after a TAB cannot know the blanks the TAB carried.
            if (start > 0 && (s.text[std::size_t(start - 1)] & 0x7F) == '\t') continue;
            renderFormattedWindow(2 + rows[from].start, 2 + static_cast<int>(s.text.size()) - 1);
            for (std::size_t r = from; r < rows.size() && r < from + 12; ++r)
                EXPECT_EQ(shownRow(DisplayBuffer, int(r - from)), rows[r].cells) << from << " " << r;
        }
    }
    tabWidth() = DefaultTabWidth;
}

// A shape's text after k short lines (so that each of its rows comes to be row 12 of the
// window for some k) and before many more: the next window starts at row 12 (no
// sentence end in these texts), and the window ends at the byte before the one that ended
// row 12.
TEST(LayoutShapes, TheCutterCountsThePlainRows) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        for (int k = 0; k < 14; ++k) {
            SCOPED_TRACE(k);
            std::string text;
            for (int n = 0; n < k; ++n) text += "a\n";
            text += s.text;
            for (int n = 0; n < 14; ++n) text += "\nb";
            load(text);
            const std::vector<Row> rows = plainRows(text, ShapeTab, true);
            ASSERT_GT(rows.size(), 13u);
            for (bool vector : {false, true}) {
                useVectorPaths(vector);
                WindowState w;
                FileHandle none;
                SilentSink sink;
                engine().buffer.base = 0;
                nextFormattedWindow(w, engine().buffer, none, static_cast<FilePos>(text.size()), ShapeTab, sink);
                EXPECT_EQ(w.nextShowPos, rows[11].start) << vector;
                EXPECT_EQ(w.nextStart, rows[11].start) << vector;
                EXPECT_EQ(w.windowEnd, rows[11].ended - 1) << vector;
            }
            useVectorPaths(true);
        }
    }
}

// From each line start, one step down reaches the next line start, one step up the one
// before, a page up the one eleven lines before; the last line does not step down.
TEST(LayoutShapes, LineSteppingFollowsThePlainLines) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        std::string text;
        for (int k = 0; k < 6; ++k) text += s.text;
        load(text);
        const FilePos size = static_cast<FilePos>(text.size());
        const LayoutText layout{fileBytes, FileBufferSize, size, ShapeTab};
        std::vector<Row> lines = plainRows(text, ShapeTab, false);
        if (lines.back().start >= size) lines.pop_back();  // nothing shows from the file's end
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const int at = lines[k].start;
            SCOPED_TRACE(at);
            const int down = k + 1 < lines.size() ? lines[k + 1].start - at : 0;
            EXPECT_EQ(nextLineLength(layout, at, at), down);
            EXPECT_EQ(linesDownDistance(layout, at, at, 11), lines[std::min(k + 11, lines.size() - 1)].start - at);
            if (k == 0) continue;
            EXPECT_EQ(lineUpDistance(layout, at, at), at - lines[k - 1].start);
            EXPECT_EQ(pageUpDistance(layout, at, at, 11), at - lines[k >= 11 ? k - 11 : 0].start);
        }
    }
}

// The two forms of the rule on the same bytes: a row of 77 letters, then a TAB of 5 at
// column 78. Placing carries the TAB's blanks past column 80 onto the next row, so the
// byte after it lands in column 3; line stepping ends the line with the TAB.
TEST(Layout, PlacingCarriesATabOnLineSteppingEndsTheLineWithIt) {
    const std::string text = std::string(77, 'a') + "\tb" + std::string(200, 'c');
    RowPlace place;
    int rows = 0;
    for (std::size_t k = 0; k < 78; ++k)
        rows += placeStep(static_cast<std::uint8_t>(text[k]), 5, place) == Placed::NewRow ? 1 : 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(place.column, 3);

    LayoutText layout{reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<FilePos>(text.size()), 5};
    EXPECT_EQ(nextLineLength(layout, 0, 0), 78);  // the 77 letters and the TAB
    EXPECT_EQ(nextLineLength(layout, 78, 78), 80);
}

TEST(Layout, PlacingPutsEachByteInItsCell) {
    struct Case {
        const char* name;
        std::string bytes;
        int tab;
        int pos, column;  // after the bytes
    } cases[] = {
        {"plain", "abc", 5, 3, 4},
        {"tab", "a\t", 4, 5, 6},
        {"CR ends the row", "ab\r", 5, 80, 1},
        {"80 letters wrap", std::string(80, 'x'), 5, 80, 1},
        {"tab past 80", std::string(78, 'x') + "\t", 9, 87, 8},
        {"LF ends the row", "ab\n", 5, 80, 1},
        {"LF after CR takes a cell", "ab\r\n", 5, 81, 2},
        {"LF after 80 letters joins their row", std::string(80, 'x') + "\n", 5, 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[200];
        std::memset(out, ' ', sizeof out);
        int pos = 0;
        RowPlace place;
        for (char b : c.bytes) {
            const int cell = placeCell(static_cast<std::uint8_t>(b), c.tab, pos, place);
            if (cell >= 0) out[cell] = static_cast<std::uint8_t>(b);
        }
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(place.column, c.column);
        EXPECT_EQ(out[0], static_cast<std::uint8_t>(c.bytes[0] == '\t' ? ' ' : c.bytes[0]));
    }
    EXPECT_EQ(layoutTabWidth(0), 1);
    EXPECT_EQ(layoutTabWidth(12), 9);
    EXPECT_EQ(layoutTabWidth(4), 4);
}

// UTF-8 text in the layout: a well-formed sequence is one character, one cell (two when
// double-width), and none of its bytes (0x89, 0x8A, 0x8D among them) acts as a TAB, LF or
// CR; any other byte keeps the seven-bit rule. Each case is a line "line2 <text>" and a
// next line: the render shows the text on one row with its characters intact, the next
// line on row 2, in both modes, and the window cut and the line steps come out the same
// under both locales.
TEST(Layout, Utf8TextIsLaidOutByCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string chars;  // the Formatted render's characters, in order
        int cells;             // the cells the text takes
    };
    const std::string letters = "\xc3\x89\xc3\x8a\xc3\x8d\xc5\x8a\xc4\x8a\xd0\x89\xd0\x8a\xd1\x89\xd1\x8a\xd1\x8d";
    const Case cases[] = {
        {"letters holding 0x89, 0x8A, 0x8D", letters, U"\u00c9\u00ca\u00cd\u014a\u010a\u0409\u040a\u0449\u044a\u044d", 10},
        {"FETE", "F\xc3\x8aTE", U"\u00ca", 4},
        {"CJK double width", "\xe6\x97\xa5\xe6\x9c\xac", U"\u65e5\u672c", 4},
        {"a combining mark", "e\xcc\x81", U"\u0301", 2},
        {"a malformed byte keeps the 7-bit rule", "a\x8a", U"", 1},  // a lone 0x8A ends the row
        {"an overlong form keeps the 7-bit rule", "\xc0\x8d", U"", 1},  // its 0x8D is a CR
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "line2 " + c.text + "\nline6 after\n";
        std::memset(fileBytes, ' ', sizeof fileBytes);
        std::memcpy(fileBytes, file.data(), file.size());
        const bool sevenBit = c.chars.empty();
        renderFormattedWindow(0, static_cast<int>(file.size()) - 1);
        std::u32string shown;
        for (int k = 0; k < 80; ++k)
            if (engine().window.chars[k] != 0 && engine().window.chars[k] != SecondCell) shown += engine().window.chars[k];
        EXPECT_EQ(shown, c.chars);
        if (!sevenBit) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(DisplayBuffer) + 80, 11), "line6 after");
            EXPECT_EQ(DisplayBuffer[6 + c.cells], ' ');
        }
        renderStreamWindow(0, static_cast<int>(file.size()) - 1);
        EXPECT_EQ(std::memcmp(engine().window.source, file.data(), file.size()), 0);  // the bytes intact

        std::vector<std::vector<int>> seen;
        SilentSink noKeys;
        for (const char* locale : {"C", "C.UTF-8"}) {
            if (!std::setlocale(LC_CTYPE, locale)) continue;
            WindowState w;
            FileHandle none;
            engine().buffer.base = 0;
            nextFormattedWindow(w, engine().buffer, none, static_cast<FilePos>(file.size()), 5, noKeys);
            const LayoutText layout{fileBytes, FileBufferSize, static_cast<FilePos>(file.size()), 5};
            seen.push_back({w.windowEnd, w.nextStart, nextLineLength(layout, 0, 0)});
        }
        std::setlocale(LC_CTYPE, "C");
        for (const auto& v : seen) EXPECT_EQ(v, seen.front());
        if (!sevenBit) {
            EXPECT_EQ(seen.front()[2], 7 + static_cast<int>(c.text.size()));  // the line and its LF
        }
    }
}

// A sequence cut by a window's end or begun before its start is one character all the
// same, placed in the row of its first byte: the layout reads past the window to finish
// it, and passes over the rest of one it starts inside.
TEST(Layout, ASequenceAcrossTheWindowsEdgeIsOneCharacter) {
    const std::string file = "ab\xd0\x96" "cd\xe6\x97\xa5" "e";
    std::memset(fileBytes, ' ', sizeof fileBytes);
    std::memcpy(fileBytes, file.data(), file.size());
    renderFormattedWindow(0, 2);  // ends on the first byte of the Cyrillic letter
    EXPECT_EQ(engine().window.chars[2], U'\u0416');
    EXPECT_EQ(DisplayBuffer[3], ' ');
    renderFormattedWindow(3, 12);  // begins on its second byte
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DisplayBuffer), 2), "cd");
    EXPECT_EQ(engine().window.chars[2], U'\u65e5');
    EXPECT_EQ(engine().window.chars[3], SecondCell);
    EXPECT_EQ(DisplayBuffer[4], 'e');
    const LayoutText layout{fileBytes, FileBufferSize, FilePos{1} << 20, 5};
    for (int start : {3, 7, 8}) EXPECT_EQ(sequenceTail(fileBytes, start, FileBufferSize), start == 3 ? 1 : 9 - start);
    EXPECT_EQ(nextLineLength(layout, 3, 3), nextLineLength(layout, 4, 4) + 1);
}

}  // namespace
}  // namespace tvx
