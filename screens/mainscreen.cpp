#include "screens/mainscreen.h"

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
#include "screens/program.h"
#include "screens/progress.h"
#include "screens/specscreen.h"
#include "screens/utility.h"
#include "screens/viewer.h"

namespace tvx {

namespace {

struct FixedRow {
    int row;
    const char* text;
};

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

constexpr int MessageWidth = 78;  // the longest text the message line takes

// The message for an editor that could not be started.
std::string editorProblem(const EditorChoice& editor) {
    if (editor.words.empty())
        return std::string("Couldn't start the editor: ") + editor.variable + " ends inside a quote or after a \"\\\".";
    const std::string head = "Couldn't start the editor \"";
    const std::string tail = editor.variable ? std::string("\" (set by ") + editor.variable + ")."
                                             : std::string("\" (VISUAL, EDITOR and PAGER are not set).");
    std::string name = shownName(editor.words[0]);
    const std::size_t room = MessageWidth - head.size() - tail.size();
    if (name.size() > room) {
        name.resize(room - 3);
        name.append("...");
    }
    return head + name + tail;
}

// The hit's file in the user's editor, at the line of its first matched byte, as
// "EDITOR +LINE PATH". The program itself never writes the file.
bool openInEditor(const Hit& hit, std::string& problem) {
    EditorChoice editor = chooseEditor();
    std::vector<std::string> words = editor.words;
    if (!words.empty()) {
        words.push_back(std::string(1, '+').append(std::to_string(hit.matchLine)));
        words.push_back(hit.hostPath);
    }
    if (runInForeground(words)) return true;
    problem = editorProblem(editor);
    return false;
}

constexpr int SearchTextWidth = 50;
constexpr int FileSpecWidth = 12;  // columns; the field holds MaxFileSpecLength

// A drive or a path has no place in a name.
bool isDriveOrPathKey(int k) { return k == '\\' || k == ':' || k == '/'; }

// What a host name may hold, less the drive and path characters.
bool isFileSpecKey(int k) { return isTypedCharacter(k) && !isDriveOrPathKey(k); }

// The screen's state is the program's: its fields are the request, its view the viewer's.
struct MainScreen {
    Program& p;
    Console& con = p.console;
    SearchRequest& request() { return p.request; }

    bool onSearchText() { return request().activeField == ActiveField::SearchText; }
    bool fileSpecValid() { return isValidFileSpec(request().fileSpec); }

    // The Scan List supplies names of its own only under file selections 2 and 3.
    bool scanListSelects() {
        const FileSelection selection = p.settings.specs.fileSelection;
        return (selection == FileSelection::FileSpecPlusScanList ||
                selection == FileSelection::FileSpecPlusScanListLessSkipList) &&
               !(p.settings.specs.scanList[0].empty() && p.settings.specs.scanList[1].empty());
    }

    void searchTextStep(int key) {
        editField(con, request().searchText, 14, 20, request().searchTextCursor, SearchTextWidth, false, key);
    }

    void fileSpecStep(int key) {
        editField(con, request().fileSpec, 13, 21, request().fileSpecCursor, FileSpecWidth, MaxFileSpecLength,
                  request().fileSpecScroll, request().fileSpecInvalid, key);
    }

    void fieldStep(int key) {
        if (onSearchText()) searchTextStep(key);
        else fileSpecStep(key);
    }

    void drawScreen() {
        con.clearScreen();
        con.hideCursor();
        for (const FixedRow& r : MainScreenRows) con.writeRow(r.row, cp437(r.text));
        con.writeCentredHighlighted(1, " MAIN SEARCH SCREEN ");
        con.writeAt(26, 21, scanListSelects() ? HintScanList : HintFileSpec);
        const bool stream = p.settings.utility.layout == DisplayLayout::Stream;
        con.writeAt(71, 20, stream ? " Stream, " : "Formatted");
        const bool multiple = p.settings.utility.matches == MatchesPerFile::All;
        con.writeAt(66, 21, multiple ? "mult. per file" : " one per file ");
        showItemCounter(con, p.results);
        showSearchText(con, request());
        drawFieldLabels(con, request());
        p.viewer.show(p.results.currentItem, ViewAction::Load, ViewDrawing{});
        request().fileSpecInvalid = !fileSpecValid();
        con.showCursor();
        // Both fields drawn whole; their own cursor places are kept for the focus.
        int fresh = 255;
        editField(con, request().searchText, 14, 20, fresh, SearchTextWidth, false, 0);
        fresh = request().fileSpecCursor;
        FieldScroll shown = request().fileSpecScroll;
        editField(con, request().fileSpec, 13, 21, fresh, FileSpecWidth, MaxFileSpecLength, shown,
                  request().fileSpecInvalid, 0);
    }

    void focus() {
        if (!onSearchText()) drawSpecSummary(con, p.settings);
        fieldStep(0);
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

    Outcome redraw() {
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
        fileSpecStep(0);
        if (request().fileSpecInvalid) showInvalidNameMessage(con);
    }

    // F10 with a valid file spec.
    Outcome startSearch() {
        if (trimmedBlanks(request().fileSpec).empty() && !scanListSelects()) {
            con.errorBeep();
            con.showMessage(MissingFileSpec);
            return Outcome::MessageKey;
        }
        if (request().searchText.find_first_not_of(' ') == std::string::npos) {
            con.errorBeep();
            con.showMessage(NoSearchText);
            return Outcome::MessageKey;
        }
        const std::string& startPath = p.settings.specs.startPath;
        if (p.settings.specs.searchArea != SearchArea::WholeDrive && !startDirectoryNamed(startPath)) {
            con.errorBeep();
            con.showMessage(currentHostDirectory().empty() ? MissingDirectory : UnnamedDirectory);
            return Outcome::MessageKey;
        }
        if (p.settings.specs.searchArea != SearchArea::WholeDrive && !trimmedBlanks(startPath).empty() &&
            startDirectoryOf(startPath).empty()) {
            con.errorBeep();
            con.showMessage(NoStartDirectory);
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

    // Acts on one key. Only Backspace, Left, Right and typed characters work while the
    // file spec is invalid; every other key shows the invalid-name message.
    Outcome handleKey(int& k) {
        if (pasteIntoField(con, k, onSearchText() ? nullptr : isFileSpecKey, [this](int c) { fieldStep(c); })) {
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
            if (!onSearchText() && !fileSpecValid()) showInvalidNameMessage(con);
            return Outcome::ReadNext;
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
                return Outcome::MessageKey;
            }
            return Outcome::ReadNext;
        }
        if (!valid) {
            showInvalidNameMessage(con);
            return Outcome::ReadNext;
        }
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
        case KeyF8: {
            if (!hadHit) break;
            std::string problem;
            if (openInEditor(p.results.currentHit(), problem)) return redraw();
            con.showMessage(problem);
            return Outcome::MessageKey;
        }
        case KeyF5:
        case KeyF6:
        case KeyCtrlF5:
        case KeyAltF5:
        case KeyCtrlF6:
        case KeyAltF6: {
            bool done = k == KeyF5 ? previousHit(p.viewer) : k == KeyF6 ? nextHit(p.viewer)
                      : (k == KeyCtrlF5 || k == KeyAltF5) ? firstHit(p.viewer) : lastHit(p.viewer);
            if (done) fieldStep(0);
            return afterShowing(hadHit);
        }
        case KeyUp:
        case KeyDown:
        case KeyPgUp:
        case KeyPgDn:
        case KeyHome:
        case KeyEnd:
            p.viewer.show(p.results.currentItem, viewActionOfKey(k), ViewDrawing{});
            fieldStep(0);
            return afterShowing(hadHit);
        case KeyEnter:
            request().activeField = onSearchText() ? ActiveField::FileSpec : ActiveField::SearchText;
            drawFieldLabels(con, request());
            if (onSearchText()) {
                p.viewer.show(p.results.currentItem, ViewAction::Redraw, ViewDrawing{});  // removes the summary box
                searchTextStep(0);
            } else {
                drawSpecSummary(con, p.settings);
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
        outcome = screen.handleKey(k);
        if (outcome == Outcome::Leave) return;
    }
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

void drawFieldLabels(Console& con, const SearchRequest& request) {
    if (request.activeField == ActiveField::SearchText) {
        con.setHighlightColours();
        con.writeAt(2, 20, "Search for:");
        con.setNormalColours();
        con.writeText(" ");
        con.writeAt(2, 21, "File spec: ");
    } else {
        con.setHighlightColours();
        con.writeAt(2, 21, "File spec:");
        con.setNormalColours();
        con.writeText(" ");
        con.writeAt(2, 20, "Search for: ");
    }
    con.hideCursor();
}

}  // namespace tvx
