// The row of function key labels at the foot of a screen, with the two frame rows around
// it, for a screen of any width: the labels side by side between bars, the last one
// stretched to the frame. Where each label stands is kept, so that a click on a label can
// act as its key. Also the frame the results screens draw around it at any size.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace tvx {

class Console;

struct KeyLabel {
    const char* text;  // as shown, e.g. "F1=Help"
    int key;           // the KeyCode the label stands for
};

struct KeyRowLayout {
    std::string above, labels, below;  // the three rows, code page 437, width columns each
    struct Span {
        int first, last;  // screen columns, 1-based
        int key;
    };
    std::vector<Span> spans;
};

// joinAbove: screen columns where a line of the rows above meets the top rule (a ╧ there,
// ╪ where a bar between labels stands under it).
KeyRowLayout keyRowLayout(std::span<const KeyLabel> labels, int width, std::span<const int> joinAbove = {});
// Writes the three rows from row first on.
void drawKeyRow(Console& con, int first, const KeyRowLayout& layout);
// The key of the label at the screen column, or 0 for none.
int keyAtColumn(const KeyRowLayout& layout, int column);

// On a key row drawn with bars at fixed columns (bars, ascending) between the labels of
// keys (one more than bars), the last label reaching the frame of a row width columns
// wide: the key of the label at the screen column, 0 on a bar or the frame.
int keyBetweenBars(std::span<const int> bars, std::span<const int> keys, int column, int width);

// A frame row of width columns (code page 437): left, fill, joint at column divider, right.
std::string dividedRow(char left, char fill, char joint, char right, int width, int divider);

// The frame the results screens (the main search screen and the hit list) share, on a
// console of any size: the header box on rows 1-4, the text area from row 5 taking every
// row a taller console adds, under it the hint, the two request rows and the key row;
// the bars of the header and of the request rows stand 15 columns in from the right.
struct ResultsFrame {
    int columns, extra;  // the width, and the rows beyond 25
    explicit ResultsFrame(const Console& con);
    ResultsFrame(int columns, int rows);
    int divider() const { return columns - 15; }
    int footRow() const { return 17 + extra; }   // the rule under the text area
    int fieldRow() const { return 20 + extra; }  // "Search for:"; "File spec:" below it
    int keyRowFirst() const { return 22 + extra; }
};
// Draws the frame with the hint centred on the row under the rule, "MODE:" by the
// request rows and the key row of keys.
void drawResultsFrame(Console& con, const ResultsFrame& frame, const std::string& hint, const KeyRowLayout& keys);
KeyRowLayout resultsKeyRow(const ResultsFrame& frame, std::span<const KeyLabel> labels);

}  // namespace tvx
