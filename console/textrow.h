// A row of file text as it is drawn: on a terminal that shows UTF-8, the well-formed
// UTF-8 sequences among its cells as their characters; elsewhere, and for every other
// byte, the cell as the layout made it (the byte's low seven bits, controls as blanks).
// Positions, highlights and marks stay one byte per cell; only the drawing closes up.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cell.h"
#include "platform/unicode.h"

namespace tvx {

struct DrawnChar {
    char32_t ch;           // below 0x80: the cell's own byte
    std::uint8_t columns;  // 1 or 2
    bool lit;              // shown in the highlight colours
};

// At most one character per cell, and never more columns than cells.
struct DrawnRow {
    DrawnChar chars[ScreenColumns];
    int count = 0;
    int columns = 0;
};

// Composes one row of count cells (at most ScreenColumns). cells: as displayed
// (0x20..0x7E); source: each cell's own file byte, 0 for a cell that holds none; lit: per
// cell, nullptr for none lit. With unicode, a sequence of two to four cells whose bytes are
// one well-formed UTF-8 sequence becomes one character, lit when any of its cells is; one
// the terminal cannot show becomes a blank. A sequence cut by the row's end stays cells.
// source may be nullptr (the cells as they are).
// chars, when given, holds the character of each cell that the Formatted layout gave a
// UTF-8 character of its own (0 elsewhere, SecondCell after a double-width one): such a
// character is drawn in its cells, as the terminal shows it, or as a blank or '?' in each
// cell where it cannot.
void composeRow(const std::uint8_t* cells, const std::uint8_t* source, const char32_t* chars, const bool* lit,
                int count, bool unicode, DrawnRow& row);
inline void composeRow(const std::uint8_t* cells, const std::uint8_t* source, const bool* lit, int count, bool unicode,
                       DrawnRow& row) {
    composeRow(cells, source, nullptr, lit, count, unicode, row);
}
inline void composeRow(const std::uint8_t* cells, const std::uint8_t* source, const bool* lit, bool unicode,
                       DrawnRow& row) {
    composeRow(cells, source, lit, ScreenColumns, unicode, row);
}

// A row longer than ScreenColumns cells is composed in parts: the cells of the next part
// of the count left, at most ScreenColumns, ending before a UTF-8 sequence the part would
// cut (source: the cells' bytes, as for composeRow).
int composedPart(const std::uint8_t* source, int count);

// Text bytes (at most count of them) as a row: each byte a cell by its low seven bits,
// controls as blanks, and with unicode its UTF-8 characters composed as above.
void composeText(const std::string& bytes, int count, bool unicode, DrawnRow& row);
// A row is written by the console's drawRow.

// The row's characters in UTF-8 (ASCII stays as it is), without its trailing blanks.
std::string rowUtf8Text(const DrawnRow& row);

}  // namespace tvx
