#include "engine/layout.h"

#include <algorithm>

namespace tvx {

namespace {

std::uint8_t cellClass(const LayoutText& text, int index) { return layoutClass(text.bytes, index, text.size); }

// The byte ends its line: a CR, or an LF that does not follow a CR.
bool endsLine(const LayoutText& text, int index) {
    return cellClass(text, index) == CarriageReturn || lineFeedEndsLine(text.bytes, index, text.size);
}

}  // namespace

int nextLineLength(const LayoutText& text, int index, FilePos pos) {
    if (index < 0 || index >= text.size) return 0;
    int col = 1;
    // The rest of a sequence begun before index belongs to the line before.
    for (int i = index + sequenceTail(text.bytes, index, text.size);;) {
        if (i >= text.size) return 0;
        const LayoutChar ch = layoutChar(text.bytes, i, text.size);
        const int last = i + ch.length - 1;  // the character's last byte
        bool filled = false;  // the character filled the row to exactly 80 cells
        if (ch.cells > 0) {
            // A double-width character that would begin in column 80 begins the next line.
            if (ch.cells > 1 && col == RowColumns) return pos + (i - index) >= text.fileSize ? 0 : i - index;
            col += ch.cells;
            filled = col == RowColumns + 1;
        } else if (endsLine(text, i)) {
            col = RowColumns + 1;
        } else {
            col += cellClass(text, i) == Tab ? text.tabWidth : 1;
            filled = col == RowColumns + 1;
        }
        if (col > RowColumns) {
            int length = last - index + 1;
            // An LF right after a filled row belongs to it.
            if (filled && last + 1 < text.size && pos + length < text.fileSize && cellClass(text, last + 1) == LineFeed)
                ++length;
            return pos + length >= text.fileSize ? 0 : length;
        }
        if (pos + (last + 1 - index) >= text.fileSize) return 0;
        if (last >= text.size - 1) return 0;
        i = last + 1;
    }
}

int previousLineLength(const LayoutText& text, int index) {
    if (index <= 0) return 0;  // no line before the buffer's first byte (not even a line end there)
    int budget = RowColumns;
    int i = std::max(index - 1, 0);
    if (i >= text.size) i = text.size - 1;
    // The line end that ends the previous line belongs to it: a CR counted as a cell, an LF
    // as none.
    if (i > 0 && endsLine(text, i)) {
        if (cellClass(text, i) == CarriageReturn) budget = RowColumns - 1;
        --i;
    }
    for (;;) {
        // A sequence is taken whole, from its last byte back to its first.
        const int first = sequenceStartOf(text.bytes, i);
        if (first < i) budget -= layoutChar(text.bytes, first, text.size).cells;
        else if (endsLine(text, i)) budget = -1;
        else if (cellClass(text, i) == Tab) budget -= text.tabWidth;
        else budget -= 1;
        if (budget < 0) return index - i - 1;
        if (first < 1) return index;
        i = first - 1;
    }
}

// Otherwise three lines back by the backward scan, then forward by the forward layout to the last
// line start before index: only the forward layout knows where an earlier 80-column wrap
// fell. Forward steps are taken until the next one would reach index rather than exactly
// two, since the backward scan can count a line more than the forward layout has (after
// a CR LF, the LF and a tab that passes column 80 make one forward line but two backward).
int lineUpDistance(const LayoutText& text, int index, FilePos pos) {
    // The forward layout starts afresh after every line end and at the file's first byte.
    // When one of those lies in the buffer before the line above, laying out from it finds
    // that line's true start, however many rows its text line has.
    int anchor = index - 1;
    if (anchor >= 0 && endsLine(text, anchor)) --anchor;  // the line end of the line above
    while (anchor >= 0 && !endsLine(text, anchor)) --anchor;
    if (anchor >= 0 || pos == index) {
        int i = anchor + 1;
        FilePos p = pos - (index - i);
        for (;;) {
            int length = nextLineLength(text, i, p);
            if (length == 0 || i + length >= index) break;
            i += length;
            p += length;
        }
        if (i < index) return index - i;
    }
    const int start = index;
    int l1 = previousLineLength(text, index);
    int back = l1;
    if (l1 != 0) {
        int l2 = previousLineLength(text, index - back);
        back += l2;
        if (l2 != 0) back += previousLineLength(text, index - back);
    }
    int i = index - back;
    FilePos p = pos - back;
    if (back != l1 || l1 == 0) {
        for (;;) {
            int length = nextLineLength(text, i, p);
            if (length == 0 || i + length >= start) break;
            i += length;
            p += length;
        }
    }
    int net = start - i;
    if (net == 0 && l1 != 0) net = l1;
    return net;
}

// Resynchronised lines: plain backward scans would miscount the same lines that
// lineUpDistance corrects.
int pageUpDistance(const LayoutText& text, int index, FilePos pos, int rows) {
    int i = index;
    FilePos p = pos;
    for (int n = 0; n < rows; ++n) {
        int length = lineUpDistance(text, i, p);
        i -= length;
        p -= length;
    }
    return index - i;
}

int linesDownDistance(const LayoutText& text, int index, FilePos pos, int rows) {
    int sum = 0;
    for (int n = 0; n < rows; ++n) {
        int length = nextLineLength(text, index, pos);
        index += length;
        pos += length;
        sum += length;
    }
    return sum;
}

}  // namespace tvx
