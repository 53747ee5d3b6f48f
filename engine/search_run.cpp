/*
 * Runs one search from the screen: draws the progress frame, fills in its fields, walks the search
 * area, sorts the hits and waits for a key. The request, the settings, the counters and the hit
 * list are globals, so a run begins by resetting what the last one left. The walk needs the file
 * selection and the search text prepared first, and the results are read only after sorting.
 */
#include "engine/search_run.h"

#include <string>

#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "engine/chars.h"
#include "engine/hitlist.h"
#include "engine/search_loop.h"
#include "files/patterns.h"
#include "files/startpath.h"
#include "files/walk.h"
#include "output/viewer.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "shell/request.h"
#include "shell/settings.h"

namespace tvx {

namespace {

constexpr std::size_t SpecLineRoom = 77;  // columns 3 to 79 inside the frame

// Indexed by searchMode: odd values are the Fmtd modes, 2 and 3 the sngl ones.
const char* const ModeLabels[4] = {"Strm/mult", "Fmtd/mult", "Strm/sngl", "Fmtd/sngl"};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// One summary line at column 3, cut so that it never runs into the frame.
void writeSpecLine(int row, const std::string& text) {
    gotoCell(3, row);
    writeText(text.substr(0, SpecLineRoom));
}

// The order of the cuts matters: "C:\DOCS\." loses its dot, then the backslash that this bares,
// and gives "C:\DOCS". A root such as "C:\" has three characters and keeps its backslash.
std::string startDirectoryText() {
    std::string path = upperCase(fullPath(searchSpecs.startPath));
    if (searchSpecs.startPath.empty()) {
        // The current directory as shown: a control character in a name must not reach the screen.
        path = upperCase(shownPathOf(currentHostDirectory()));
        if (path.size() > 3) path += '\\';
    }
    // A whole-drive search shows just the drive: "D:\DOCS" gives "D:\".
    if (searchSpecs.searchArea == 2) return path.size() < 2 ? std::string("C:\\") : path.substr(0, 2) + "\\";
    if (!path.empty() && path.back() == '.') path.pop_back();
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

// Selections 1 and 3 name the skip list, 2 and 3 the scan list. With an empty spec, 2 and 3 leave
// out the quoted spec, which would read as "".
std::string searchFilesText() {
    const std::string& spec = searchRequest.fileSpec;
    switch (searchSpecs.fileSelection) {
    case 0:
        return quoted(spec);
    case 1:
        return quoted(spec) + " - blocked by " + quoted("skip list") + " names";
    case 2:
        if (spec.empty()) return quoted("Scan list") + " names only";
        return quoted(spec) + " plus the " + quoted("scan list") + " names";
    case 3:
        if (spec.empty()) return quoted("Scan list") + " names, blocked by " + quoted("skip list");
        return quoted(spec) + " plus " + quoted("scan list") + ", blocked by " + quoted("skip list");
    default:
        return quoted(spec);
    }
}

// Other code writes into this frame at fixed cells, so a label moved here needs its coordinates
// changed too: MODE: ends at column 29 and its value starts at 31.
void drawProgressScreen() {
    writeRow(1, cp437("╔═══════════════════════════════════════════════════════════╤══════════════════╗"));
    writeRow(2, cp437("║SEEKING:                                                   │Start:            ║"));
    writeRow(3, cp437("║FILES SEARCHED:        MODE:            BEEP AFTER:        │End:              ║"));
    writeRow(4, cp437("╟───────────────────────────────────────────────────────────┴──────────────────╢"));
    writeRow(5, cp437("║                             SEARCH SPECIFICATION:                            ║"));
    for (int row = 6; row <= 9; ++row) writeRow(row, FrameSide);
    writeRow(10, FrameRule);
    writeRow(11, cp437("║                             FILES BEING SEARCHED:                            ║"));
    writeRow(12, FrameSide);
    writeRow(13, cp437("║ File Size  0%....100%  Drive\\Path\\Filename                                   ║"));
    for (int row = 14; row <= 21; ++row) writeRow(row, FrameSide);
    writeRow(22, cp437("╟────────────────────────┬──────────┬──────────────────────┬───────────────────╢"));
    writeRow(23, cp437("║ F3=Change \"Beep After\" │ F5=Pause │ F9=Skip rest of file │ ESC=End search    ║"));
    writeRow(24, cp437("╚════════════════════════╧══════════╧══════════════════════╧═══════════════════╝"));
}

}  // namespace

const char* modeLabel(int searchMode) {
    return searchMode >= 0 && searchMode <= 3 ? ModeLabels[searchMode] : ModeLabels[0];
}

// Padded to seven characters, so a shorter label covers a longer one; from column 54 they end at
// 60, just before the divider at 61.
const char* beepLabel(int beepAtEnd) {
    return beepAtEnd == 0 ? "None   " : beepAtEnd == 1 ? "Once   " : "Contin.";
}

void showSearchSpec() {
    writeSpecLine(7, "BEGIN SEARCH AT: " + startDirectoryText());
    std::string area = searchSpecs.searchArea == 0   ? "The above directory only"
                       : searchSpecs.searchArea == 1 ? "The above directory and its " + quoted("child directories")
                                                     : "The above entire drive";
    writeSpecLine(8, "SEARCH AREA: " + area);
    writeSpecLine(9, "SEARCH FILES: " + searchFilesText());
}

void conductSearch() {
    setNormalColours();
    clearScreen();
    hideCursor();
    drawProgressScreen();
    writeCentredHighlighted(1, " SEARCHING ");
    searchRequest.activeField = ActiveField::SearchText;

    gotoCell(31, 3);
    writeText(modeLabel(utilitySettings.searchMode));
    gotoCell(54, 3);
    writeText(beepLabel(utilitySettings.beepAtEnd));
    showSearchText();
    showClock(false);
    showClock(true);

    // Screen rows 14 to 21 become window rows 1 to 8.
    setWindow(3, 14, 79, 21);
    gotoWindowCell(1, 8);
    showSearchSpec();
    refreshScreen(false);

    prepareFileSelection();
    filesSearched = 0;
    filesNotSearched = 0;
    clearHitList();
    prepareRequest(searchRequest.searchText);
    searchKeys = SearchKeyRequests{};
    flushKeyboard();

    walkSearchArea();  // a run ended by Esc or a file error reports like a complete one

    sortHits();
    // The list counts from 1, so after sorting the best hit is at 1; no positive score there means
    // no hits, and -1 selects none.
    hitList.currentItem = hitList.hits[1].score > 0 ? 1 : -1;
    showClock(true);

    // Tests files, not hits: a search that read files without a hit shows no message here. The
    // cells are relative to the window, so this must come before the full screen is restored:
    // window cell 9, 4 is column 11, row 17.
    if (filesSearched == 0) {
        setNormalColours();
        gotoWindowCell(9, 4);
        writeText("NO FILES FOUND THAT MATCH THE SEARCH SPECIFICATION ABOVE.");
        const std::string rule(56, '\xC4');
        gotoWindowCell(9, 5);
        writeText(rule);
        gotoWindowCell(9, 6);
        writeText(rule);
    }
    setWindow(1, 1, 80, 25);

    gotoCell(2, 23);
    setHighlightColours();
    writeText("   ------ Search ended.  Press any key to return to the main screen. ------   ");
    setNormalColours();
    // The message has covered the key legend and its dividers, so the junctions above and below
    // them at these columns become plain frame line.
    for (int column : {26, 37, 60}) {
        gotoCell(column, 22);
        writeText("\xC4");
        gotoCell(column, 24);
        writeText("\xCD");
    }
    refreshScreen(false);
}

void runSearch() {
    conductSearch();
    if (utilitySettings.beepAtEnd == 1) {
        beep();
        waitForKey();
    } else if (utilitySettings.beepAtEnd == 2) {
        beep();
        int steps = 0;
        // Waits in short steps so that a key ends the beeping promptly; the beep repeats after 20
        // steps without one.
        while (!waitKeyPending(250)) {
            if (++steps >= 20) {
                beep();
                steps = 0;
            }
        }
    } else {
        waitForKey();
    }
    // Drops what is left of the key presses, so that they do not act on the next screen.
    flushKeyboard();
}

}  // namespace tvx
