/*
 * Draws the search form and acts on its keys until Esc, or until a step asks to leave.
 * mainSearchScreen is a loop over Outcome: each key goes through handleKey, whose result says
 * whether to read a new key, let the key that dismisses a message act, or leave. The fields,
 * settings and hit list are shared globals, so each screen opened from handleKey is followed by a
 * full redraw from them. F10 goes through startSearch, which checks the request, compares its
 * signature with the last one and only then runs the search.
 */
#include "shell/mainscreen.h"

#include <string>

#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "engine/hitlist.h"
#include "engine/search_run.h"
#include "files/patterns.h"
#include "files/specscreen.h"
#include "files/startpath.h"
#include "output/block.h"
#include "output/utility.h"
#include "output/viewer.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "shell/help.h"
#include "shell/request.h"
#include "shell/settings.h"

namespace tvx {

namespace {

struct FixedRow {
    int row;
    const char* text;
};

// Rows 5 to 16 are left out because the current hit is drawn there. The divider in column 65
// leaves columns 66 to 79 for the mode texts, so whatever is written into rows 20 and 21 must keep
// to these columns.
const FixedRow MainScreenRows[] = {
    {1, "╔═══════════════════════════════════════════════════════════════╤══════════════╗"},
    {2, "║Seeking:                                                       │              ║"},
    {3, "║File:                                                          │              ║"},
    {4, "╙───────────────────────────────────────────────────────────────┴──────────────╜"},
    {17, "╓──────────────────────────────────────────────────────────────────────────────╖"},
    {18, "║To scroll the display above, use UpArrow/DnArrow, PgUp/PgDwn, & Home/End keys.║"},
    {19, "╠═══════════════════════════════════════════════════════════════╤══════════════╣"},
    {20, "║                                                               │MODE:         ║"},
    {21, "║                                                               │              ║"},
    {22, "╠═══════╤═══════════════╤═══════╤═════════════╤═══════╤═══════╤═╧══════════════╣"},
    {23, "║F1=Help│F2=Search Spec.│F3=Util│F4=Mark/print│F5=Prev│F6=Next│F10=Start Search║"},
    {24, "╚═══════╧═══════════════╧═══════╧═════════════╧═══════╧═══════╧════════════════╝"},
};

// Both hints are 39 characters long: written from column 26 they end in column 64, just before the
// divider, and either one fully covers the other.
const char* const HintScanList = "<--OPTIONAL (Scan List enabled, see F2)";
const char* const HintFileSpec = "<--Typ. = \"*.*\"; Press F2 to alter path";
const char* const MissingFileSpec =
    "Must set \"File spec:\" (typical = *.*), or activate the Scan List.  F1 = Help.";
const char* const NoSearchText = "No text to search for has been specified.  F1 = Help.";
// A blank start path would have to stand for a current directory that the program's paths
// cannot name; the search does not start (it must never widen to another place).
const char* const UnnamedDirectory = "The current directory's path holds a \"\\\" in a name.  F2 = Set a start path.";
const char* const MissingDirectory = "The current directory no longer exists.  F2 = Set a start path.";
const char* const RepeatQuestion = "This search appears identical to the last one.  Do it anyway? (Y/N): ";
const char* const DriveOrPath = "No drive or path information allowed here.  Can press F2 to set drive/path.";
const char* const InvalidKey = "Invalid key for use in a filename";

// The search text takes columns 14 to 63 and the file spec 13 to 24, which keeps the latter clear
// of the hint at column 26.
constexpr int SearchTextWidth = 50;
constexpr int FileSpecWidth = 12;

bool onSearchText() { return searchRequest.activeField == ActiveField::SearchText; }
bool fileSpecValid() { return isValidFileSpec(searchRequest.fileSpec); }

// The Scan List supplies names of its own only under file selections 2 and 3.
bool scanListSelects() {
    // One filled list of the two is enough. With selection 1 even filled lists do not count, and
    // an empty file spec then stops the search.
    return (searchSpecs.fileSelection == 2 || searchSpecs.fileSelection == 3) &&
           !(searchSpecs.scanList[0].empty() && searchSpecs.scanList[1].empty());
}

// Backslash, colon and space are among the characters refused. handleKey asks only after testing
// for 32 to 126, so the cast to char loses nothing there.
bool isFileSpecKey(int k) {
    if ((k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return true;
    return std::string("`!#$%&'()*-.?@^_{}~").find(static_cast<char>(k)) != std::string::npos;
}

void searchTextStep(int key) {
    editField(searchRequest.searchText, 14, 20, searchRequest.searchTextCursor, SearchTextWidth, false, key);
}

void fileSpecStep(int key) {
    editField(searchRequest.fileSpec, 13, 21, searchRequest.fileSpecCursor, FileSpecWidth,
              searchRequest.fileSpecInvalid, key);
}

// Key 0 stands for no key: callers pass it to draw the active field again and return the focus to
// it after something else was drawn.
void fieldStep(int key) {
    if (onSearchText()) searchTextStep(key);
    else fileSpecStep(key);
}

void drawScreen() {
    clearScreen();
    hideCursor();
    for (const FixedRow& r : MainScreenRows) writeRow(r.row, cp437(r.text));
    writeCentredHighlighted(1, " MAIN SEARCH SCREEN ");
    writeAt(26, 21, scanListSelects() ? HintScanList : HintFileSpec);
    // The two tests split searchMode into layout and hits per file: 0 is Stream with multiple
    // hits, 1 Formatted with multiple, 2 Stream with one, and 3 Formatted with one.
    bool stream = utilitySettings.searchMode == 0 || utilitySettings.searchMode == 2;
    writeAt(71, 20, stream ? " Stream, " : "Formatted");
    bool multiple = utilitySettings.searchMode == 0 || utilitySettings.searchMode == 1;
    writeAt(66, 21, multiple ? "mult. per file" : " one per file ");
    showItemCounter();
    showSearchText();
    drawFieldLabels();
    showHit(hitList.currentItem, true, 0, 0, 0, true);
    // Must precede the drawing of the file spec below, which is passed this flag.
    searchRequest.fileSpecInvalid = !fileSpecValid();
    showCursor();
    // Both fields drawn whole; their own cursor places are kept for the focus.
    int fresh = 255;
    editField(searchRequest.searchText, 14, 20, fresh, SearchTextWidth, false, 0);
    fresh = 255;
    editField(searchRequest.fileSpec, 13, 21, fresh, FileSpecWidth, searchRequest.fileSpecInvalid, 0);
}

// Runs after drawScreen, since the summary box would otherwise be covered by the hit drawn there.
void focus() {
    if (!onSearchText()) drawSpecSummary();
    fieldStep(0);
}

// HandleKey means that k already holds the key to act on; MessageKey means that a message is
// showing and its dismissing key is still to be read.
enum class Outcome { ReadNext, HandleKey, MessageKey, Leave };

// After a message: the key that dismissed it acts on the screen, except Esc, which only
// dismissed it. True with a key to handle in k.
bool messageKey(int& k) {
    k = readKey();
    if (k == KeyEsc) {
        flushKeyboard();
        return false;
    }
    return true;
}

// After the current hit was shown: a disk-reading error on the way has emptied the list,
// and the key that dismisses its message follows the message rule like any other.
Outcome afterShowing(bool hadHit) {
    return hadHit && hitList.currentItem < 1 ? Outcome::MessageKey : Outcome::ReadNext;
}

Outcome redraw() {
    // Taken before drawing, because showing the hit can empty the list and afterShowing needs the
    // state from before.
    const bool hadHit = hitList.currentItem > 0;
    setNormalColours();
    clearScreen();
    hideCursor();
    drawScreen();
    focus();
    return afterShowing(hadHit);
}

// The flag is renewed before the field is drawn, so that the field shows the new state, and the
// message comes last.
void validityUpdate() {
    searchRequest.fileSpecInvalid = !fileSpecValid();
    fileSpecStep(0);
    if (searchRequest.fileSpecInvalid) showInvalidNameMessage();
}

// F10 with a valid file spec.
Outcome startSearch() {
    if (searchRequest.fileSpec.empty() && !scanListSelects()) {
        errorBeep();
        showMessage(MissingFileSpec);
        return Outcome::MessageKey;
    }
    // A text of spaces alone counts as no text, like an empty one.
    if (searchRequest.searchText.find_first_not_of(' ') == std::string::npos) {
        errorBeep();
        showMessage(NoSearchText);
        return Outcome::MessageKey;
    }
    // Search area 2 skips this check, so it can start without a nameable start directory.
    if (searchSpecs.searchArea != 2 && !startDirectoryNamed(searchSpecs.startPath)) {
        errorBeep();
        showMessage(currentHostDirectory().empty() ? MissingDirectory : UnnamedDirectory);
        return Outcome::MessageKey;
    }
    computeSearchSignature();
    // Any key but Y or N, Esc included, beeps and asks again. N returns to the field with the last
    // signature unchanged.
    while (searchRequest.searchSignature == searchRequest.lastSearchSignature) {
        errorBeep();
        showMessage(RepeatQuestion);
        int answer = readKey();
        if (answer == 'Y' || answer == 'y') break;
        if (answer == 'N' || answer == 'n') {
            focus();
            return Outcome::ReadNext;
        }
    }
    // Stored before the run, so a repeat is questioned however the search ends.
    searchRequest.lastSearchSignature = searchRequest.searchSignature;
    runSearch();
    return redraw();
}

// Acts on one key. Only Backspace, Left, Right and typed characters work while the
// file spec is invalid; every other key shows the invalid-name message.
Outcome handleKey(int& k) {
    if (pasteIntoField(k, onSearchText() ? nullptr : isFileSpecKey, fieldStep)) {
        if (!onSearchText()) validityUpdate();
        return Outcome::ReadNext;
    }
    const bool valid = fileSpecValid();
    switch (k) {
    case KeyBackspace:
        fieldStep(k);
        if (!onSearchText()) validityUpdate();
        return Outcome::ReadNext;
    case KeyLeft:
    case KeyRight:
        fieldStep(k);
        if (!onSearchText() && !fileSpecValid()) showInvalidNameMessage();
        return Outcome::ReadNext;
    default:
        break;
    }
    if (k >= 32 && k <= 126) {
        if (onSearchText()) {
            fieldStep(k);
        } else if (isFileSpecKey(k)) {
            fieldStep(k);
            validityUpdate();
        } else {
            showMessage(k == '\\' || k == ':' ? DriveOrPath : InvalidKey);
            return Outcome::MessageKey;
        }
        return Outcome::ReadNext;
    }
    // Enter is stopped here too, so the focus cannot leave an invalid file spec, and startSearch
    // is reached only with a valid one.
    if (!valid) {
        showInvalidNameMessage();
        return Outcome::ReadNext;
    }
    const bool hadHit = hitList.currentItem > 0;
    switch (k) {
    case KeyF1:
        showHelpTopic(HelpTopic::MainSearch);
        return redraw();
    case KeyF2:
        searchSpecificationsScreen();
        return redraw();
    case KeyF3:
        utilitySettingsScreen();
        return redraw();
    case KeyF4:
        // Without a current hit there is nothing to mark, and F4 leaves the screen as it is.
        if (!hadHit) break;
        showBlockScreen();
        return redraw();
    case KeyF5:
    case KeyF6:
    case KeyCtrlF5:
    case KeyAltF5:
    case KeyCtrlF6:
    case KeyAltF6: {
        bool done = k == KeyF5 ? previousHit() : k == KeyF6 ? nextHit()
                  : (k == KeyCtrlF5 || k == KeyAltF5) ? firstHit() : lastHit();
        if (done) fieldStep(0);
        return afterShowing(hadHit);
    }
    case KeyUp:
    case KeyDown:
    case KeyPgUp:
    case KeyPgDn:
    case KeyHome:
    case KeyEnd:
        // The key itself is passed on as the move to make; the Enter case passes -1 instead, to
        // draw the hit without a scrolling key.
        showHit(hitList.currentItem, true, k, 0, 0, true);
        fieldStep(0);
        return afterShowing(hadHit);
    case KeyEnter:
        // The focus changes first, because the labels and fieldStep both go by activeField.
        searchRequest.activeField = onSearchText() ? ActiveField::FileSpec : ActiveField::SearchText;
        drawFieldLabels();
        if (onSearchText()) {
            showHit(hitList.currentItem, true, -1, 0, 0, true);  // removes the summary box
            searchTextStep(0);
        } else {
            drawSpecSummary();
            fileSpecStep(0);
        }
        return afterShowing(hadHit);
    case KeyF10:
        return startSearch();
    case KeyEsc:
        return Outcome::Leave;
    default:
        break;
    }
    return Outcome::ReadNext;
}

}  // namespace

void mainSearchScreen() {
    int k = 0;
    Outcome outcome = redraw();
    for (;;) {
        // Esc on a message becomes ReadNext here and so never reaches handleKey, where it would
        // leave the screen. Any other key skips the read below and is handled at once.
        if (outcome == Outcome::MessageKey) outcome = messageKey(k) ? Outcome::HandleKey : Outcome::ReadNext;
        if (outcome == Outcome::ReadNext) k = readTextKey();
        outcome = handleKey(k);
        if (outcome == Outcome::Leave) return;
    }
}

// Adds up settings and text bytes, so the order of characters plays no part: "ab" and "ba" both
// add 97 + 98 = 195. Equal sums therefore lead to a question, not a refusal. A setting that should
// make a search count as new has to be added here.
void computeSearchSignature() {
    std::int32_t sum = utilitySettings.tabWidth + searchSpecs.searchArea + searchSpecs.fileSelection +
                       utilitySettings.searchMode + utilitySettings.beepAtEnd +
                       (utilitySettings.beepOnErrors ? 1 : 0);
    auto add = [&sum](const std::string& s) {
        // Reading the bytes as unsigned keeps the sum the same whether char is signed or not: byte
        // 0x82 adds 130, not -126.
        for (unsigned char c : s) sum += c;
    };
    add(searchRequest.searchText);
    add(searchRequest.fileSpec);
    add(searchSpecs.startPath);
    add(searchSpecs.skipList[0]);
    add(searchSpecs.skipList[1]);
    add(searchSpecs.scanList[0]);
    add(searchSpecs.scanList[1]);
    searchRequest.searchSignature = sum;
}

// Both labels are rewritten each time, so the one losing the focus also loses its highlight. The
// cursor is left hidden, and callers draw a field afterwards.
void drawFieldLabels() {
    if (searchRequest.activeField == ActiveField::SearchText) {
        setHighlightColours();
        writeAt(2, 20, "Search for:");
        setNormalColours();
        // The blank before the field is written in normal colours, so the highlight ends with the
        // colon.
        writeText(" ");
        writeAt(2, 21, "File spec: ");
    } else {
        setHighlightColours();
        writeAt(2, 21, "File spec:");
        setNormalColours();
        writeText(" ");
        writeAt(2, 20, "Search for: ");
    }
    hideCursor();
}

}  // namespace tvx
