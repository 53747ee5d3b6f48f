#include "screens/mainscreen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/editor.h"
#include "console/console.h"
#include "engine/chars.h"
#include "engine/patterns.h"
#include "engine/startpath.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/process.h"
#include "screens/block.h"
#include "screens/help.h"
#include "screens/hitlistscreen.h"
#include "screens/keyrow.h"
#include "screens/livescreen.h"
#include "screens/program.h"
#include "screens/progress.h"
#include "screens/specscreen.h"
#include "screens/utility.h"
#include "screens/viewer.h"

namespace tvx {

namespace {

const char* const ScrollHint = "To scroll the display above, use UpArrow/DnArrow, PgUp/PgDwn, & Home/End keys.";

const KeyLabel MainKeys[] = {
    {"F1=Help", KeyF1},  {"F2=Specs", KeyF2}, {"F3=Utils", KeyF3},    {"F4=Mark/print", KeyF4},
    {"F5=Prev", KeyF5},  {"F6=Next", KeyF6},  {"F7=Hit list", KeyF7}, {"F10=Search", KeyF10},
    {"F9=Live search", KeyF9},  // shown where the row has room for it: wider than 80
};
// The main screen's frame on a console of any size, with the viewer's text area in it.
struct MainLayout : ResultsFrame {
    explicit MainLayout(const Console& con) : ResultsFrame(con) {}
    KeyRowLayout keys() const {
        const std::span<const KeyLabel> all(MainKeys);
        return resultsKeyRow(*this, columns > ScreenColumns ? all : all.first(all.size() - 1));
    }
    ViewDrawing drawing() const {
        ViewDrawing d;
        d.rows = ViewRows + extra;
        d.columns = columns;
        return d;
    }
};

const char* const HintScanList = "<--OPTIONAL (Scan List enabled, see F2)";
const char* const HintFileSpec = "<--Typ. = \"*.*\"; Press F2 to alter path";
const char* const MissingFileSpec =
    "Must set \"File spec:\" (typical = *.*), or activate the Scan List.  F1 = Help.";
const char* const NoSearchText = "No text to search for has been specified.  F1 = Help.";
// A blank start path would have to stand for a current directory that the program's paths
// cannot name; the search does not start (it must never widen to another place).
const char* const UnnamedDirectory = "The current directory's path holds a \"\\\" in a name.  F2 = Set a start path.";
const char* const MissingDirectory = "The current directory no longer exists.  F2 = Set a start path.";
// A start path that names no directory would search nothing: said, never a silent empty search.
const char* const NoStartDirectory = "The start path names no directory.  F2 = Set a start path.";
const char* const RepeatQuestion = "This search appears identical to the last one.  Do it anyway? (Y/N): ";
const char* const DriveOrPath = "No drive or path information allowed here.  Can press F2 to set drive/path.";

// The message for an editor that could not be started, at most width columns (the longest
// text the message line takes: 78 of 80).
std::string editorProblem(const EditorChoice& editor, std::size_t width) {
    if (editor.words.empty())
        return std::string("Couldn't start the editor: ") + editor.variable + " ends inside a quote or after a \"\\\".";
    const std::string head = "Couldn't start the editor \"";
    const std::string tail = editor.variable ? std::string("\" (set by ") + editor.variable + ")."
                                             : std::string("\" (VISUAL, EDITOR and PAGER are not set).");
    std::string name = shownName(editor.words[0]);
    const std::size_t room = width - head.size() - tail.size();
    if (name.size() > room) {
        name.resize(room - 3);
        name.append("...");
    }
    return head + name + tail;
}

// The hit's file in the user's editor, at the line of its strongest match, as
// "EDITOR +LINE PATH". The program itself never writes the file.
bool openInEditor(const Hit& hit, std::string& problem, std::size_t width) {
    EditorChoice editor = chooseEditor();
    std::vector<std::string> words = editor.words;
    if (!words.empty()) {
        words.push_back(std::string(1, '+').append(std::to_string(hit.bestLine)));
        words.push_back(hit.hostPath.text());
    }
    if (runInForeground(words)) return true;
    problem = editorProblem(editor, width);
    return false;
}

constexpr int SearchTextWidth = 50;
constexpr int WheelLines = 3;
constexpr int FileSpecWidth = 12;  // columns; the field holds MaxFileSpecLength

// A drive or a path has no place in a name.
bool isDriveOrPathKey(int k) { return k == '\\' || k == ':' || k == '/'; }


// The Scan List supplies names of its own only under file selections 2 and 3.
bool scanListSupplies(const Settings& settings) {
    const FileSelection selection = settings.specs.fileSelection;
    return (selection == FileSelection::FileSpecPlusScanList ||
            selection == FileSelection::FileSpecPlusScanListLessSkipList) &&
           !(settings.specs.scanList[0].empty() && settings.specs.scanList[1].empty());
}

// The screen's state is the program's: its fields are the request, its view the viewer's.
struct MainScreen {
    Program& p;
    Console& con = p.console;
    SearchRequest& request() { return p.request; }

    bool onSearchText() { return request().activeField == ActiveField::SearchText; }
    bool fileSpecValid() { return isValidFileSpec(request().fileSpec); }

    bool scanListSelects() { return scanListSupplies(p.settings); }

    MainLayout layout() const { return MainLayout(con); }
    ViewDrawing drawing() const { return layout().drawing(); }
    int fieldRow() const { return layout().fieldRow(); }

    void searchTextStep(int key) { editSearchText(con, request(), fieldRow(), key); }
    void fileSpecStep(int key) { editFileSpec(con, request(), fieldRow() + 1, key); }

    void fieldStep(int key) {
        if (onSearchText()) searchTextStep(key);
        else fileSpecStep(key);
    }

    void drawScreen() {
        const MainLayout l = layout();
        con.clearScreen();
        con.hideCursor();
        drawResultsFrame(con, l, ScrollHint, l.keys());
        con.writeCentredHighlighted(1, " MAIN SEARCH SCREEN ", l.columns);
        const int row = l.fieldRow(), d = l.divider();
        con.writeAt(26, row + 1, scanListSelects() ? HintScanList : HintFileSpec);
        const bool stream = p.settings.utility.layout == DisplayLayout::Stream;
        con.writeAt(d + 6, row, stream ? " Stream, " : "Formatted");
        const bool multiple = p.settings.utility.matches == MatchesPerFile::All;
        con.writeAt(d + 1, row + 1, multiple ? "mult. per file" : " one per file ");
        showItemCounter(con, p.results, l.columns - 13);
        showSearchText(con, request());
        drawFieldLabels(con, request(), row);
        p.viewer.show(p.results.currentItem, ViewAction::Load, l.drawing());
        request().fileSpecInvalid = !fileSpecValid();
        con.showCursor();
        // Both fields drawn whole; their own cursor places are kept for the focus.
        int fresh = FieldNotShown;
        editField(con, {.column = 14, .row = row, .columns = SearchTextWidth},
                  request().searchText, fresh, false, KeyNone);
        fresh = request().fileSpecCursor;
        FieldScroll shown = request().fileSpecScroll;
        editField(con, {.column = 13, .row = row + 1, .columns = FileSpecWidth, .maxLength = MaxFileSpecLength},
                  request().fileSpec, fresh, shown, request().fileSpecInvalid, KeyNone);
    }

    void focus() {
        if (!onSearchText()) drawSpecSummary(con, p.settings);
        fieldStep(KeyNone);
    }

    enum class Outcome { ReadNext, HandleKey, MessageKey, Leave };

    // After a message: the key that dismissed it acts on the screen, except Esc, which only
    // dismissed it. True with a key to handle in k.
    bool messageKey(int& k) {
        k = con.readKey();
        if (k == KeyEsc) {
            con.flushKeyboard();
            return false;
        }
        return true;
    }

    // After the current hit was shown: a disk-reading error on the way has emptied the list,
    // and the key that dismisses its message follows the message rule like any other.
    Outcome afterShowing(bool hadHit) {
        return hadHit && p.results.currentItem < 1 ? Outcome::MessageKey : Outcome::ReadNext;
    }

    int drawnColumns = 0, drawnRows = 0;  // the console's size when the screen was drawn

    // The console has another size since the screen was drawn (the terminal was resized).
    bool resized() const { return con.columns() != drawnColumns || con.rows() != drawnRows; }

    Outcome redraw() {
        drawnColumns = con.columns();
        drawnRows = con.rows();
        const bool hadHit = p.results.currentItem > 0;
        con.setNormalColours();
        con.clearScreen();
        con.hideCursor();
        drawScreen();
        focus();
        return afterShowing(hadHit);
    }

    void validityUpdate() {
        request().fileSpecInvalid = !fileSpecValid();
        fileSpecStep(KeyNone);
        if (request().fileSpecInvalid) showInvalidNameMessage(con);
    }

    // F10 with a valid file spec.
    Outcome startSearch() {
        if (const char* refusal = searchRefusal(p.settings, request())) {
            con.errorBeep();
            con.showMessage(refusal);
            return Outcome::MessageKey;
        }
        computeSearchSignature(p.settings, request());
        while (request().searchSignature == request().lastSearchSignature) {
            con.errorBeep();
            con.showMessage(RepeatQuestion);
            int answer = con.readKey();
            if (answer == 'Y' || answer == 'y') break;
            if (answer == 'N' || answer == 'n') {
                focus();
                return Outcome::ReadNext;
            }
        }
        request().lastSearchSignature = request().searchSignature;
        searchAndAwaitReturn(p);
        return redraw();
    }

    // The keys that edit a field, and every key while the file spec is invalid: true with
    // the outcome when k was one of them. A click on a key label becomes that key in k.
    bool editKey(int& k, Outcome& outcome) {
        outcome = Outcome::ReadNext;
        if (pasteIntoField(con, k, onSearchText() ? nullptr : isFileSpecKey, [this](int c) { fieldStep(c); })) {
            if (!onSearchText()) validityUpdate();
            return true;
        }
        if (k == KeyClick || k == KeyDoubleClick) {
            // A click on a key label acts as the key; anywhere else it does nothing.
            const MouseCell cell = con.mouseCell();
            const MainLayout l = layout();
            if (cell.row + 1 != l.keyRowFirst() + 1) return true;
            k = keyAtColumn(l.keys(), cell.column + 1);
            if (k == 0) return true;
        }
        const bool valid = fileSpecValid();
        switch (k) {
        case KeyBackspace:
            fieldStep(k);
            if (!onSearchText()) validityUpdate();
            return true;
        case KeyLeft:
        case KeyRight:
            fieldStep(k);
            if (!onSearchText() && !fileSpecValid()) showInvalidNameMessage(con);
            return true;
        default:
            break;
        }
        if (isTypedCharacter(k)) {
            if (onSearchText()) {
                fieldStep(k);
            } else if (isFileSpecKey(k)) {
                fieldStep(k);
                validityUpdate();
            } else {
                con.showMessage(DriveOrPath);  // every other printable character is a name's
                outcome = Outcome::MessageKey;
            }
            return true;
        }
        if (!valid) {
            showInvalidNameMessage(con);
            return true;
        }
        return false;
    }

    // The keys that move through the hits and their text.
    Outcome viewKey(int k, bool hadHit) {
        switch (k) {
        case KeyF5:
        case KeyF6:
        case KeyCtrlF5:
        case KeyAltF5:
        case KeyCtrlF6:
        case KeyAltF6: {
            const ViewDrawing d = drawing();
            bool done = k == KeyF5 ? previousHit(p.viewer, d) : k == KeyF6 ? nextHit(p.viewer, d)
                      : (k == KeyCtrlF5 || k == KeyAltF5) ? firstHit(p.viewer, d) : lastHit(p.viewer, d);
            if (done) fieldStep(KeyNone);
            break;
        }
        case KeyWheelUp:
        case KeyWheelDown:
            // The wheel scrolls the text WheelLines lines a notch.
            for (int n = 0; n < WheelLines && p.results.currentItem > 0; ++n)
                p.viewer.show(p.results.currentItem, k == KeyWheelUp ? ViewAction::LineUp : ViewAction::LineDown,
                              drawing());
            fieldStep(KeyNone);
            break;
        default:  // Up, Down, PgUp, PgDn, Home, End
            p.viewer.show(p.results.currentItem, viewActionOfKey(k), drawing());
            fieldStep(KeyNone);
            break;
        }
        return afterShowing(hadHit);
    }

    // Acts on one key. Only Backspace, Left, Right and typed characters work while the
    // file spec is invalid; every other key shows the invalid-name message.
    Outcome handleKey(int& k) {
        Outcome edited;
        if (editKey(k, edited)) return edited;
        const bool hadHit = p.results.currentItem > 0;
        switch (k) {
        case KeyF1:
            showHelpTopic(con, HelpTopic::MainSearch);
            return redraw();
        case KeyF2:
            searchSpecsScreen(p);
            return redraw();
        case KeyF3:
            showUtilityScreen(p);
            return redraw();
        case KeyF4:
            if (!hadHit) break;
            showBlockScreen(p);
            return redraw();
        case KeyF7:
            if (!hadHit) break;
            hitListScreen(p);
            return redraw();
        case KeyF9:
            liveSearchScreen(p);
            return redraw();
        case KeyF8:
            if (!hadHit) break;
            if (editHit(con, p.results.currentHit())) return redraw();
            return Outcome::MessageKey;
        case KeyF5:
        case KeyF6:
        case KeyCtrlF5:
        case KeyAltF5:
        case KeyCtrlF6:
        case KeyAltF6:
        case KeyUp:
        case KeyDown:
        case KeyPgUp:
        case KeyPgDn:
        case KeyHome:
        case KeyEnd:
        case KeyWheelUp:
        case KeyWheelDown:
            return viewKey(k, hadHit);
        case KeyEnter:
            request().activeField = onSearchText() ? ActiveField::FileSpec : ActiveField::SearchText;
            drawFieldLabels(con, request(), fieldRow());
            if (onSearchText()) {
                p.viewer.show(p.results.currentItem, ViewAction::Redraw, drawing());  // removes the summary box
                searchTextStep(KeyNone);
            } else {
                drawSpecSummary(con, p.settings);
                fileSpecStep(KeyNone);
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
};

}  // namespace

void mainSearchScreen(Program& program) {
    Console& con = program.console;
    MainScreen screen{program};
    using Outcome = MainScreen::Outcome;
    int k = 0;
    Outcome outcome = screen.redraw();
    for (;;) {
        if (outcome == Outcome::MessageKey) outcome = screen.messageKey(k) ? Outcome::HandleKey : Outcome::ReadNext;
        if (outcome == Outcome::ReadNext) k = con.readTextKey();
        // Drawn afresh at a new size first; the key that brought it acts as any other.
        if (screen.resized() && screen.redraw() == Outcome::MessageKey) {
            outcome = Outcome::MessageKey;
            continue;
        }
        outcome = screen.handleKey(k);
        if (outcome == Outcome::Leave) return;
    }
}

bool editHit(Console& con, const Hit& hit) {
    std::string problem;
    if (openInEditor(hit, problem, static_cast<std::size_t>(con.columns() - 2))) return true;
    con.showMessage(problem);
    return false;
}

bool isFileSpecKey(int k) { return isTypedCharacter(k) && !isDriveOrPathKey(k); }

void editSearchText(Console& con, SearchRequest& request, int row, int key) {
    editField(con, {.column = 14, .row = row, .columns = SearchTextWidth},
              request.searchText, request.searchTextCursor, false, key);
}

void editFileSpec(Console& con, SearchRequest& request, int row, int key) {
    editField(con, {.column = 13, .row = row, .columns = FileSpecWidth, .maxLength = MaxFileSpecLength},
              request.fileSpec, request.fileSpecCursor, request.fileSpecScroll, request.fileSpecInvalid, key);
}

const char* searchRefusal(const Settings& settings, const SearchRequest& request) {
    if (trimmedBlanks(request.fileSpec).empty() && !scanListSupplies(settings)) return MissingFileSpec;
    if (request.searchText.find_first_not_of(' ') == std::string::npos) return NoSearchText;
    const std::string& startPath = settings.specs.startPath;
    if (settings.specs.searchArea != SearchArea::WholeDrive && !startDirectoryNamed(startPath))
        return currentDirectory().empty() ? MissingDirectory : UnnamedDirectory;
    if (settings.specs.searchArea != SearchArea::WholeDrive && !trimmedBlanks(startPath).empty() &&
        startDirectoryOf(startPath).empty())
        return NoStartDirectory;
    return nullptr;
}

void computeSearchSignature(const Settings& settings, SearchRequest& request) {
    // The settings count by their values as the defaults block stores them.
    std::uint8_t bytes[SettingByteCount];
    encodeSettingBytes(settings, bytes);
    std::int32_t sum = bytes[1] + bytes[6] + bytes[7] + bytes[4] + bytes[0] + bytes[8];  // tab, area, selection, mode, beeps
    // What the search leaves out changes it too: the rules' byte as the defaults file stores it.
    std::uint8_t addition[DefaultsAdditionSize];
    encodeDefaultsAddition(settings, addition);
    sum += addition[DefaultsAdditionSize - 1];
    auto add = [&sum](const std::string& s) {
        for (unsigned char c : s) sum += c;
    };
    const SearchSpecs& specs = settings.specs;
    add(request.searchText);
    add(request.fileSpec);
    add(specs.startPath);
    add(specs.skipList[0]);
    add(specs.skipList[1]);
    add(specs.scanList[0]);
    add(specs.scanList[1]);
    request.searchSignature = sum;
}

void drawFieldLabels(Console& con, const SearchRequest& request, int row) {
    if (request.activeField == ActiveField::SearchText) {
        con.setHighlightColours();
        con.writeAt(2, row, "Search for:");
        con.setNormalColours();
        con.writeText(" ");
        con.writeAt(2, row + 1, "File spec: ");
    } else {
        con.setHighlightColours();
        con.writeAt(2, row + 1, "File spec:");
        con.setNormalColours();
        con.writeText(" ");
        con.writeAt(2, row, "Search for: ");
    }
    con.hideCursor();
}

}  // namespace tvx
