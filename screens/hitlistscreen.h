// The hit list screen: every hit of the last search on a row of its own, best first, with
// its rank, score, file, line and the text of its best line, matches highlighted as the
// viewer flags them. One hit is selected; Enter makes it the current hit of the viewer.
// The screen fills the console: at 80 x 25 the list takes the viewer's twelve rows inside
// the main screen's frame; a taller console gives it the extra rows, a wider one widens
// the frame, the path column and the text column.
#pragma once
#include <string>

#include "engine/hitlist.h"
#include "platform/host.h"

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

// Shows the list with the current hit selected (the first when there is none) and returns
// on Esc, the current hit unchanged, or on Enter, the selected hit made current. F8 opens
// the selected hit in the editor. The caller redraws its own screen afterwards. Does
// nothing without hits.
void hitListScreen(Program& program);

}  // namespace tvx
