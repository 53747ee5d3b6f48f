// The Formatted layout: rows of 80 columns, a TAB takes tabWidth cells, a CR ends the row,
// every other byte takes one cell. The one place of that rule, in its two forms:
//
//  - placing (the fold, the render and the window cutter): a TAB that passes column 80
//    carries its remaining blanks onto the next row;
//  - line stepping (the viewer's and the block output's moves by display line): a TAB
//    that reaches past column 80 ends the line with it, and so does a CR.
//
// Bytes are looked at by their low seven bits; the callers pass them through their tables.
#pragma once
#include <cstdint>

#include "platform/host.h"

namespace tvx {

constexpr int RowColumns = 80;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t CarriageReturn = 0x0D;

// The tab width of the layout: the setting kept to 1..9, since any other value would let
// the arithmetic below leave the row.
constexpr int layoutTabWidth(int setting) { return setting < 1 ? 1 : (setting > 9 ? 9 : setting); }

// ---- Placing ------------------------------------------------------------------------
// One byte from column (1..80): true when the next byte starts a new row; column becomes
// the next byte's column.
inline bool placeStep(std::uint8_t c, int tab, int& column) {
    if (c == Tab) {
        column += tab;
        if (column > RowColumns) {
            column -= RowColumns;
            return true;
        }
        return false;
    }
    if (c == CarriageReturn) {
        column = 1;
        return true;
    }
    if (column >= RowColumns) {
        column = 1;
        return true;
    }
    ++column;
    return false;
}

// One byte into the cells out[pos..]: a TAB skips tab cells, a CR skips to the next row,
// any other value takes the next cell.
inline void placeCell(std::uint8_t c, int tab, int& pos, int& column, std::uint8_t* out) {
    if (c == Tab) {
        pos += tab;
    } else if (c == CarriageReturn) {
        pos += RowColumns + 1 - column;
    } else {
        out[pos++] = c;
    }
    placeStep(c, tab, column);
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
// the line does not end within the buffer and the file.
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
