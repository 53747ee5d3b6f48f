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

namespace {

const KeyLabel ListKeys[] = {
    {"F1=Help", KeyF1},
    {"Enter=Show in viewer", KeyEnter},
    {"F8=Edit", KeyF8},
    {"Esc=Back to the Main Search Screen", KeyEsc},
};

const char* const MoveHint = "To move the selection, use UpArrow/DnArrow, PgUp/PgDwn, & Home/End keys.";

std::string justified(long long value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    return text;
}

// A hit's best line as the list shows it: the cells from its first non-blank (or, when
// the match stands far in, from a little before the match), with the matched cells.
struct ListLine {
    bool read = false;
    std::uint8_t cells[WindowCells];
    std::uint8_t source[WindowCells];
    bool lit[WindowCells];
    int count = 0;
};

struct HitListScreen {
    Program& p;
    Console& con = p.console;
    ResultsView& results = p.results;
    HitListLayout layout{con.columns(), con.rows()};
    KeyRowLayout keys;
    int selected = 1;
    int top = 1;  // the hit on the list's first row
    std::vector<ListLine> lines;
    std::unique_ptr<FileBuffer> buffer = std::make_unique<FileBuffer>();
    std::unique_ptr<MatchWindow> window = std::make_unique<MatchWindow>();

    explicit HitListScreen(Program& program) : p(program) {
        selected = results.currentItem >= 1 ? results.currentItem : 1;
        fitToConsole();
    }

    int count() const { return results.hitCount(); }
    ResultsFrame frame() const { return ResultsFrame(layout.columns, layout.rows); }
    // The console has another size than the layout's (the terminal was resized).
    bool resized() const { return con.columns() != layout.columns || con.rows() != layout.rows; }

    // The layout of the console's size now; the lines read for another width go.
    void fitToConsole() {
        layout = HitListLayout(con.columns(), con.rows());
        keys = resultsKeyRow(frame(), ListKeys);
        lines.assign(static_cast<std::size_t>(count() + 1), ListLine{});
        keepSelectionShown();
    }

    void keepSelectionShown() {
        const int shown = layout.listRows();
        if (selected < top) top = selected;
        if (selected > top + shown - 1) top = selected - shown + 1;
        top = std::max(1, std::min(top, std::max(1, count() - shown + 1)));
    }

    // Reads the hit's best line and flags its matches as the viewer would.
    void readLine(int item, ListLine& out) {
        out.read = true;
        out.count = 0;
        const Hit& hit = results.hit(item);
        const HitLine best = bestLineOf(hit);
        constexpr int Before = WindowCells;  // bytes read before the match: at most a row's start
        const FilePos start = std::max<FilePos>(best.offset - Before, 0);
        FileHandle file;
        if (!openForReadingAs(hit.hostPath, hit.compression, file)) return;
        int got = 0;
        const bool ok = seekFile(file, start) && readBlock(file, buffer->bytes, 2 * WindowCells, got);
        closeFile(file);
        if (!ok || got <= 0) return;
        blankFrom(*buffer, got);
        buffer->base = start;
        const int match = static_cast<int>(std::min<FilePos>(best.offset - start, got - 1));
        auto ends = [this](int k) { return buffer->bytes[k] == '\n' || buffer->bytes[k] == '\r'; };
        int first = match;
        while (first > 0 && !ends(first - 1)) --first;
        int end = match;
        while (end < got && !ends(end)) ++end;
        while (first < match && (buffer->bytes[first] == ' ' || buffer->bytes[first] == '\t')) ++first;
        const int width = std::min(layout.textWidth, WindowCells);
        if (match - first > width / 2) first = match - width / 4;  // the match in sight
        const int length = std::min(end - first, width);
        if (length <= 0) return;
        const int last = first + length - 1;
        foldStreamWindow(p.session.request(), *buffer, first, last, *window);
        renderStreamWindow(*buffer, first, last, *window);
        scoreWindow(p.session.request(), *window, length, true);
        const int threshold = highlightThreshold(p.settings.utility.flagLevel, *window);
        for (int k = 0; k < length; ++k) {
            out.cells[k] = window->display[k];
            out.source[k] = window->source[k];
            out.lit[k] = window->levels[k] > threshold;
        }
        out.count = length;
    }

    // The cells of the best line, composed at most 80 at a time; on the selected row the
    // colours are the other way round.
    void drawCells(const ListLine& line, bool sel) {
        for (int done = 0; done < line.count; done += ScreenColumns) {
            const int n = std::min(line.count - done, ScreenColumns);
            bool flags[ScreenColumns];
            for (int k = 0; k < n; ++k) flags[k] = line.lit[done + k] != sel;
            DrawnRow row;
            composeRow(line.cells + done, line.source + done, flags, n, con.display.unicode, row);
            con.drawRow(row, sel, 0);
        }
    }

    void drawItem(int row, int item) {
        con.gotoCell(1, row);
        if (item < 1 || item > count()) {
            con.setNormalColours();
            con.clearRow(row);
            return;
        }
        const bool sel = item == selected;
        const Hit& hit = results.hit(item);
        ListLine& line = lines[static_cast<std::size_t>(item)];
        if (!line.read) readLine(item, line);
        con.setColours(sel);
        con.gotoCell(1, row);
        con.writeText(justified(item, 3) + " " + justified(hit.score, 5) + " ");
        DrawnRow path;
        composeText(cutMiddle(hit.hostPath.text(), static_cast<std::size_t>(layout.pathWidth)), layout.pathWidth,
                    con.display.unicode, path);
        for (int k = 0; k < path.count; ++k) path.chars[k].lit = sel;
        con.drawRow(path, sel, layout.pathWidth);
        con.setColours(sel);
        std::string lineNumber(1, ' ');  // built by appends: GCC 12 warns falsely on " " + a string
        lineNumber += justified(bestLineOf(hit).line, HitListLayout::LineWidth);
        lineNumber += ' ';
        con.writeText(lineNumber);
        drawCells(line, sel);
        // What the cells did not fill (wide characters close up) is blank to the edge.
        con.setColours(sel);
        while (con.screen.cursorRow == row && con.screen.cursorColumn > 1) con.writeText(" ");
        con.setNormalColours();
    }

    void drawList() {
        for (int r = 0; r < layout.listRows(); ++r) drawItem(layout.listFirst + r, top + r);
        drawSelectionHeader();
    }

    // Rows 2 and 3 on the selected hit: the counter and its file and line.
    void drawSelectionHeader() {
        con.setNormalColours();
        const int right = layout.divider + 2;
        con.writeAt(right, 2, "# " + justified(selected, 3) + " of " + justified(count(), 3));
        const Hit& hit = results.hit(selected);
        const int room = std::min(layout.divider - 8, ScreenColumns);  // a row is composed 80 cells at most
        DrawnRow path;
        composeText(cutMiddle(hit.hostPath.text(), static_cast<std::size_t>(room)), room, con.display.unicode, path);
        con.gotoCell(8, 3);
        con.drawRow(path, false, room);
        std::string line = "Line " + std::to_string(bestLineOf(hit).line);
        line.resize(static_cast<std::size_t>(layout.columns - layout.divider - 1), ' ');
        con.writeAt(layout.divider + 1, 3, line);
        con.hideCursor();
    }

    void drawHeadings() {
        const int row = 4;
        con.writeAt(3, row, "#");
        con.writeAt(5, row, "Score");
        con.writeAt(layout.pathColumn, row, "Path");
        con.writeAt(layout.lineColumn + HitListLayout::LineWidth - 4, row, "Line");
        con.writeAt(layout.textColumn, row, "Text");
    }

    // The request the hits were found for, as the main screen holds it.
    void drawRequestRows() {
        const int row = layout.requestRow;
        const SearchRequest& request = p.request;
        const int searchRoom = layout.divider - 14;
        std::string text = request.searchText.substr(0, static_cast<std::size_t>(searchRoom));
        text.resize(static_cast<std::size_t>(searchRoom), ' ');
        con.writeAt(2, row, "Search for: " + text);
        std::string spec = request.fileSpec;
        spec.resize(static_cast<std::size_t>(layout.divider - 13), ' ');
        con.writeAt(2, row + 1, "File spec: " + spec.substr(0, static_cast<std::size_t>(layout.divider - 13)));
        const bool stream = p.settings.utility.layout == DisplayLayout::Stream;
        con.writeAt(layout.divider + 6, row, stream ? " Stream, " : "Formatted");
        const bool multiple = p.settings.utility.matches == MatchesPerFile::All;
        con.writeAt(layout.divider + 1, row + 1, multiple ? "mult. per file" : " one per file ");
    }

    void draw() {
        con.setNormalColours();
        con.clearScreen();
        con.hideCursor();
        drawResultsFrame(con, frame(), MoveHint, keys);
        showSearchText(con, p.request);
        drawHeadings();
        drawRequestRows();
        con.writeCentredHighlighted(1, " HIT LIST ", layout.columns);
        drawList();
    }

    // Drawn afresh after another screen had the console, at the size it has now.
    void redraw() {
        if (resized()) fitToConsole();
        draw();
    }

    // Moves the selection; the list scrolls to keep it in sight. False when it stays.
    bool select(int item) {
        item = std::max(1, std::min(item, count()));
        if (item == selected) return false;
        selected = item;
        keepSelectionShown();
        drawList();
        return true;
    }

    enum class Outcome { Stay, Leave };

    // The wheel scrolls the list by WheelRows, the selection staying on a row in sight.
    static constexpr int WheelRows = 3;
    void scrollBy(int rows) {
        const int shown = layout.listRows();
        const int newTop = std::max(1, std::min(top + rows, std::max(1, count() - shown + 1)));
        if (newTop == top) return;
        top = newTop;
        selected = std::max(top, std::min(selected, std::min(count(), top + shown - 1)));
        drawList();
    }

    // A click: on a hit's row selects it (a double click opens it as Enter does); on a key
    // label acts as that key. The cell is counted from 0.
    Outcome click(MouseCell cell, bool twice) {
        const int row = cell.row + 1, column = cell.column + 1;
        if (row == layout.keyRowFirst + 1) {
            const int key = keyAtColumn(keys, column);
            return key ? handleKey(key) : Outcome::Stay;
        }
        const int item = top + row - layout.listFirst;
        if (row < layout.listFirst || row > layout.listLast || item > count()) return Outcome::Stay;
        select(item);
        return twice ? handleKey(KeyEnter) : Outcome::Stay;
    }

    Outcome handleKey(int k) {
        const int page = layout.listRows();
        switch (k) {
        case KeyWheelUp: scrollBy(-WheelRows); break;
        case KeyWheelDown: scrollBy(WheelRows); break;
        case KeyClick:
        case KeyDoubleClick: return click(con.mouseCell(), k == KeyDoubleClick);
        case KeyUp: select(selected - 1); break;
        case KeyDown: select(selected + 1); break;
        case KeyPgUp: select(selected - page); break;
        case KeyPgDn: select(selected + page); break;
        case KeyHome: select(1); break;
        case KeyEnd: select(count()); break;
        case KeyEnter:
            results.currentItem = static_cast<std::int16_t>(selected);
            return Outcome::Leave;
        case KeyEsc:
            return Outcome::Leave;
        case KeyF1:
            showHelpTopic(con, HelpTopic::HitList);
            redraw();
            break;
        case KeyF8:
            if (editHit(con, results.hit(selected))) redraw();
            else drawList();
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
