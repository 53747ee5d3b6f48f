// The Formatted layout: rows of 80 columns, a TAB takes tabWidth cells, a CR ends the row,
// every other byte takes one cell, and an LF ends the row as a CR does unless it follows a
// CR (then it is an ordinary byte: the blank in column 1 after a CR LF line end) or a byte
// or TAB that filled its row to exactly 80 cells (then it belongs to that row and ends
// nothing more, so an 80-character line is not followed by an empty row). The one place
// of that rule, in its two forms:
//
//  - placing (the fold, the render and the window cutter): a TAB that passes column 80
//    carries its remaining blanks onto the next row;
//  - line stepping (the viewer's and the block output's moves by display line): a TAB
//    that reaches past column 80 ends the line with it, and so does a line end.
//
// A well-formed UTF-8 sequence of two to four bytes (no overlong form, no surrogate) is one
// character: none of its bytes acts as a TAB, a CR or an LF, and it takes one cell, two for
// a double-width character (by Unicode's width, the same in every locale). Every other byte
// is looked at by its low seven bits (a lone 0x8A is an LF, 0x8D a CR); the callers pass
// the cells through their own tables.
//
// Whether bytes form a sequence depends on those bytes alone, so every layout gives the
// same answer whatever byte it starts from: a layout that starts inside a sequence passes
// over the sequence's remaining bytes without giving them a cell (sequenceTail), since
// they belong to the character of the row before. A sequence cut by the end of the bytes
// the layout is given counts as separate bytes: the callers give the whole buffer, and a
// buffer ends inside a sequence only where the file does (the cutter and the viewer keep
// thousands of bytes after what they lay out).
#pragma once
#include <cstdint>

#include "engine/lines.h"
#include "platform/host.h"
#include "platform/unicode.h"

namespace tvx {

constexpr int RowColumns = 80;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t CarriageReturn = 0x0D;

// The tab width of the layout: the setting kept to 1..9, since any other value would let
// the arithmetic below leave the row.
constexpr int layoutTabWidth(int setting) { return setting < 1 ? 1 : (setting > 9 ? 9 : setting); }

// What the byte before leaves for an LF that follows it.
enum class RowEdge : std::uint8_t {
    Open,            // the LF ends the row
    CarriageReturn,  // the LF takes a cell
    Filled,          // the row was just filled to 80 cells: the LF joins it
};

// Where the layout stands between two bytes: the next byte's column and the edge.
struct RowPlace {
    int column = 1;
    RowEdge edge = RowEdge::Open;
};

// ---- Characters ----------------------------------------------------------------------
constexpr int MaxSequenceLength = 4;
// The most bytes a Formatted window's twelve rows can hold, every cell a character of
// MaxSequenceLength bytes, with a line end on each row.
constexpr int MaxFormattedWindowBytes = 12 * (RowColumns * MaxSequenceLength + 2);

// One character of the layout at bytes[index] of bytes[0..size-1]: a well-formed sequence
// (length its bytes, cells 1 or 2), or a single byte under the seven-bit rule (length 1,
// cells 0).
struct LayoutChar {
    int length;
    int cells;
    char32_t ch;  // the sequence's character; 0 for a single byte
};
// The well-formed sequence at bytes[0] of available bytes (decodeUtf8), the two-byte
// ones, the most common, decoded here.
inline int decodeSequence(const std::uint8_t* bytes, int available, char32_t& c) {
    const std::uint8_t lead = bytes[0];
    if (lead < 0xC2 || lead > 0xF4) return 0;
    if (lead <= 0xDF) {
        if (available < 2 || (bytes[1] & 0xC0) != 0x80) return 0;
        c = static_cast<char32_t>((lead & 0x1F) << 6 | (bytes[1] & 0x3F));
        return 2;
    }
    return decodeUtf8(bytes, available, c);
}

inline LayoutChar layoutChar(const std::uint8_t* bytes, int index, int size) {
    char32_t c = 0;
    const int length = decodeSequence(bytes + index, size - index, c);
    if (length == 0) return {1, 0, 0};  // ASCII, a continuation byte, an overlong or broken form
    return {length, c < 0x1100 ? 1 : layoutColumns(c), c};
}

// The first byte of the well-formed sequence that bytes[last] ends, or last when it ends
// none (read only up to last).
inline int sequenceStartOf(const std::uint8_t* bytes, int last) {
    if ((bytes[last] & 0xC0) != 0x80) return last;
    char32_t c;
    for (int length = 2; length <= MaxSequenceLength && last + 1 - length >= 0; ++length)
        if ((bytes[last + 1 - length] & 0xC0) != 0x80)
            return decodeUtf8(bytes + last + 1 - length, length, c) == length ? last + 1 - length : last;
    return last;
}
inline bool endsSequence(const std::uint8_t* bytes, int last) { return sequenceStartOf(bytes, last) != last; }

// The number of bytes from bytes[index] on that finish a well-formed sequence begun before
// index (0 to 3).
inline int sequenceTail(const std::uint8_t* bytes, int index, int size) {
    if (index >= size || (bytes[index] & 0xC0) != 0x80) return 0;
    char32_t c;
    for (int back = 1; back < MaxSequenceLength && index - back >= 0; ++back)
        if ((bytes[index - back] & 0xC0) != 0x80) {
            const int length = decodeUtf8(bytes + index - back, size - (index - back), c);
            return length > back ? length - back : 0;
        }
    return 0;
}

// bytes[index] is a byte of a well-formed sequence.
inline bool inSequence(const std::uint8_t* bytes, int index, int size) {
    return bytes[index] >= 0x80 && (layoutChar(bytes, index, size).cells > 0 || sequenceTail(bytes, index, size) > 0);
}

// The byte as the layout rule takes it: its low seven bits, or for a byte of a sequence a
// letter that is none of TAB, CR and LF.
inline std::uint8_t layoutClass(const std::uint8_t* bytes, int index, int size) {
    return inSequence(bytes, index, size) ? std::uint8_t{'x'} : static_cast<std::uint8_t>(bytes[index] & 0x7F);
}

// The place where a layout that starts at bytes[index] begins: column 1, and after a CR
// when the byte before it is one (a layout from a CR LF pair's LF shows the LF's blank).
inline RowPlace layoutStart(const std::uint8_t* bytes, int index) {
    RowPlace place;
    if (index > 0 && (bytes[index - 1] & 0x7F) == CarriageReturn && !endsSequence(bytes, index - 1))
        place.edge = RowEdge::CarriageReturn;
    return place;
}

// An LF at bytes[index] ends a line, or joins the row it follows: it does not follow a CR.
// The layout starts afresh after every such LF and after every CR.
inline bool lineFeedEndsLine(const std::uint8_t* bytes, int index, int size) {
    return layoutClass(bytes, index, size) == LineFeed && layoutStart(bytes, index).edge != RowEdge::CarriageReturn;
}

// What one byte did to the rows.
enum class Placed : std::uint8_t {
    SameRow,   // the next byte goes on the same row
    NewRow,    // the next byte starts a new row
    JoinsRow,  // an LF that joined the row just filled: the new row starts after it
};

// ---- Placing ------------------------------------------------------------------------
// One byte (c: its low seven bits) from place; place becomes the next byte's.
inline Placed placeStep(std::uint8_t c, int tab, RowPlace& place) {
    if (c == LineFeed) {
        if (place.edge == RowEdge::Filled) {
            place.edge = RowEdge::Open;
            return Placed::JoinsRow;
        }
        if (place.edge == RowEdge::Open) {
            place.column = 1;
            return Placed::NewRow;
        }
        // After a CR the LF is an ordinary byte, in column 1.
    } else if (c == Tab) {
        place.column += tab;
        if (place.column > RowColumns) {
            place.column -= RowColumns;
            place.edge = place.column == 1 ? RowEdge::Filled : RowEdge::Open;
            return Placed::NewRow;
        }
        place.edge = RowEdge::Open;
        return Placed::SameRow;
    } else if (c == CarriageReturn) {
        place.column = 1;
        place.edge = RowEdge::CarriageReturn;
        return Placed::NewRow;
    }
    if (place.column >= RowColumns) {
        place.column = 1;
        place.edge = RowEdge::Filled;
        return Placed::NewRow;
    }
    ++place.column;
    place.edge = RowEdge::Open;
    return Placed::SameRow;
}

// Whether an LF that comes after run ordinary bytes (no TAB, CR or LF) from place ends the
// row: the run does not fill the row, and the LF does not follow a CR or a filled row.
// After such an LF the place is column 1 of the next row again, so every further LF that
// comes after fewer than RowColumns ordinary bytes ends a row as well.
constexpr bool lineFeedEndsRowAfter(int run, const RowPlace& place) {
    return run < RowColumns + 1 - place.column && (run > 0 || place.edge == RowEdge::Open);
}

// The place after a run of ordinary bytes (no TAB, CR or LF) of the given length.
inline void placeRun(int length, RowPlace& place) {
    if (length <= 0) return;
    place.column += length;
    if (place.column > RowColumns) place.column = (place.column - 1) % RowColumns + 1;
    place.edge = place.column == 1 ? RowEdge::Filled : RowEdge::Open;
}

// One byte at cell pos: the cell the byte takes, or -1 when it takes none (a TAB skips tab
// cells, a line end the rest of the row, an LF that joins a filled row nothing); pos
// becomes the next byte's cell.
inline int placeCell(std::uint8_t byte, int tab, int& pos, RowPlace& place) {
    const std::uint8_t c = byte & 0x7F;
    int cell = -1;
    if (c == Tab) {
        pos += tab;
    } else if (c == CarriageReturn || (c == LineFeed && place.edge == RowEdge::Open)) {
        pos += RowColumns + 1 - place.column;
    } else if (c != LineFeed || place.edge == RowEdge::CarriageReturn) {
        cell = pos++;
    }
    placeStep(c, tab, place);
    return cell;
}

// A character of cells (1 or 2) cells from place. A double-width one that would begin in
// column 80 begins the next row instead: wrapsBefore, the row before it ends with a blank.
inline Placed placeCharacter(int cells, RowPlace& place, bool& wrapsBefore) {
    wrapsBefore = cells > 1 && place.column == RowColumns;
    if (wrapsBefore) place.column = 1;
    place.column += cells;
    if (place.column > RowColumns) {
        place.column = 1;
        place.edge = RowEdge::Filled;
        return Placed::NewRow;
    }
    place.edge = RowEdge::Open;
    return Placed::SameRow;
}

// One character ch (a sequence's) at cell pos: the cell it begins in; pos becomes the next
// character's cell.
inline int placeCharacterCell(const LayoutChar& ch, int& pos, RowPlace& place) {
    bool wrapsBefore = false;
    const int column = place.column;
    placeCharacter(ch.cells, place, wrapsBefore);
    if (wrapsBefore) pos += RowColumns + 1 - column;
    const int cell = pos;
    pos += ch.cells;
    return cell;
}

// ---- Line stepping --------------------------------------------------------------------
// A stretch of a file held in a buffer, as the line stepping reads it.
struct LayoutText {
    const std::uint8_t* bytes;  // the buffer
    int size;                   // its length
    FilePos fileSize;           // the file's size
    int tabWidth;               // 1..9
};

// The length of the display line that starts at bytes[index], the file's byte pos; 0 when
// the line does not end within the buffer and the file, or ends with the file's last
// byte (nothing follows it to step to).
int nextLineLength(const LayoutText& text, int index, FilePos pos);
// The length of the line before bytes[index] by a backward scan (it can count a line
// more than the forward layout has).
int previousLineLength(const LayoutText& text, int index);
// How far the start of the display line above index lies back, as the forward layout
// places it.
int lineUpDistance(const LayoutText& text, int index, FilePos pos);
// rows such lines up.
int pageUpDistance(const LayoutText& text, int index, FilePos pos, int rows);
// rows lines down, each as nextLineLength finds it.
int linesDownDistance(const LayoutText& text, int index, FilePos pos, int rows);

}  // namespace tvx
