#include "screens/opening.h"

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "platform/cp437.h"
#include "screens/help.h"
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

void drawOpeningScreen(Console& con) {
    con.setNormalColours();
    con.clearScreen();
    con.hideCursor();
    con.drawBox(21, 1, 39, 6);
    con.setHighlightColours();
    const std::string banner[4] = {
        "             TOLVENIX                ",
        centredIn37("Version " TOLVENIX_VERSION),
        centredIn37("Copyright (c) Tolvenix authors"),
        centredIn37("Free software, MIT licence"),
    };
    for (int i = 0; i < 4; ++i) con.writeAt(22, 2 + i, banner[i]);
    con.setNormalColours();
    for (const FixedRow& r : OpeningRows) {
        if (r.row > 12) break;
        con.writeRow(r.row, cp437(r.text));
    }
    con.writeRow(12, FrameRule);
    for (int row = 13; row <= 21; ++row) con.writeRow(row, FrameSide);
    for (const FixedRow& r : OpeningRows)
        if (r.row > 12) con.writeRow(r.row, cp437(r.text));
}

void openingScreen(Program& program) {
    Console& con = program.console;
    drawOpeningScreen(con);
    for (;;) {
        int k = con.readKey();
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
