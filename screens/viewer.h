// The results viewer: one hit's neighbourhood on rows 5-16, loaded into the FileBuffer,
// laid out in the current display mode, with its matches highlighted; the header fields
// of the results screens; the hops between hits.
#pragma once
#include <cstdint>

#include "platform/host.h"

namespace tvx {

// Which file window the FileBuffer holds for display. viewPos of the shown hit is always
// the window's start + topIndex, so every movement changes both by the same amount.
struct ViewerState {
    std::int16_t loadedItem = 0;  // hit whose window is loaded; 0: none yet
    FilePos loadedFileSize = 0;   // that file's size when it was opened
    int topIndex = 0;             // FileBuffer index of the top left cell
};
extern ViewerState viewerState;

constexpr int ViewContext = 13312;  // bytes kept above the view by a load
constexpr int ViewFirstRow = 5;
constexpr int ViewLastRow = 16;

// item: 1..hitCount, below 1 for none. action: 0 loads afresh; KeyUp, KeyDown, KeyPgUp,
// KeyPgDn, KeyHome and KeyEnd move the view; anything else (-1) redraws in place.
// markFirstRow..markLastRow (screen rows, 0 for none) are drawn highlighted when
// highlightMatches is false. drawText false leaves rows 5-16 alone, but DisplayBuffer
// still holds the rendered window afterwards.
void showHit(int item, bool highlightMatches, int action, int markFirstRow, int markLastRow,
             bool drawText);

void showItemCounter();  // "# nnn of nnn" at (67, 2), or blanks without a current item
void showSearchText();   // the search text, or "NONE", at (11, 2)

// The text is laid out in 80-column rows (search modes 1 and 3), not as a stream.
bool formattedMode();

// Formatted-mode line stepping over the FileBuffer (index) at file position pos.
int nextLineLength(int index, FilePos pos);  // 0 when the line is not complete
int previousLineLength(int index);
int lineUpDistance(int index, FilePos pos);
int pageUpDistance(int index, FilePos pos);

// The hops of F5, F6, Ctrl/Alt-F5 and Ctrl/Alt-F6. Each shows the new current hit and the
// counter and returns true, or does nothing and returns false when it cannot move.
bool previousHit();
bool nextHit();
bool firstHit();
bool lastHit();

}  // namespace tvx
