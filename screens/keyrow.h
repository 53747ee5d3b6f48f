// The row of function key labels at the foot of a screen, with the two frame rows around
// it, for a screen of any width: the labels side by side between bars, the last one
// stretched to the frame. Where each label stands is kept, so that a click on a label can
// act as its key.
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

// A frame row of width columns (code page 437): left, fill, joint at column divider, right.
std::string dividedRow(char left, char fill, char joint, char right, int width, int divider);

}  // namespace tvx
