// Line editor; the message line is the console's.
#pragma once
#include <functional>
#include <string>

namespace tvx {

class Console;

// A key that types a character into a field: a printable ASCII character, or a character
// key of one the terminal shows (which only a console that shows UTF-8 reads).
bool isTypedCharacter(int key);

// A field counts its text in characters: on a console that shows UTF-8, a well-formed
// UTF-8 sequence is one character; every other byte is one. Widths, cursors and scrolling
// count them, and a character takes one cell, or two for a double-width one.
int fieldLength(const Console& con, const std::string& text);
// The longest start of text of at most count characters that fits in columns cells.
std::string fieldPrefix(const Console& con, const std::string& text, int count, int columns);
// text as it fits in columns cells: whole, or its first three characters, "..." and as
// much of its end as fits (a path shows its drive and its last names).
std::string fitFieldText(const Console& con, const std::string& text, int columns);
// Writes text at the cursor as a field shows it, cut to columns cells, in the current
// colours; with fill, blanks after it up to columns.
void writeFieldText(Console& con, const std::string& text, int columns, bool fill = true);
// Writes the whole of text at the cursor as a field shows it (a path's characters on a
// console that shows UTF-8, its bytes as they are elsewhere), in the current colours.
void writeShownText(Console& con, const std::string& text);

// The cursor value of a field that has not been shown yet.
constexpr int FieldNotShown = 255;
// No field holds more characters than this.
constexpr int MaxFieldLength = 255;

// Where a field stands and what it holds: its first cell (column and row, from 1), the
// cells it takes on its row, and the most characters its text may have.
struct FieldPlace {
    int column = 1;
    int row = 1;
    int columns = 0;
    int maxLength = 0;
};

// Applies one key (KeyNone: a redraw) to a field of fixed text: it holds at most as many
// characters as it has columns (place.maxLength is not looked at); cursor is the text
// position the next character goes to.
void editField(Console& con, const FieldPlace& place, std::string& text, int& cursor, bool highlighted, int key);

// Where a field whose text may be longer than its columns shows its text from: the text
// position in its first column; 0 until the field is first shown.
struct FieldScroll {
    int first = 0;
};

// As above for a field that holds up to place.maxLength characters. When that is more
// than its columns, the field shows the part of its text around the cursor and scrolls
// as the cursor moves; "not shown yet" is then scroll.first == 0, whatever the cursor.
// With maxLength == columns it is the field above.
void editField(Console& con, const FieldPlace& place, std::string& text, int& cursor, FieldScroll& scroll,
               bool highlighted, int key);

// For the key loop of a text field that reads keys with readTextKey: when key is KeyPaste,
// types the pasted text as typing it character by character would, each character through
// type, and gives true. A character goes in only when accepts lets it (nullptr: every
// printable character) and the field has room for it; the others, control codes and
// bytes that are no character of their own among them, are dropped without a word. A line
// end ends the paste (it is no Enter).
bool pasteIntoField(const Console& con, int key, bool (*accepts)(int key), const std::function<void(int key)>& type);

}  // namespace tvx
