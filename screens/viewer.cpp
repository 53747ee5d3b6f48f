#include "screens/viewer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "engine/lines.h"
#include "engine/startpath.h"
#include "screens/request.h"

namespace tvx {

namespace {

constexpr int ReloadBelow = 2000;      // moving up from a topIndex below this reloads
constexpr int ReloadAbove = 23599;     // moving down from a topIndex above this reloads
constexpr int FileNameWidth = 57;

bool isMove(ViewAction action) {
    return action == ViewAction::LineUp || action == ViewAction::LineDown || action == ViewAction::PageUp ||
           action == ViewAction::PageDown || action == ViewAction::End;
}

std::string rightJustified(long long value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    return text;
}

// The LF bytes of file in [from, to), read in pieces; false on a read error.
bool countFileLineEnds(FileHandle& file, FilePos from, FilePos to, FilePos& count) {
    std::uint8_t piece[8192];
    count = 0;
    if (!seekFile(file, from)) return false;
    while (from < to) {
        int got = 0;
        const int want = static_cast<int>(std::min<FilePos>(sizeof piece, to - from));
        if (!readBlock(file, piece, want, got)) return false;
        if (got <= 0) break;
        count += countLineEnds(piece, got);
        from += got;
    }
    return true;
}

// The message line at rest under a hit: the line of its top row and the file's own name on
// this machine, by its end when the whole path does not fit.
std::string lineStatus(const Hit& hit) {
    constexpr std::size_t Room = ScreenColumns - 1;
    const std::string line = "Line " + std::to_string(hit.viewLine) + "  ";
    std::string path = hit.hostPath;
    if (line.size() + path.size() > Room) {
        std::size_t cut = path.size() - (Room - line.size() - 3);
        while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) ++cut;  // a character whole
        path = "..." + path.substr(cut);
    }
    return line + path;
}

void drawNoResults(const Settings& settings) {
    clearRows(ViewFirstRow, ViewLastRow);
    writeCentred(5, "NO SEARCH RESULTS TO DISPLAY OR MARK/PRINT NOW.");
    writeCentred(7, "Press ESC, then \"Q\" if you wish to quit.");
    if (settings.utility.beepOnErrors)
        writeCentred(9, "To disable the error-warning beeps, see the F3 (Util) menu.");
    writeCentred(12, "TO SEARCH: type the text you wish to find, press Enter, then");
    writeCentred(13, "type the file specification (typically *.*), then press F10.");
    writeCentred(15, "The \"Enter\" key toggles the cursor between");
    writeCentred(16, "the \"Search for:\" and the \"File spec:\" lines.");
}

}  // namespace

ViewAction viewActionOfKey(int key) {
    switch (key) {
    case KeyUp: return ViewAction::LineUp;
    case KeyDown: return ViewAction::LineDown;
    case KeyPgUp: return ViewAction::PageUp;
    case KeyPgDn: return ViewAction::PageDown;
    case KeyHome: return ViewAction::Home;
    case KeyEnd: return ViewAction::End;
    default: return ViewAction::Redraw;
    }
}

LayoutText Viewer::layoutText() const {
    return LayoutText{buffer_.bytes, FileBufferSize, loadedFileSize, layoutTabWidth(settings_.utility.tabWidth)};
}

bool Viewer::loadHit(int item, bool toEnd) {
    HitList& list = hits();
    Hit& hit = list.hits[item];
    loadedItem = static_cast<std::int16_t>(item);
    FileHandle file;
    if (!openForReadingAs(hit.hostPath, hit.compression, file)) {
        showMessage("Disk-reading error - search results lost. Press any key.");
        clearHitList(list);
        return false;
    }
    FilePos size = fileLength(file);
    bool readError = size < 0;
    if (!readError) {
        loadedFileSize = size;
        // A file cut short since the search can leave the hit's place past its end.
        if (toEnd || hit.viewPos >= size) hit.viewPos = std::max<FilePos>(size - 1, 0);
        FilePos windowStart = 0;
        if (hit.viewPos >= ViewContext) {
            windowStart = hit.viewPos - ViewContext;
            topIndex = ViewContext;
        } else {
            topIndex = static_cast<int>(std::max<FilePos>(hit.viewPos, 0));
        }
        buffer_.base = windowStart;
        readWindow(buffer_, file, windowStart, 0, readError);
    }
    if (readError) {
        showMessage("Disk-reading error - search results lost.  Press any key.");
        clearHitList(list);
    }
    if (!readError) countLines(hit, &file);
    closeFile(file);  // nothing was written, so a failing close loses nothing
    return !readError;
}

void Viewer::countLines(Hit& hit, FileHandle* file) {
    if (hit.viewLine == 0) hit.viewLine = hit.windowLine;
    if (hit.viewLinePos == hit.viewPos) return;
    if (hit.viewPos == 0) {
        hit.viewLinePos = 0;
        hit.viewLine = 1;
        return;
    }
    // A file cut short since leaves nothing to count back over: from its start instead.
    if (hit.viewLinePos > loadedFileSize) {
        hit.viewLinePos = 0;
        hit.viewLine = 1;
    }
    const bool down = hit.viewPos > hit.viewLinePos;
    const FilePos from = down ? hit.viewLinePos : hit.viewPos, to = down ? hit.viewPos : hit.viewLinePos;
    FilePos count = 0;
    if (from >= buffer_.base && to - buffer_.base <= FileBufferSize) {
        count = countLineEnds(buffer_.bytes + (from - buffer_.base), static_cast<int>(to - from));
    } else {
        FileHandle opened;
        if (!file && !openForReadingAs(hit.hostPath, hit.compression, opened)) return;
        const bool counted = countFileLineEnds(file ? *file : opened, from, to, count);
        if (!file) closeFile(opened);
        if (!counted) return;
    }
    hit.viewLine += down ? count : -count;
    hit.viewLinePos = hit.viewPos;
}

bool Viewer::reloadNeeded(int item, ViewAction action) const {
    const Hit& hit = session_.hits().hits[item];
    if (action == ViewAction::Load || action == ViewAction::Home || action == ViewAction::End) return true;
    if (loadedItem != item) return true;
    // Only a window read from the file's first byte holds a small file whole; one read
    // from a view deep in it lacks the start and must reload at the edge too.
    if (loadedFileSize < FileBufferSize && hit.viewPos == topIndex) return false;
    if ((action == ViewAction::LineUp || action == ViewAction::PageUp) && topIndex < ReloadBelow) return true;
    if ((action == ViewAction::LineDown || action == ViewAction::PageDown) && topIndex > ReloadAbove) return true;
    return false;
}

// Moves the view of the hit by delta bytes (negative: up), keeping neither below 0.
void Viewer::shift(Hit& hit, FilePos delta) {
    hit.viewPos = std::max<FilePos>(hit.viewPos + delta, 0);
    topIndex = static_cast<int>(std::max<FilePos>(topIndex + delta, 0));
}

bool Viewer::reload(int item, ViewAction action) {
    Hit& hit = hits().hits[item];
    const bool load = reloadNeeded(item, action);
    if (action == ViewAction::Home) hit.viewPos = 0;
    // End takes the size of this hit's file when it is opened: the file loaded last may be
    // another hit's.
    return !load || loadHit(item, action == ViewAction::End);
}

bool Viewer::moveView(int item, ViewAction action) {
    return item >= 1 && reload(item, action) && applyMove(item, action);
}

bool Viewer::applyMove(int item, ViewAction action) {
    Hit& hit = hits().hits[item];
    const FilePos size = loadedFileSize;
    const LayoutText text = layoutText();
    switch (action) {
    case ViewAction::LineUp:
        if (hit.viewPos == 0) return false;
        shift(hit, formatted() ? -lineUpDistance(text, topIndex, hit.viewPos) : -RowColumns);
        return true;
    case ViewAction::LineDown:
        if (formatted()) {
            shift(hit, nextLineLength(text, topIndex, hit.viewPos));
        } else {
            // Stops at the last row that still shows a byte of the file.
            if (hit.viewPos + RowColumns >= size) return false;
            shift(hit, RowColumns);
        }
        return true;
    case ViewAction::PageUp:
        if (hit.viewPos == 0) return false;
        shift(hit, formatted() ? -pageUpDistance(text, topIndex, hit.viewPos, PageRows) : -PageRows * RowColumns);
        return true;
    case ViewAction::PageDown:
        if (formatted()) {
            shift(hit, linesDownDistance(text, topIndex, hit.viewPos, PageRows));
        } else {
            // Like Down, a page that would show no byte of the file is refused.
            if (hit.viewPos + PageRows * RowColumns >= size) return false;
            shift(hit, PageRows * RowColumns);
        }
        return true;
    case ViewAction::End:
        if (formatted()) {
            const int top = topIndex;
            const int r = pageUpDistance(text, top, hit.viewPos, PageRows);
            const int i = top - r + linesDownDistance(text, top - r, hit.viewPos - r, 2);
            shift(hit, -(top - i));
        } else {
            shift(hit, -(PageRows * RowColumns - 1));
        }
        return true;
    default:
        return false;
    }
}

void Viewer::render() {
    const int first = topIndex;
    const int last = std::min(first + WindowCells - 1, FileBufferSize - 1);
    const PreparedRequest& request = session_.request();
    if (formatted()) {
        foldFormattedWindow(request, buffer_, first, last, settings_.utility.tabWidth, window_);
        renderFormattedWindow(buffer_, first, last, settings_.utility.tabWidth, window_);
    } else {
        foldStreamWindow(request, buffer_, first, last, window_);
        renderStreamWindow(buffer_, first, last, window_);
    }
}

void Viewer::composeRow(int index, const bool* lit, DrawnRow& row) const {
    const int first = index * RowColumns;
    tvx::composeRow(window_.display + first, window_.source + first, lit, displayState.unicode, row);
}

// Writes the twelve rows of the rendered window, each as drawn.
void Viewer::draw(const ViewDrawing& d) {
    int threshold = 0;
    if (d.highlightMatches) {
        scoreWindow(session_.request(), window_, WindowCells, true);
        threshold = highlightThreshold(settings_.utility.flagLevel, window_);
    }
    if (!d.drawText) return;
    for (int row = ViewFirstRow; row <= ViewLastRow; ++row) {
        const bool rowMarked = !d.highlightMatches && d.markFirstRow <= row && row <= d.markLastRow;
        const int first = (row - ViewFirstRow) * RowColumns;
        bool lit[RowColumns];
        for (int col = 0; col < RowColumns; ++col)
            lit[col] = d.highlightMatches ? window_.levels[first + col] > threshold : rowMarked;
        DrawnRow drawn;
        composeRow(row - ViewFirstRow, lit, drawn);
        gotoCell(1, row);
        drawRow(drawn, rowMarked);
    }
}

void Viewer::writeHeader(int item, bool moved) {
    const HitList& list = hits();
    if (!moved) {
        std::string name = item < 1 ? std::string("NONE") : fitPath(list.hits[item].fileName, FileNameWidth);
        name.resize(FileNameWidth, ' ');
        writeAt(8, 3, name);
    }
    long long percent = 0;
    if (item >= 1 && loadedFileSize > 0) percent = list.hits[item].viewPos * 100 / loadedFileSize;
    writeAt(66, 3, rightJustified(percent, 3) + "% into file");
}

void Viewer::show(int item, ViewAction action, const ViewDrawing& drawing) {
    hideCursor();
    setNormalColours();
    bool moved = false;
    if (item >= 1) {
        if (!reload(item, action)) item = -1;
        if (item < 1) showItemCounter(hits());  // the list is gone
    }
    if (item >= 1 && isMove(action)) {
        if (!applyMove(item, action)) return;  // refused: the view stays as it is
        moved = true;
    }
    writeHeader(item, moved);
    if (item < 1) {
        setMessageLineRest("");
        drawNoResults(settings_);
    } else {
        Hit& hit = hits().hits[item];
        countLines(hit, nullptr);
        setMessageLineRest(lineStatus(hit));
        render();
        draw(drawing);
    }
    setNormalColours();
    hideCursor();
}

void showItemCounter(const HitList& hits) {
    setNormalColours();
    gotoCell(67, 2);
    if (hits.currentItem < 1)
        writeText(std::string(13, ' '));
    else
        writeText("# " + rightJustified(hits.currentItem, 3) + " of " + rightJustified(hits.hitCount, 3));
    hideCursor();
}

void showSearchText(const SearchRequest& request) {
    setNormalColours();
    // The field is 50 wide; only 50 characters can be typed, and a longer text would run
    // over the header's divider.
    std::string text = request.searchText.empty() ? std::string("NONE") : request.searchText;
    text.resize(50, ' ');
    writeAt(11, 2, text);
    hideCursor();
}

namespace {

bool hopTo(Viewer& viewer, bool possible, int item) {
    if (!possible) return false;
    HitList& hits = viewer.hits();
    hits.currentItem = static_cast<std::int16_t>(item);
    viewer.show(hits.currentItem, ViewAction::Load, ViewDrawing{});
    showItemCounter(hits);
    return true;
}

}  // namespace

bool previousHit(Viewer& v) { return hopTo(v, v.hits().currentItem > 1, v.hits().currentItem - 1); }
bool nextHit(Viewer& v) {
    const HitList& h = v.hits();
    return hopTo(v, h.currentItem > -1 && h.currentItem < h.hitCount, h.currentItem + 1);
}
bool firstHit(Viewer& v) { return hopTo(v, v.hits().currentItem > 0, 1); }
bool lastHit(Viewer& v) {
    const HitList& h = v.hits();
    return hopTo(v, h.currentItem > -1 && h.currentItem < h.hitCount, h.hitCount);
}

}  // namespace tvx
