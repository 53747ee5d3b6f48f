#include "screens/viewer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/editor.h"
#include "console/console.h"
#include "engine/layout.h"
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
// this machine, by its end when the whole path does not fit (counted in cells).
std::string lineStatus(const Hit& hit, const HitView& view, int columns, PathCells cells) {
    const std::size_t Room = static_cast<std::size_t>(columns - 1);
    const std::string line = "Line " + std::to_string(view.viewLine) + "  ";
    std::string path = hit.hostPath.text();
    if (cells == PathCells::Characters) {
        if (line.size() + shownCells(path, cells) > Room) path = "..." + pathEnd(path, Room - line.size() - 3, cells);
    } else if (line.size() + path.size() > Room) {
        std::size_t cut = path.size() - (Room - line.size() - 3);
        while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) ++cut;  // a character whole
        path = "..." + path.substr(cut);
    }
    return line + path;
}

void drawNoResults(Console& con, const Settings& settings, int rows) {
    con.clearRows(ViewFirstRow, ViewFirstRow + std::clamp(rows, ViewRows, MaxViewRows) - 1);
    con.writeCentred(5, "NO SEARCH RESULTS TO DISPLAY OR MARK/PRINT NOW.");
    con.writeCentred(7, "Press ESC, then \"Q\" if you wish to quit.");
    if (settings.utility.beepOnErrors)
        con.writeCentred(9, "To disable the error-warning beeps, see the F3 (Util) menu.");
    con.writeCentred(12, "TO SEARCH: type the text you wish to find, press Enter, then");
    con.writeCentred(13, "type the file specification (typically *.*), then press F10.");
    con.writeCentred(15, "The \"Enter\" key toggles the cursor between");
    con.writeCentred(16, "the \"Search for:\" and the \"File spec:\" lines.");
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

void loseResults(Console& con, ResultsView& results, LoadResult failure) {
    con.showMessage(failure == LoadResult::OpenFailed ? "Disk-reading error - search results lost. Press any key."
                                                  : "Disk-reading error - search results lost.  Press any key.");
    results.discard();
}

LayoutText Viewer::layoutText() const {
    return LayoutText{cache_.buffer.bytes, FileBufferSize, cache_.loadedFileSize,
                      layoutTabWidth(settings_.utility.tabWidth)};
}

LoadResult Viewer::loadHit(int item, bool toEnd) {
    const Hit& hit = results_.hit(item);
    HitView& view = results_.view(item);
    cache_.loadedItem = static_cast<std::int16_t>(item);
    FileHandle file;
    if (!openForReadingAs(hit.hostPath, hit.compression, file)) return LoadResult::OpenFailed;
    FilePos size = fileLength(file);
    bool readError = size < 0;
    if (!readError) {
        cache_.loadedFileSize = size;
        // A file cut short since the search can leave the hit's place past its end.
        if (toEnd || view.viewPos >= size) view.viewPos = std::max<FilePos>(size - 1, 0);
        FilePos windowStart = 0;
        if (view.viewPos >= ViewContext) {
            windowStart = view.viewPos - ViewContext;
            cache_.topIndex = ViewContext;
        } else {
            cache_.topIndex = static_cast<int>(std::max<FilePos>(view.viewPos, 0));
        }
        cache_.buffer.base = windowStart;
        readWindow(cache_.buffer, file, windowStart, 0, readError);
    }
    if (!readError) countLines(item, &file);
    closeFile(file);  // nothing was written, so a failing close loses nothing
    return readError ? LoadResult::ReadFailed : LoadResult::Loaded;
}

void Viewer::countLines(int item, FileHandle* file) {
    const Hit& hit = results_.hit(item);
    HitView& view = results_.view(item);
    const FileBuffer& buffer = cache_.buffer;
    if (view.viewLine == 0) view.viewLine = hit.windowLine;
    if (view.viewLinePos == view.viewPos) return;
    if (view.viewPos == 0) {
        view.viewLinePos = 0;
        view.viewLine = 1;
        return;
    }
    // A file cut short since leaves nothing to count back over: from its start instead.
    if (view.viewLinePos > cache_.loadedFileSize) {
        view.viewLinePos = 0;
        view.viewLine = 1;
    }
    const bool down = view.viewPos > view.viewLinePos;
    const FilePos from = down ? view.viewLinePos : view.viewPos, to = down ? view.viewPos : view.viewLinePos;
    FilePos count = 0;
    if (from >= buffer.base && to - buffer.base <= FileBufferSize) {
        count = countLineEnds(buffer.bytes + (from - buffer.base), static_cast<int>(to - from));
    } else {
        FileHandle opened;
        if (!file && !openForReadingAs(hit.hostPath, hit.compression, opened)) return;
        const bool counted = countFileLineEnds(file ? *file : opened, from, to, count);
        if (!file) closeFile(opened);
        if (!counted) return;
    }
    view.viewLine += down ? count : -count;
    view.viewLinePos = view.viewPos;
}

bool Viewer::reloadNeeded(int item, ViewAction action, int rows) const {
    const HitView& view = results_.view(item);
    const int topIndex = cache_.topIndex;
    // A taller area reads further on from the view and pages further: the edges move in.
    const int extra = std::clamp(rows, ViewRows, MaxViewRows) - ViewRows;
    const int reloadBelow = ReloadBelow + extra * RowColumns, reloadAbove = ReloadAbove - 2 * extra * RowColumns;
    if (action == ViewAction::Load || action == ViewAction::Home || action == ViewAction::End) return true;
    if (cache_.loadedItem != item) return true;
    // Only a window read from the file's first byte holds a small file whole; one read
    // from a view deep in it lacks the start and must reload at the edge too.
    if (cache_.loadedFileSize < FileBufferSize && view.viewPos == topIndex) return false;
    if ((action == ViewAction::LineUp || action == ViewAction::PageUp) && topIndex < reloadBelow) return true;
    if ((action == ViewAction::LineDown || action == ViewAction::PageDown) && topIndex > reloadAbove) return true;
    return false;
}

// Moves the view of the hit by delta bytes (negative: up), keeping neither below 0.
void Viewer::shift(HitView& view, FilePos delta) {
    view.viewPos = std::max<FilePos>(view.viewPos + delta, 0);
    cache_.topIndex = static_cast<int>(std::max<FilePos>(cache_.topIndex + delta, 0));
}

bool Viewer::reload(int item, ViewAction action, int rows) {
    const bool load = reloadNeeded(item, action, rows);
    if (action == ViewAction::Home) results_.view(item).viewPos = 0;
    if (!load) return true;
    // End takes the size of this hit's file when it is opened: the file loaded last may be
    // another hit's.
    const LoadResult loaded = loadHit(item, action == ViewAction::End);
    if (loaded == LoadResult::Loaded) return true;
    loseResults(con_, results_, loaded);
    return false;
}

bool Viewer::moveView(int item, ViewAction action, int rows) {
    return item >= 1 && reload(item, action, rows) && applyMove(item, action, rows);
}

bool Viewer::applyMove(int item, ViewAction action, int rows) {
    const int pageRows = std::clamp(rows, ViewRows, MaxViewRows) - 1;  // one row of the old screen stays
    HitView& view = results_.view(item);
    const FilePos size = cache_.loadedFileSize;
    const int topIndex = cache_.topIndex;
    const LayoutText text = layoutText();
    switch (action) {
    case ViewAction::LineUp:
        if (view.viewPos == 0) return false;
        shift(view, formatted() ? -lineUpDistance(text, topIndex, view.viewPos) : -RowColumns);
        return true;
    case ViewAction::LineDown:
        if (formatted()) {
            shift(view, nextLineLength(text, topIndex, view.viewPos));
        } else {
            // Stops at the last row that still shows a byte of the file.
            if (view.viewPos + RowColumns >= size) return false;
            shift(view, RowColumns);
        }
        return true;
    case ViewAction::PageUp:
        if (view.viewPos == 0) return false;
        shift(view, formatted() ? -pageUpDistance(text, topIndex, view.viewPos, pageRows) : -pageRows * RowColumns);
        return true;
    case ViewAction::PageDown:
        if (formatted()) {
            shift(view, linesDownDistance(text, topIndex, view.viewPos, pageRows));
        } else {
            // Refused only once the view stands past the file's last page.
            if (view.viewPos > size - pageRows * RowColumns) return false;
            shift(view, pageRows * RowColumns);
        }
        return true;
    case ViewAction::End:
        if (formatted()) {
            const int top = topIndex;
            const int r = pageUpDistance(text, top, view.viewPos, pageRows);
            const int i = top - r + linesDownDistance(text, top - r, view.viewPos - r, 2);
            shift(view, -(top - i));
        } else {
            shift(view, -(pageRows * RowColumns - 1));
        }
        return true;
    default:
        return false;
    }
}

void Viewer::render() {
    const int first = cache_.topIndex;
    // Twelve Formatted rows can hold up to MaxFormattedWindowBytes bytes of UTF-8.
    const int last = std::min(first + (formatted() ? MaxFormattedWindowBytes : WindowCells) - 1, FileBufferSize - 1);
    const PreparedRequest& request = session_.request();
    const FileBuffer& buffer = cache_.buffer;
    if (formatted()) {
        foldFormattedWindow(request, buffer, first, last, settings_.utility.tabWidth, window_);
        renderFormattedWindow(buffer, first, last, settings_.utility.tabWidth, window_);
    } else {
        foldStreamWindow(request, buffer, first, last, window_);
        renderStreamWindow(buffer, first, last, window_);
    }
}

void Viewer::composeRow(int index, const bool* lit, DrawnRow& row) const {
    const int first = index * RowColumns;
    tvx::composeRow(window_.display + first, window_.source + first, window_.chars + first, lit, RowColumns,
                    con_.display.unicode, row);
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
        con_.gotoCell(1, row);
        con_.drawRow(drawn, rowMarked);
    }
    drawBelow(d);
}

void Viewer::drawBelow(const ViewDrawing& d) {
    const int rows = std::clamp(d.rows, ViewRows, MaxViewRows);
    const LayoutText text = layoutText();
    const PreparedRequest& request = session_.request();
    const FileBuffer& buffer = cache_.buffer;
    const int tab = settings_.utility.tabWidth;
    int index = cache_.topIndex;
    FilePos pos = results_.view(cache_.loadedItem).viewPos;
    bool ended = false;  // the file, or the buffer, ends above: the rest is blank
    for (int first = ViewFirstRow + ViewRows; first < ViewFirstRow + rows; first += ViewRows) {
        // The start of the row after the twelve above, as a move down would find it.
        int step = WindowCells;
        if (formatted()) {
            step = 0;
            for (int n = 0; n < ViewRows && !ended; ++n) {
                const int length = nextLineLength(text, index + step, pos + step);
                ended = length == 0;
                step += length;
            }
        }
        index += step;
        pos += step;
        ended = ended || index >= FileBufferSize || pos >= cache_.loadedFileSize;
        if (!ended) {
            const int last = std::min(index + WindowCells - 1, FileBufferSize - 1);
            if (formatted()) {
                foldFormattedWindow(request, buffer, index, last, tab, below_);
                renderFormattedWindow(buffer, index, last, tab, below_);
            } else {
                foldStreamWindow(request, buffer, index, last, below_);
                renderStreamWindow(buffer, index, last, below_);
            }
        }
        int threshold = 0;
        if (!ended && d.highlightMatches) {
            scoreWindow(request, below_, WindowCells, true);
            threshold = highlightThreshold(settings_.utility.flagLevel, below_);
        }
        for (int row = first; row < first + ViewRows && row < ViewFirstRow + rows; ++row) {
            con_.gotoCell(1, row);
            con_.setNormalColours();
            if (ended) {
                con_.writeText(std::string(RowColumns, ' '));
                continue;
            }
            // Marked rows (the block screen's) as in the window above.
            const bool rowMarked = !d.highlightMatches && d.markFirstRow <= row && row <= d.markLastRow;
            const int cell = (row - first) * RowColumns;
            bool lit[RowColumns];
            for (int col = 0; col < RowColumns; ++col)
                lit[col] = d.highlightMatches ? below_.levels[cell + col] > threshold : rowMarked;
            DrawnRow drawn;
            // With the layout's characters, as the window's rows are composed.
            tvx::composeRow(below_.display + cell, below_.source + cell, below_.chars + cell, lit, RowColumns,
                            con_.display.unicode, drawn);
            con_.drawRow(drawn, rowMarked);
        }
    }
}

void Viewer::writeHeader(int item, bool moved, int columns) {
    const int extra = std::max(columns, ScreenColumns) - ScreenColumns;
    const auto width = static_cast<std::size_t>(FileNameWidth + extra);
    if (!moved) {
        std::string name = item < 1 ? std::string("NONE") : fitPath(results_.hit(item).fileName, width, con_.pathCells());
        if (con_.display.unicode) {
            // A name beyond ASCII shows its characters, as the message line's path does.
            con_.gotoCell(8, 3);
            con_.drawText(name, static_cast<int>(name.size()), static_cast<int>(width));
        } else {
            name.resize(width, ' ');
            con_.writeAt(8, 3, name);
        }
    }
    long long percent = 0;
    if (item >= 1 && cache_.loadedFileSize > 0) percent = results_.view(item).viewPos * 100 / cache_.loadedFileSize;
    con_.writeAt(66 + extra, 3, rightJustified(percent, 3) + "% into file");
}

void Viewer::show(int item, ViewAction action, const ViewDrawing& drawing) {
    con_.hideCursor();
    con_.setNormalColours();
    bool moved = false;
    if (item >= 1) {
        if (!reload(item, action, drawing.rows)) item = NoItem;
        if (item < 1) showItemCounter(con_, results_, drawing.columns - 13);  // the list is gone
    }
    if (item >= 1 && isMove(action)) {
        if (!applyMove(item, action, drawing.rows)) return;  // refused: the view stays as it is
        moved = true;
    }
    writeHeader(item, moved, drawing.columns);
    if (item < 1) {
        con_.setMessageLineRest("");
        drawNoResults(con_, settings_, drawing.rows);
    } else {
        countLines(item, nullptr);
        con_.setMessageLineRest(lineStatus(results_.hit(item), results_.view(item), con_.columns(), con_.pathCells()));
        render();
        draw(drawing);
    }
    con_.setNormalColours();
    con_.hideCursor();
}

void showItemCounter(Console& con, const ResultsView& results, int column) {
    con.setNormalColours();
    con.gotoCell(column, 2);
    if (results.currentItem < 1)
        con.writeText(std::string(13, ' '));
    else
        con.writeText("# " + rightJustified(results.currentItem, 3) + " of " + rightJustified(results.hitCount(), 3));
    con.hideCursor();
}

void showSearchText(Console& con, const SearchRequest& request) {
    con.setNormalColours();
    // The field is 50 wide; only 50 characters can be typed, and a longer text would run
    // over the header's divider.
    con.gotoCell(11, 2);
    writeFieldText(con, request.searchText.empty() ? std::string("NONE") : request.searchText, 50);
    con.hideCursor();
}

namespace {

bool hopTo(Viewer& viewer, bool possible, int item, const ViewDrawing& drawing) {
    if (!possible) return false;
    ResultsView& results = viewer.results();
    results.currentItem = static_cast<std::int16_t>(item);
    viewer.show(results.currentItem, ViewAction::Load, drawing);
    showItemCounter(viewer.console(), results, drawing.columns - 13);
    return true;
}

}  // namespace

bool previousHit(Viewer& v, const ViewDrawing& d) {
    return hopTo(v, v.results().currentItem > 1, v.results().currentItem - 1, d);
}
bool nextHit(Viewer& v, const ViewDrawing& d) {
    const ResultsView& r = v.results();
    return hopTo(v, r.currentItem > -1 && r.currentItem < r.hitCount(), r.currentItem + 1, d);
}
bool firstHit(Viewer& v, const ViewDrawing& d) { return hopTo(v, v.results().currentItem > 0, 1, d); }
bool lastHit(Viewer& v, const ViewDrawing& d) {
    const ResultsView& r = v.results();
    return hopTo(v, r.currentItem > -1 && r.currentItem < r.hitCount(), r.hitCount(), d);
}

}  // namespace tvx
