// The hit list screen: every hit of the last search on a row of its own, best first, with
// its rank, score, file, line and the text of its best line, matches highlighted as the
// viewer flags them. One hit is selected; Enter makes it the current hit of the viewer.
// The screen fills the console: at 80 x 25 the list takes the viewer's twelve rows inside
// the main screen's frame; a taller console gives it the extra rows, a wider one widens
// the frame, the path column and the text column.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/filebuffer.h"
#include "engine/hitlist.h"
#include "engine/match.h"
#include "platform/host.h"
#include "platform/keys.h"

namespace tvx {

class Console;
struct Program;

// The line the list names and shows for a hit, and the byte of it that matched: the line
// of the hit's strongest match, the one F8 opens the editor at.
struct HitLine {
    FilePos offset;
    FilePos line;
};
HitLine bestLineOf(const Hit& hit);

// path cut in the middle to at most room bytes, "..." standing for what is left out (a
// UTF-8 character is kept whole); as it is when it fits.
std::string cutMiddle(const std::string& path, std::size_t room);

// Where the parts of the screen stand on a console of columns x rows (80 x 25 at least).
struct HitListLayout {
    int columns, rows;
    int divider;        // column of the bar between the wide and the narrow header fields
    int listFirst, listLast;  // screen rows of the list
    int pathColumn, pathWidth;
    int lineColumn;     // the line number, right-justified in LineWidth columns
    int textColumn, textWidth;
    int footFirst;      // first row under the list: the rule over the request rows
    int requestRow;     // "Search for:"; "File spec:" on the row below
    int keyRowFirst;    // the three rows of the key labels
    static constexpr int LineWidth = 7;
    explicit HitListLayout(int columns, int rows);
    int listRows() const { return listLast - listFirst + 1; }
};

struct PreparedRequest;

// The list of a hit list screen and the selected hit's header fields, on the console's
// size: what the hit list and the live search show alike. The hits (sorted best first) and
// the request their matches are flagged by are the caller's and may be handed in anew.
class HitListPane {
public:
    HitListPane(Console& con, const HitList& hits, const PreparedRequest& request, FlagLevel flagLevel, int selected);
    ~HitListPane();

    const HitListLayout& layout() const { return layout_; }
    int count() const { return hits_->hitCount; }
    int selected() const { return selected_; }
    const Hit& selectedHit() const { return hits_->hits[selected_]; }
    // The console has another size than the layout's (the terminal was resized).
    bool resized() const;
    // The layout of the console's size now.
    void fitToConsole();
    // Other hits to show (of the same search, or of a new one: newRequest). Once the user
    // has moved the selection it stays on the hit chosen wherever that hit is listed (else
    // on the same rank); until then it is on the best hit.
    void setHits(const HitList& hits, const PreparedRequest& request, bool newRequest);

    void drawHeadings();
    void drawList();  // the rows and the selected hit's header fields
    // The keys that move the selection and the mouse on the list's rows; true when k was one.
    // A double click on a row selects it and answers KeyEnter in k.
    bool handleMove(int& k, MouseCell cell);

private:
    struct Line;
    void keepSelectionShown();
    void readLine(const Hit& hit, Line& out);
    void drawCells(const Line& line, bool sel);
    void drawItem(int row, int item);
    void drawSelectionHeader();
    bool select(int item);
    void scrollBy(int rows);
    void choose();  // the selected hit is the user's choice


    Console& con_;
    const HitList* hits_;
    const PreparedRequest* request_;
    FlagLevel flagLevel_;
    HitListLayout layout_;
    int selected_ = 1;
    int top_ = 1;  // the hit on the list's first row
    bool chosen_ = false;  // the user moved the selection, to the hit named here
    HostPath chosenHost_;
    FilePos chosenPosition_ = 0;
    std::vector<Line> lines_;  // by rank: each hit's best line once read
    std::unique_ptr<FileBuffer> buffer_;
    std::unique_ptr<MatchWindow> window_;
};

// The MODE box's two labels beside the request rows, as the settings have the mode.
void drawModeLabels(Console& con, const HitListLayout& layout, DisplayLayout displayLayout, MatchesPerFile matches);

// Shows the list with the current hit selected (the first when there is none) and returns
// on Esc, the current hit unchanged, or on Enter, the selected hit made current. F8 opens
// the selected hit in the editor. The caller redraws its own screen afterwards. Does
// nothing without hits.
void hitListScreen(Program& program);

}  // namespace tvx
