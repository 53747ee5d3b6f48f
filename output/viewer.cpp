#include "output/viewer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/hitlist.h"
#include "engine/match.h"
#include "engine/search_loop.h"
#include "shell/request.h"
#include "shell/settings.h"

namespace tvx {

ViewerState viewerState;

namespace {

constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t Cr = 0x0D;
constexpr int RowCells = 80;
constexpr int PageRows = 11;           // a page move keeps one row of the old screen
constexpr int ReloadBelow = 2000;      // moving up from a topIndex below this reloads
constexpr int ReloadAbove = 23599;     // moving down from a topIndex above this reloads
constexpr int FileNameWidth = 57;

std::uint8_t cellClass(int index) { return DisplayTable[FileBuffer[index]]; }

// Reads the window around the hit's view position; toEnd first puts the view on the
// file's last byte, as does a view position past the end. False when the file could not be opened or read; the hit list is
// then gone.
bool loadWindow(int item, bool toEnd) {
    Hit& hit = hitList.hits[item];
    viewerState.loadedItem = static_cast<std::int16_t>(item);
    FileHandle file;
    if (!openForReadingHost(hit.hostPath, file)) {
        showMessage("Disk-reading error - search results lost. Press any key.");
        clearHitList();
        return false;
    }
    FilePos size = fileLength(file);
    bool readError = size < 0;
    if (!readError) {
        viewerState.loadedFileSize = size;
        // A file cut short since the search can leave the hit's place past its end.
        if (toEnd || hit.viewPos >= size) hit.viewPos = std::max<FilePos>(size - 1, 0);
        FilePos windowStart = 0;
        if (hit.viewPos >= ViewContext) {
            windowStart = hit.viewPos - ViewContext;
            viewerState.topIndex = ViewContext;
        } else {
            viewerState.topIndex = static_cast<int>(std::max<FilePos>(hit.viewPos, 0));
        }
        readWindow(file, windowStart, 0, readError);
    }
    if (readError) {
        showMessage("Disk-reading error - search results lost.  Press any key.");
        clearHitList();
    }
    closeFile(file);  // nothing was written, so a failing close loses nothing
    return !readError;
}

// Moves the view of the hit by delta bytes (negative: up), keeping neither below 0.
void moveView(Hit& hit, FilePos delta) {
    hit.viewPos = std::max<FilePos>(hit.viewPos + delta, 0);
    viewerState.topIndex = static_cast<int>(std::max<FilePos>(viewerState.topIndex + delta, 0));
}

std::string rightJustified(long long value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    return text;
}

void drawNoResults() {
    clearRows(ViewFirstRow, ViewLastRow);
    writeCentred(5, "NO SEARCH RESULTS TO DISPLAY OR MARK/PRINT NOW.");
    writeCentred(7, "Press ESC, then \"Q\" if you wish to quit.");
    if (utilitySettings.beepOnErrors)
        writeCentred(9, "To disable the error-warning beeps, see the F3 (Util) menu.");
    writeCentred(12, "TO SEARCH: type the text you wish to find, press Enter, then");
    writeCentred(13, "type the file specification (typically *.*), then press F10.");
    writeCentred(15, "The \"Enter\" key toggles the cursor between");
    writeCentred(16, "the \"Search for:\" and the \"File spec:\" lines.");
}

// Writes the twelve rows of DisplayBuffer, one run of equally coloured cells at a time.
void drawText(bool highlightMatches, int threshold, int markFirstRow, int markLastRow) {
    for (int row = ViewFirstRow; row <= ViewLastRow; ++row) {
        bool rowMarked = !highlightMatches && markFirstRow <= row && row <= markLastRow;
        int first = (row - ViewFirstRow) * RowCells;
        gotoCell(1, row);
        int col = 0;
        while (col < RowCells) {
            int k = first + col;
            bool lit = highlightMatches ? HighlightLevels[k] > threshold : rowMarked;
            int end = col + 1;
            while (end < RowCells &&
                   (highlightMatches ? HighlightLevels[first + end] > threshold : rowMarked) == lit)
                ++end;
            setColours(lit);
            writeText(std::string(reinterpret_cast<const char*>(&DisplayBuffer[k]),
                                  static_cast<std::size_t>(end - col)));
            col = end;
        }
    }
}

}  // namespace

bool formattedMode() { return (utilitySettings.searchMode & 1) != 0; }

int nextLineLength(int index, FilePos pos) {
    if (index < 0 || index >= FileBufferSize) return 0;
    int col = 1;
    for (int i = index;; ++i) {
        std::uint8_t t = cellClass(i);
        if (t == Cr) col = 81;
        else if (t == Tab) col += utilitySettings.tabWidth;
        else col += 1;
        if (col > 80) return i - index + 1;
        if (pos + (i + 1 - index) >= viewerState.loadedFileSize) return 0;
        if (i >= FileBufferSize - 1) return 0;
    }
}

int previousLineLength(int index) {
    int budget = 80;
    int i = std::max(index - 1, 0);
    if (i >= FileBufferSize) i = FileBufferSize - 1;
    if (cellClass(i) == Cr && i > 0) {
        --i;
        budget = 79;  // the CR that ends the previous line belongs to it
    }
    for (;;) {
        std::uint8_t t = cellClass(i);
        if (t == Cr) budget = -1;
        else if (t == Tab) budget -= utilitySettings.tabWidth;
        else budget -= 1;
        if (budget < 0) return index - i - 1;
        if (i < 1) return index;
        --i;
    }
}

// Otherwise three lines back by the backward scan, then forward by the forward layout to the last
// line start before index: only the forward layout knows where an earlier 80-column wrap
// fell. Forward steps are taken until the next one would reach index rather than exactly
// two, since the backward scan can count a line more than the forward layout has (after
// a CR LF, the LF and a tab that passes column 80 make one forward line but two backward).
int lineUpDistance(int index, FilePos pos) {
    // The forward layout starts afresh after every CR and at the file's first byte. When
    // one of those lies in the FileBuffer before the line above, laying out from it finds
    // that line's true start, however many rows its text line has.
    int anchor = index - 1;
    if (anchor >= 0 && cellClass(anchor) == Cr) --anchor;  // the CR that ends the line above
    while (anchor >= 0 && cellClass(anchor) != Cr) --anchor;
    if (anchor >= 0 || pos == index) {
        int i = anchor + 1;
        FilePos p = pos - (index - i);
        for (;;) {
            int length = nextLineLength(i, p);
            if (length == 0 || i + length >= index) break;
            i += length;
            p += length;
        }
        if (i < index) return index - i;
    }
    const int start = index;
    int l1 = previousLineLength(index);
    int back = l1;
    if (l1 != 0) {
        int l2 = previousLineLength(index - back);
        back += l2;
        if (l2 != 0) back += previousLineLength(index - back);
    }
    int i = index - back;
    FilePos p = pos - back;
    if (back != l1 || l1 == 0) {
        for (;;) {
            int length = nextLineLength(i, p);
            if (length == 0 || i + length >= start) break;
            i += length;
            p += length;
        }
    }
    int net = start - i;
    if (net == 0 && l1 != 0) net = l1;
    return net;
}

// Eleven resynchronised lines: ten plain backward scans would miscount the same lines
// that lineUpDistance corrects.
int pageUpDistance(int index, FilePos pos) {
    int i = index;
    FilePos p = pos;
    for (int n = 0; n < PageRows; ++n) {
        int length = lineUpDistance(i, p);
        i -= length;
        p -= length;
    }
    return index - i;
}

void showHit(int item, bool highlightMatches, int action, int markFirstRow, int markLastRow,
             bool drawTextRows) {
    hideCursor();
    setNormalColours();
    bool moved = false;
    if (item >= 1) {
        Hit& hit = hitList.hits[item];
        bool load = action == 0 || action == KeyHome || viewerState.loadedItem != item;
        if (action == KeyEnd) {
            load = true;
        } else if (!load && !(viewerState.loadedFileSize < FileBufferSize &&
                              hit.viewPos == viewerState.topIndex)) {
            // Only a window read from the file's first byte holds a small file whole; one
            // read from a view deep in it lacks the start and must reload at the edge too.
            if ((action == KeyUp || action == KeyPgUp) && viewerState.topIndex < ReloadBelow) load = true;
            if ((action == KeyDown || action == KeyPgDn) && viewerState.topIndex > ReloadAbove) load = true;
        }
        if (action == KeyHome) hit.viewPos = 0;
        // End takes the size of this hit's file when it is opened: the file loaded last
        // may be another hit's.
        if (load && !loadWindow(item, action == KeyEnd)) item = -1;
        if (item < 1) showItemCounter();  // the list is gone
    }

    if (item >= 1) {
        Hit& hit = hitList.hits[item];
        const FilePos size = viewerState.loadedFileSize;
        switch (action) {
        case KeyUp:
            if (hit.viewPos == 0) return;
            moveView(hit, formattedMode() ? -lineUpDistance(viewerState.topIndex, hit.viewPos) : -RowCells);
            moved = true;
            break;
        case KeyDown:
            if (formattedMode()) {
                moveView(hit, nextLineLength(viewerState.topIndex, hit.viewPos));
            } else {
                // Stops at the last row that still shows a byte of the file.
                if (hit.viewPos + RowCells >= size) return;
                moveView(hit, RowCells);
            }
            moved = true;
            break;
        case KeyPgUp:
            if (hit.viewPos == 0) return;
            moveView(hit, formattedMode() ? -pageUpDistance(viewerState.topIndex, hit.viewPos)
                                          : -PageRows * RowCells);
            moved = true;
            break;
        case KeyPgDn:
            if (formattedMode()) {
                int index = viewerState.topIndex;
                FilePos pos = hit.viewPos;
                int sum = 0;
                for (int n = 0; n < PageRows; ++n) {
                    int length = nextLineLength(index, pos);
                    index += length;
                    pos += length;
                    sum += length;
                }
                moveView(hit, sum);
            } else {
                // Like Down, a page that would show no byte of the file is refused.
                if (hit.viewPos + PageRows * RowCells >= size) return;
                moveView(hit, PageRows * RowCells);
            }
            moved = true;
            break;
        case KeyEnd:
            if (formattedMode()) {
                int top = viewerState.topIndex;
                int r = pageUpDistance(top, hit.viewPos);
                int i = top - r;
                FilePos p = hit.viewPos - r;
                for (int n = 0; n < 2; ++n) {
                    int length = nextLineLength(i, p);
                    i += length;
                    p += length;
                }
                moveView(hit, -(top - i));
            } else {
                moveView(hit, -(PageRows * RowCells - 1));
            }
            moved = true;
            break;
        default:
            break;
        }
    }

    if (!moved) {
        std::string name = item < 1 ? std::string("NONE") : hitList.hits[item].fileName;
        name.resize(FileNameWidth, ' ');
        writeAt(8, 3, name);
    }
    long long percent = 0;
    if (item >= 1 && viewerState.loadedFileSize > 0)
        percent = hitList.hits[item].viewPos * 100 / viewerState.loadedFileSize;
    writeAt(66, 3, rightJustified(percent, 3) + "% into file");

    if (item < 1) {
        drawNoResults();
    } else {
        int first = viewerState.topIndex;
        int last = std::min(first + WindowCells - 1, FileBufferSize - 1);
        if (formattedMode()) {
            foldFormattedWindow(first, last);
            renderFormattedWindow(first, last);
        } else {
            foldStreamWindow(first, last);
            renderStreamWindow(first, last);
        }
        int threshold = 0;
        if (highlightMatches) {
            scoreWindow(WindowCells, true);
            threshold = highlightThreshold(utilitySettings.flagLevel);
        }
        if (drawTextRows) drawText(highlightMatches, threshold, markFirstRow, markLastRow);
    }
    setNormalColours();
    hideCursor();
}

void showItemCounter() {
    setNormalColours();
    gotoCell(67, 2);
    if (hitList.currentItem < 1)
        writeText(std::string(13, ' '));
    else
        writeText("# " + rightJustified(hitList.currentItem, 3) + " of " +
                  rightJustified(hitList.hitCount, 3));
    hideCursor();
}

void showSearchText() {
    setNormalColours();
    // The field is 50 wide; only 50 characters can be typed, and a longer text would run
    // over the header's divider.
    std::string text = searchRequest.searchText.empty() ? std::string("NONE") : searchRequest.searchText;
    text.resize(50, ' ');
    writeAt(11, 2, text);
    hideCursor();
}

namespace {

bool hopTo(bool possible, int item) {
    if (!possible) return false;
    hitList.currentItem = static_cast<std::int16_t>(item);
    showHit(hitList.currentItem, true, 0, 0, 0, true);
    showItemCounter();
    return true;
}

}  // namespace

bool previousHit() { return hopTo(hitList.currentItem > 1, hitList.currentItem - 1); }
bool nextHit() {
    return hopTo(hitList.currentItem > -1 && hitList.currentItem < hitList.hitCount, hitList.currentItem + 1);
}
bool firstHit() { return hopTo(hitList.currentItem > 0, 1); }
bool lastHit() {
    return hopTo(hitList.currentItem > -1 && hitList.currentItem < hitList.hitCount, hitList.hitCount);
}

}  // namespace tvx
