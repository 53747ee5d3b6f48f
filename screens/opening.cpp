#include "screens/opening.h"

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "platform/cp437.h"
#include "screens/help.h"
#include "screens/keyrow.h"
#include "screens/mainscreen.h"
#include "screens/program.h"

namespace tvx {

namespace {

struct FixedRow {
    int row;
    const char* text;  // 80 characters, written as their glyphs
};

// Rows written whole; the frame rule and sides between them are the standard lines.
const FixedRow OpeningRows[] = {
    {6, "╔═══════════════════╩═════════════════════════════════════╩════════════════════╗"},
    {7, "║ Tolvenix does \"fuzzy-logic\" flexible-match text searching.  You type in the  ║"},
    {8, "║ words or phrase you are looking for, as near as you can remember it.  CLOSE  ║"},
    {9, "║ IS GOOD ENOUGH!  Tolvenix then scans one file, all files in a directory, or  ║"},
    {10, "║ all files on the entire drive, and displays the matched text in \"best match  ║"},
    {11, "║ first\" order.  Press F1 for more information.                                ║"},
    {22, "╟────────┬───────┬────────┬────────────────┬───────────────────────────────────╢"},
    {23, "║\"Q\"=Quit│F1=Info│F2=Diag.│F4=Errata/Revlog│Spacebar=Main Program              ║"},
    {24, "╚════════╧═══════╧════════╧════════════════╧═══════════════════════════════════╝"},
};

// Centred as the name row is: the text starts at screen column 39 - length div 2, as a
// centred write would put it, so the 37 characters from column 22 hold 17 - length div 2
// blanks before it (13 before TOLVENIX) and the rest after it.
std::string centredIn37(const std::string& text) {
    std::size_t half = text.size() / 2;
    std::size_t left = half < 17 ? 17 - half : 0;
    std::string s = std::string(left, ' ') + text;
    s.resize(37, ' ');
    return s;
}

}  // namespace

// On a terminal larger than 80 x 25 the banner box stays centred over the frame, the
// text keeps its place at the top left, and the rows the height adds stand blank above
// the key row.
void drawOpeningScreen(Console& con) {
    const int shift = con.extraColumns() / 2;  // the banner box's move to the right
    const int extra = con.extraRows();
    con.setNormalColours();
    con.clearScreen();
    con.hideCursor();
    con.drawBox(21 + shift, 1, 39, 6);
    con.setHighlightColours();
    const std::string banner[4] = {
        "             TOLVENIX                ",
        centredIn37("Version " TOLVENIX_VERSION),
        centredIn37("Copyright (c) Tolvenix authors"),
        centredIn37("Free software, MIT licence"),
    };
    for (int i = 0; i < 4; ++i) con.writeAt(22 + shift, 2 + i, banner[i]);
    con.setNormalColours();
    for (const FixedRow& r : OpeningRows) {
        if (r.row > 12) break;
        // The joints under the banner box move with it.
        if (r.row == 6) con.writeRow(r.row, centredRow(cp437(r.text), con.columns()));
        else con.writeWideRow(r.row, cp437(r.text));
    }
    con.writeWideRow(12, FrameRule);
    for (int row = 13; row <= 21 + extra; ++row) con.writeWideRow(row, FrameSide);
    for (const FixedRow& r : OpeningRows)
        if (r.row > 12) con.writeWideRow(r.row + extra, cp437(r.text));
}

namespace {

// The key of the label at a clicked cell of the key row, 0 for none.
int keyOfLabelAt(const Console& con, MouseCell cell) {
    static const int bars[] = {10, 18, 27, 44};
    static const int keys[] = {'Q', KeyF1, KeyF2, KeyF4, ' '};
    if (cell.row + 1 != 23 + con.extraRows()) return 0;
    return keyBetweenBars(bars, keys, cell.column + 1, con.columns());
}

}  // namespace

void openingScreen(Program& program) {
    Console& con = program.console;
    drawOpeningScreen(con);
    for (;;) {
        int k = con.readKey();
        if (k == KeyClick || k == KeyDoubleClick) k = keyOfLabelAt(con, con.mouseCell());
        switch (k) {
        case 'Q':
        case 'q':
            quitProgram(con);
        case KeyF1:
            showHelpTopic(con, HelpTopic::General);
            break;
        case KeyF2:
            showHelpTopic(con, HelpTopic::Diagram);
            break;
        case KeyF4:
            showHelpTopic(con, HelpTopic::Errata);
            break;
        case ' ':
            mainSearchScreen(program);
            break;
        case KeyResize:
            break;  // drawn afresh at the new size
        default:
            continue;  // ignored, no redraw
        }
        drawOpeningScreen(con);
    }
}

void quitProgram(Console& con) {
    con.screen.attribute = con.display.startAttribute;
    con.showCursor();
    con.clearScreen();
    con.refreshScreen(true);
    if (con.exitHook()) con.exitHook()();
    std::exit(0);
}

}  // namespace tvx
