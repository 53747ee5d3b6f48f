/*
 * Lays out a row of key labels as three text rows plus the column span of each label, then draws
 * it and turns a clicked column back into a key. Text and spans come from one pass, so clicks
 * match the screen only while drawKeyRow and keyAtColumn get the same layout. resultsKeyRow ties
 * such a layout to a ResultsFrame, and drawResultsFrame puts it at the foot of the frame. Columns
 * count from 1, string indexes from 0.
 */
#include "screens/keyrow.h"

#include <algorithm>

#include "console/console.h"

namespace tvx {

namespace {

constexpr char DoubleBar = '\xBA', Bar = '\xB3', DoubleLine = '\xCD';

}  // namespace

// The width must be at least 1, since the corner cells are written unconditionally.
KeyRowLayout keyRowLayout(std::span<const KeyLabel> labels, int width, std::span<const int> joinAbove) {
    KeyRowLayout k;
    const auto w = static_cast<std::size_t>(width);
    k.labels.assign(w, ' ');
    k.above = std::string(w, DoubleLine);
    k.below = std::string(w, DoubleLine);
    k.labels.front() = k.labels.back() = DoubleBar;
    k.above.front() = '\xCC';
    k.above.back() = '\xB9';
    k.below.front() = '\xC8';
    k.below.back() = '\xBC';
    int column = 2;
    for (std::size_t i = 0; i < labels.size() && column < width; ++i) {
        const std::string text = labels[i].text;
        const bool last = i + 1 == labels.size();
        // The last label's span runs to the column before the frame, so the blanks after its text
        // count as the label. "F1=Help" first in a longer row spans columns 2 to 8, its bar stands
        // in column 9 and the next label starts in column 10.
        int end = last ? width - 1 : std::min(column + static_cast<int>(text.size()) - 1, width - 1);
        k.labels.replace(static_cast<std::size_t>(column - 1),
                         std::min(text.size(), static_cast<std::size_t>(end - column + 1)), text);
        k.spans.push_back({column, end, labels[i].key});
        // A label cut off at the frame gets no bar, which would overwrite the frame's own cell.
        if (!last && end + 1 < width) {
            const auto bar = static_cast<std::size_t>(end);  // the column after the label
            k.labels[bar] = Bar;
            k.above[bar] = '\xD1';
            k.below[bar] = '\xCF';
        }
        column = end + 2;
    }
    for (int c : joinAbove) {
        // Corners keep their own characters.
        if (c <= 1 || c >= width) continue;
        char& cell = k.above[static_cast<std::size_t>(c - 1)];
        cell = cell == '\xD1' ? '\xD8' : '\xCF';
    }
    return k;
}

void drawKeyRow(Console& con, int first, const KeyRowLayout& layout) {
    con.writeRow(first, layout.above);
    con.writeRow(first + 1, layout.labels);
    con.writeRow(first + 2, layout.below);
}

int keyAtColumn(const KeyRowLayout& layout, int column) {
    for (const KeyRowLayout::Span& s : layout.spans)
        if (column >= s.first && column <= s.last) return s.key;
    return 0;
}

// Counts the bars left of the column: with bars at 10 and 20, column 15 passes one and gives
// keys[1]. The size check keeps that index in range.
int keyBetweenBars(std::span<const int> bars, std::span<const int> keys, int column, int width) {
    if (column <= 1 || column >= width || keys.size() != bars.size() + 1) return 0;
    std::size_t k = 0;
    for (int bar : bars) {
        if (column == bar) return 0;
        if (column > bar) ++k;
    }
    return keys[k];
}

std::string dividedRow(char left, char fill, char joint, char right, int width, int divider) {
    std::string row = frameLine(left, fill, right, static_cast<std::size_t>(width));
    if (divider > 1 && divider < width) row[static_cast<std::size_t>(divider - 1)] = joint;
    return row;
}

// A console below the minimum size is laid out at the minimum, so extra is never negative.
ResultsFrame::ResultsFrame(int c, int r) : columns(std::max(c, ScreenColumns)), extra(std::max(r, ScreenRows) - ScreenRows) {}
ResultsFrame::ResultsFrame(const Console& con) : ResultsFrame(con.columns(), con.rows()) {}

KeyRowLayout resultsKeyRow(const ResultsFrame& frame, std::span<const KeyLabel> labels) {
    const int divider[] = {frame.divider()};
    return keyRowLayout(labels, frame.columns, divider);
}

void drawResultsFrame(Console& con, const ResultsFrame& f, const std::string& hint, const KeyRowLayout& keys) {
    const int w = f.columns, d = f.divider();
    con.writeRow(1, dividedRow('\xC9', '\xCD', '\xD1', '\xBB', w, d));
    con.writeRow(2, dividedRow('\xBA', ' ', '\xB3', '\xBA', w, d));
    con.writeRow(3, dividedRow('\xBA', ' ', '\xB3', '\xBA', w, d));
    con.writeRow(4, dividedRow('\xD3', '\xC4', '\xC1', '\xBD', w, d));
    // Written after the rows, which would otherwise blank the labels.
    con.writeAt(2, 2, "Seeking:");
    con.writeAt(2, 3, "File:");
    con.writeRow(f.footRow(), frameLine('\xD6', '\xC4', '\xB7', static_cast<std::size_t>(w)));
    std::string row = frameLine('\xBA', ' ', '\xBA', static_cast<std::size_t>(w));
    // The hint must not be longer than the row; 20 characters in 80 columns start at index 30.
    row.replace(static_cast<std::size_t>((w - static_cast<int>(hint.size())) / 2), hint.size(), hint);
    con.writeRow(f.footRow() + 1, row);
    con.writeRow(f.footRow() + 2, dividedRow('\xCC', '\xCD', '\xD1', '\xB9', w, d));
    con.writeRow(f.fieldRow(), dividedRow('\xBA', ' ', '\xB3', '\xBA', w, d));
    con.writeRow(f.fieldRow() + 1, dividedRow('\xBA', ' ', '\xB3', '\xBA', w, d));
    con.writeAt(d + 1, f.fieldRow(), "MODE:");
    drawKeyRow(con, f.keyRowFirst(), keys);
}

}  // namespace tvx
