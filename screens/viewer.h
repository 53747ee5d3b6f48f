// The results viewer: one hit's neighbourhood on rows 5-16, read into the viewer's own
// FileBuffer, laid out in the current display mode, with its matches highlighted; the
// header fields of the results screens; the hops between hits.
#pragma once
#include <cstdint>

#include "console/console.h"
#include "console/textrow.h"
#include "engine/filebuffer.h"
#include "engine/layout.h"
#include "engine/match.h"
#include "engine/search_session.h"
#include "engine/settings.h"
#include "screens/results.h"

namespace tvx {

class Console;

struct SearchRequest;

constexpr int ViewContext = 13312;  // bytes kept above the view by a load
constexpr int ViewFirstRow = 5;
constexpr int ViewLastRow = 16;
constexpr int ViewRows = 12;        // the rows of a hit's window, 5-16
constexpr int PageRows = 11;        // a page move keeps one row of the old screen
// The text area of a taller screen shows the rows of the file that follow the window,
// up to this many rows in all.
constexpr int MaxViewRows = 120;

// What is done to the view before it is shown: a fresh load of the hit's window, a redraw
// in place, or a move.
enum class ViewAction { Load, Redraw, LineUp, LineDown, PageUp, PageDown, Home, End };
// How a load of a hit's window went.
enum class LoadResult { Loaded, OpenFailed, ReadFailed };
// What the results screens do when a hit's file cannot be read again: the message of
// the failure, and the results are lost.
void loseResults(Console& con, ResultsView& results, LoadResult failure);
// The view action of a scrolling key; Redraw for any other key.
ViewAction viewActionOfKey(int key);

// How the shown rows are drawn: with the matches flagged, or plain with the rows
// markFirstRow..markLastRow (screen rows, 0 for none) in the highlight colours.
struct ViewDrawing {
    bool highlightMatches = true;
    int markFirstRow = 0, markLastRow = 0;
    bool drawText = true;  // false leaves rows 5-16 alone; the render is made all the same
    // The rows of the text area from row 5 (ViewRows to MaxViewRows): those after the
    // window's twelve show the file's next rows, flagged alike; pages move by rows - 1.
    int rows = ViewRows;
    // The width of the header box whose file name and percentage the viewer writes: the
    // name takes what the box leaves beside the percentage's 14 columns.
    int columns = ScreenColumns;
};

class Viewer {
public:
    Viewer(Console& con, const SearchSession& session, ResultsView& results, const Settings& settings)
        : con_(con), session_(session), results_(results), settings_(settings) {}

    // item: 1..hitCount, below 1 for none. Acts, then writes the header fields and the
    // rows as drawing says.
    void show(int item, ViewAction action, const ViewDrawing& drawing);

    // The named steps of show. Loading reads the window around the hit's view position
    // (toEnd: around the file's last byte) and says how it went; nothing is shown. A move
    // reloads when the window lacks the new place; false when nothing moved, or when the
    // reload failed and the results were lost (the message shown, the list emptied).
    LoadResult loadHit(int item, bool toEnd);
    bool moveView(int item, ViewAction action, int rows = ViewRows);
    void render();  // folds and renders the twelve rows at the view
    // Scores the rendered window with marking when matches are flagged, then writes rows
    // 5-16 as drawing says.
    void draw(const ViewDrawing& drawing);

    // The text is laid out in 80-column rows, not as a stream.
    bool formatted() const { return settings_.utility.layout == DisplayLayout::Formatted; }
    // The loaded window as the line stepping reads it.
    LayoutText layoutText() const;
    // The rendered rows, 80 cells each.
    const std::uint8_t* cells() const { return window_.display; }
    // Rendered row index (0..11) as drawn, with lit per cell (nullptr: none lit).
    void composeRow(int index, const bool* lit, DrawnRow& row) const;

    ResultsView& results() { return results_; }
    Console& console() { return con_; }
    const ViewerCache& cache() const { return results_.cache; }

private:
    bool reloadNeeded(int item, ViewAction action, int rows) const;
    // false: the load failed, the results are lost
    bool reload(int item, ViewAction action, int rows = ViewRows);
    bool applyMove(int item, ViewAction action, int rows);
    // The rows of the area below the window: the file's next rows, each block of twelve
    // rendered and flagged as the window is.
    void drawBelow(const ViewDrawing& drawing);
    void shift(HitView& view, FilePos delta);
    void writeHeader(int item, bool moved, int columns);
    // Brings the hit's count of lines to its view position, counting the LFs in between in
    // the loaded window or, where it lacks them, in file (the hit's file opened afresh when
    // nullptr).
    void countLines(int item, FileHandle* file);

    Console& con_;
    const SearchSession& session_;
    ResultsView& results_;
    ViewerCache& cache_ = results_.cache;
    const Settings& settings_;
    MatchWindow window_;
    MatchWindow below_;  // the rows under the window, so that window_ stays the window's
};

// "# nnn of nnn" at (column, 2), or blanks without a current item; column 67 of a box 80 wide.
void showItemCounter(Console& con, const ResultsView& results, int column = ScreenColumns - 13);
void showSearchText(Console& con, const SearchRequest& request);  // the search text, or "NONE", at (11, 2)

// The hops of F5, F6, Ctrl/Alt-F5 and Ctrl/Alt-F6. Each shows the new current hit and the
// counter and returns true, or does nothing and returns false when it cannot move.
// drawing: the text area's rows and the header's width.
bool previousHit(Viewer& viewer, const ViewDrawing& drawing = {});
bool nextHit(Viewer& viewer, const ViewDrawing& drawing = {});
bool firstHit(Viewer& viewer, const ViewDrawing& drawing = {});
bool lastHit(Viewer& viewer, const ViewDrawing& drawing = {});

}  // namespace tvx
