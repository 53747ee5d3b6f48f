#include "screens/hitlistscreen.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "console/console.h"
#include "console/textrow.h"
#include "engine/match.h"
#include "screens/help.h"
#include "screens/keyrow.h"
#include "screens/mainscreen.h"
#include "screens/program.h"
#include "screens/request.h"
#include "screens/viewer.h"

namespace tvx {

HitLine bestLineOf(const Hit& hit) { return HitLine{hit.bestOffset, hit.bestLine}; }

std::string cutMiddle(const std::string& path, std::size_t room) {
    if (path.size() <= room) return path;
    if (room < 5) return path.substr(0, room);
    auto inside = [&path](std::size_t k) { return k < path.size() && (static_cast<unsigned char>(path[k]) & 0xC0) == 0x80; };
    std::size_t head = (room - 3) / 2;
    std::size_t tail = path.size() - (room - 3 - head);
    while (head > 0 && inside(head)) --head;  // a character is cut before its first byte
    while (inside(tail)) ++tail;
    return path.substr(0, head) + "..." + path.substr(tail);
}

HitListLayout::HitListLayout(int c, int r) : columns(std::max(c, ScreenColumns)), rows(std::max(r, ScreenRows)) {
    const ResultsFrame frame(columns, rows);
    divider = frame.divider();
    listFirst = 5;
    listLast = frame.footRow() - 1;
    pathColumn = 11;
    // The path takes some nine twentieths of what the rank, score and line leave, the best
    // line the rest; a row of file text is composed 80 cells at most at a time.
    const int free = columns - 19;
    pathWidth = std::min(free * 9 / 20, ScreenColumns);
    lineColumn = pathColumn + pathWidth + 1;
    textColumn = lineColumn + LineWidth + 1;
    textWidth = columns - textColumn + 1;
    footFirst = frame.footRow();
    requestRow = frame.fieldRow();
    keyRowFirst = frame.keyRowFirst();
}

// A hit's best line as the list shows it: the cells from its first non-blank (or, when
// the match stands far in, from a little before the match), with the matched cells. It
// is read again for another hit in its place.
struct HitListPane::Line {
    bool read = false;
    HostPath host;          // the hit it was read for
    FilePos offset = -1;
    std::uint8_t cells[WindowCells];
    std::uint8_t source[WindowCells];
    bool lit[WindowCells];
    int count = 0;
};

namespace {

std::string justified(long long value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    return text;
}

}  // namespace

HitListPane::HitListPane(Console& con, const HitList& hits, const PreparedRequest& request, FlagLevel flagLevel,
                         int selected)
    : con_(con), hits_(&hits), request_(&request), flagLevel_(flagLevel), layout_(con.columns(), con.rows()),
      selected_(selected), buffer_(std::make_unique<FileBuffer>()), window_(std::make_unique<MatchWindow>()) {
    fitToConsole();
}

HitListPane::~HitListPane() = default;

bool HitListPane::resized() const { return con_.columns() != layout_.columns || con_.rows() != layout_.rows; }

void HitListPane::fitToConsole() {
    layout_ = HitListLayout(con_.columns(), con_.rows());
    lines_.assign(static_cast<std::size_t>(MaxHits + 1), Line{});  // lines read for another width go
    keepSelectionShown();
}

void HitListPane::setHits(const HitList& hits, const PreparedRequest& request, bool newRequest) {
    hits_ = &hits;
    request_ = &request;
    if (newRequest) {
        for (Line& line : lines_) line.read = false;  // flagged by another request
    }
    // A hit the user chose is followed; until then the best hit is the selected one.
    int item = chosen_ ? 0 : 1;
    for (int k = 1; k <= count() && item == 0; ++k)
        if (hits.hits[k].position == chosenPosition_ && hits.hits[k].hostPath == chosenHost_) item = k;
    selected_ = item ? item : std::max(1, std::min(selected_, count()));
    keepSelectionShown();
}

void HitListPane::choose() {
    if (count() < 1) return;
    chosen_ = true;
    chosenHost_ = selectedHit().hostPath;
    chosenPosition_ = selectedHit().position;
}

void HitListPane::keepSelectionShown() {
    const int shown = layout_.listRows();
    if (selected_ < top_) top_ = selected_;
    if (selected_ > top_ + shown - 1) top_ = selected_ - shown + 1;
    top_ = std::max(1, std::min(top_, std::max(1, count() - shown + 1)));
}

// Reads the hit's best line and flags its matches as the viewer would.
void HitListPane::readLine(const Hit& hit, Line& out) {
    out.read = true;
    out.host = hit.hostPath;
    out.offset = hit.position;
    out.count = 0;
    const HitLine best = bestLineOf(hit);
    constexpr int Before = WindowCells;  // bytes read before the match: at most a row's start
    const FilePos start = std::max<FilePos>(best.offset - Before, 0);
    FileHandle file;
    if (!openForReadingAs(hit.hostPath, hit.compression, file)) return;
    int got = 0;
    FileBuffer& buffer = *buffer_;
    const bool ok = seekFile(file, start) && readBlock(file, buffer.bytes, 2 * WindowCells, got);
    closeFile(file);
    if (!ok || got <= 0) return;
    blankFrom(buffer, got);
    buffer.base = start;
    const int match = static_cast<int>(std::min<FilePos>(best.offset - start, got - 1));
    auto ends = [&buffer](int k) { return buffer.bytes[k] == '\n' || buffer.bytes[k] == '\r'; };
    int first = match;
    while (first > 0 && !ends(first - 1)) --first;
    int end = match;
    while (end < got && !ends(end)) ++end;
    while (first < match && (buffer.bytes[first] == ' ' || buffer.bytes[first] == '\t')) ++first;
    const int width = std::min(layout_.textWidth, WindowCells);
    if (match - first > width / 2) first = match - width / 4;  // the match in sight
    const int length = std::min(end - first, width);
    if (length <= 0) return;
    const int last = first + length - 1;
    MatchWindow& window = *window_;
    foldStreamWindow(*request_, buffer, first, last, window);
    renderStreamWindow(buffer, first, last, window);
    scoreWindow(*request_, window, length, true);
    const int threshold = highlightThreshold(flagLevel_, window);
    for (int k = 0; k < length; ++k) {
        out.cells[k] = window.display[k];
        out.source[k] = window.source[k];
        out.lit[k] = window.levels[k] > threshold;
    }
    out.count = length;
}

// The cells of the best line, composed at most 80 at a time; on the selected row the
// colours are the other way round.
void HitListPane::drawCells(const Line& line, bool sel) {
    for (int done = 0; done < line.count; done += ScreenColumns) {
        const int n = std::min(line.count - done, ScreenColumns);
        bool flags[ScreenColumns];
        for (int k = 0; k < n; ++k) flags[k] = line.lit[done + k] != sel;
        DrawnRow row;
        composeRow(line.cells + done, line.source + done, flags, n, con_.display.unicode, row);
        con_.drawRow(row, sel, 0);
    }
}

void HitListPane::drawItem(int row, int item) {
    con_.gotoCell(1, row);
    if (item < 1 || item > count()) {
        con_.setNormalColours();
        con_.clearRow(row);
        return;
    }
    const bool sel = item == selected_;
    const Hit& hit = hits_->hits[item];
    Line& line = lines_[static_cast<std::size_t>(item)];
    if (!line.read || line.offset != hit.position || !(line.host == hit.hostPath)) readLine(hit, line);
    con_.setColours(sel);
    con_.gotoCell(1, row);
    con_.writeText(justified(item, 3) + " " + justified(hit.score, 5) + " ");
    DrawnRow path;
    composeText(cutMiddle(hit.hostPath.text(), static_cast<std::size_t>(layout_.pathWidth)), layout_.pathWidth,
                con_.display.unicode, path);
    for (int k = 0; k < path.count; ++k) path.chars[k].lit = sel;
    con_.drawRow(path, sel, layout_.pathWidth);
    con_.setColours(sel);
    std::string lineNumber(1, ' ');  // built by appends: GCC 12 warns falsely on " " + a string
    lineNumber += justified(bestLineOf(hit).line, HitListLayout::LineWidth);
    lineNumber += ' ';
    con_.writeText(lineNumber);
    drawCells(line, sel);
    // What the cells did not fill (wide characters close up) is blank to the edge.
    con_.setColours(sel);
    while (con_.screen.cursorRow == row && con_.screen.cursorColumn > 1) con_.writeText(" ");
    con_.setNormalColours();
}

void HitListPane::drawList() {
    for (int r = 0; r < layout_.listRows(); ++r) drawItem(layout_.listFirst + r, top_ + r);
    drawSelectionHeader();
}

// Rows 2 and 3 on the selected hit: the counter and its file and line (blank without hits).
void HitListPane::drawSelectionHeader() {
    con_.setNormalColours();
    const int right = layout_.divider + 2;
    const bool any = count() >= 1;
    con_.writeAt(right, 2, "# " + justified(any ? selected_ : 0, 3) + " of " + justified(count(), 3));
    const int room = std::min(layout_.divider - 8, ScreenColumns);  // a row is composed 80 cells at most
    DrawnRow path;
    composeText(any ? cutMiddle(selectedHit().hostPath.text(), static_cast<std::size_t>(room)) : std::string(), room,
                con_.display.unicode, path);
    con_.gotoCell(8, 3);
    con_.drawRow(path, false, room);
    std::string line = any ? "Line " + std::to_string(bestLineOf(selectedHit()).line) : std::string();
    line.resize(static_cast<std::size_t>(layout_.columns - layout_.divider - 1), ' ');
    con_.writeAt(layout_.divider + 1, 3, line);
    con_.hideCursor();
}

void HitListPane::drawHeadings() {
    const int row = 4;
    con_.writeAt(3, row, "#");
    con_.writeAt(5, row, "Score");
    con_.writeAt(layout_.pathColumn, row, "Path");
    con_.writeAt(layout_.lineColumn + HitListLayout::LineWidth - 4, row, "Line");
    con_.writeAt(layout_.textColumn, row, "Text");
}

// Moves the selection; the list scrolls to keep it in sight. False when it stays.
bool HitListPane::select(int item) {
    item = std::max(1, std::min(item, count()));
    if (item == selected_ || count() < 1) return false;
    selected_ = item;
    choose();
    keepSelectionShown();
    drawList();
    return true;
}

// The wheel scrolls the list by WheelRows, the selection staying on a row in sight.
constexpr int WheelRows = 3;

void HitListPane::scrollBy(int rows) {
    const int shown = layout_.listRows();
    const int newTop = std::max(1, std::min(top_ + rows, std::max(1, count() - shown + 1)));
    if (newTop == top_) return;
    top_ = newTop;
    selected_ = std::max(top_, std::min(selected_, std::min(count(), top_ + shown - 1)));
    choose();
    drawList();
}

bool HitListPane::handleMove(int& k, MouseCell cell) {
    const int page = layout_.listRows();
    switch (k) {
    case KeyWheelUp: scrollBy(-WheelRows); return true;
    case KeyWheelDown: scrollBy(WheelRows); return true;
    case KeyClick:
    case KeyDoubleClick: {
        // A click on a hit's row selects it; a double click opens it as Enter does. The
        // cell is counted from 0.
        const int row = cell.row + 1;
        const int item = top_ + row - layout_.listFirst;
        if (row < layout_.listFirst || row > layout_.listLast || item > count()) return true;
        select(item);
        if (k == KeyDoubleClick) k = KeyEnter;
        return true;
    }
    case KeyUp: select(selected_ - 1); return true;
    case KeyDown: select(selected_ + 1); return true;
    case KeyPgUp: select(selected_ - page); return true;
    case KeyPgDn: select(selected_ + page); return true;
    case KeyHome: select(1); return true;
    case KeyEnd: select(count()); return true;
    default: return false;
    }
}

void drawModeLabels(Console& con, const HitListLayout& layout, DisplayLayout displayLayout, MatchesPerFile matches) {
    const int row = layout.requestRow;
    con.writeAt(layout.divider + 6, row, displayLayout == DisplayLayout::Stream ? " Stream, " : "Formatted");
    con.writeAt(layout.divider + 1, row + 1, matches == MatchesPerFile::All ? "mult. per file" : " one per file ");
}

namespace {

const KeyLabel ListKeys[] = {
    {"F1=Help", KeyF1},
    {"Enter=Show in viewer", KeyEnter},
    {"F8=Edit", KeyF8},
    {"Esc=Back to the Main Search Screen", KeyEsc},
};

const char* const MoveHint = "To move the selection, use UpArrow/DnArrow, PgUp/PgDwn, & Home/End keys.";


struct HitListScreen {
    Program& p;
    Console& con = p.console;
    ResultsView& results = p.results;
    HitListPane pane{con, results.list(), p.session.request(), p.settings.utility.flagLevel,
                     results.currentItem >= 1 ? results.currentItem : 1};
    KeyRowLayout keys;

    explicit HitListScreen(Program& program) : p(program) { fitToConsole(); }

    ResultsFrame frame() const { return ResultsFrame(pane.layout().columns, pane.layout().rows); }
    bool resized() const { return pane.resized(); }

    void fitToConsole() {
        pane.fitToConsole();
        keys = resultsKeyRow(frame(), ListKeys);
    }

    // The request the hits were found for, as the main screen holds it.
    void drawRequestRows() {
        const HitListLayout& layout = pane.layout();
        const int row = layout.requestRow;
        const SearchRequest& request = p.request;
        const int searchRoom = layout.divider - 14;
        std::string text = request.searchText.substr(0, static_cast<std::size_t>(searchRoom));
        text.resize(static_cast<std::size_t>(searchRoom), ' ');
        con.writeAt(2, row, "Search for: " + text);
        std::string spec = request.fileSpec;
        spec.resize(static_cast<std::size_t>(layout.divider - 13), ' ');
        con.writeAt(2, row + 1, "File spec: " + spec.substr(0, static_cast<std::size_t>(layout.divider - 13)));
        drawModeLabels(con, layout, p.settings.utility.layout, p.settings.utility.matches);
    }

    void draw() {
        con.setNormalColours();
        con.clearScreen();
        con.hideCursor();
        drawResultsFrame(con, frame(), MoveHint, keys);
        showSearchText(con, p.request);
        pane.drawHeadings();
        drawRequestRows();
        con.writeCentredHighlighted(1, " HIT LIST ", pane.layout().columns);
        pane.drawList();
    }

    // Drawn afresh after another screen had the console, at the size it has now.
    void redraw() {
        if (resized()) fitToConsole();
        draw();
    }

    enum class Outcome { Stay, Leave };

    Outcome handleKey(int k) {
        if ((k == KeyClick || k == KeyDoubleClick) && con.mouseCell().row + 1 == pane.layout().keyRowFirst + 1) {
            const int key = keyAtColumn(keys, con.mouseCell().column + 1);
            return key ? handleKey(key) : Outcome::Stay;
        }
        if (pane.handleMove(k, con.mouseCell()) && k != KeyEnter) return Outcome::Stay;
        switch (k) {
        case KeyEnter:
            results.currentItem = static_cast<std::int16_t>(pane.selected());
            return Outcome::Leave;
        case KeyEsc:
            return Outcome::Leave;
        case KeyF1:
            showHelpTopic(con, HelpTopic::HitList);
            redraw();
            break;
        case KeyF8:
            if (editHit(con, pane.selectedHit())) redraw();
            else pane.drawList();
            break;
        default:
            break;
        }
        return Outcome::Stay;
    }
};

}  // namespace

void hitListScreen(Program& program) {
    if (program.results.hitCount() < 1) return;
    HitListScreen screen(program);
    screen.draw();
    for (;;) {
        const int k = program.console.readKey();
        if (screen.resized()) screen.redraw();
        if (screen.handleKey(k) == HitListScreen::Outcome::Leave) return;
    }
}

}  // namespace tvx
