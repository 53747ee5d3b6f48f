#include "screens/specscreen.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "console/editor.h"
#include "console/console.h"
#include "engine/chars.h"
#include "engine/filechoice.h"
#include "engine/patterns.h"
#include "engine/startpath.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "screens/help.h"
#include "screens/program.h"
#include "screens/savedefaults.h"

namespace tvx {

namespace {

// Rows 1 to 20; rows 21 to 23 are FrameSide and row 24 is FrameBottom. On a screen larger
// than 80 x 25 rows 1 to 20 widen at column WidenColumn, the fields beside it with them,
// and the rows the height adds stand blank over the three prompt rows.
const char* const ScreenRowsUtf8[20] = {
    "╔═══════════╤══════════════════════════════════════════════════════════════════╗",
    "║ F1 = Help │                                                                  ║",
    "╟───────────┴────────────────────────────────────────────────────────────────┐ ║",
    "║                                                                            │ ║",
    "║                                                                            │ ║",
    "╟────────────────────────────────────────────────────────────────────┬───────┘ ║",
    "║                                                                    │         ║",
    "╟────────────────────────────────────────────────────────────────────┴────────┐║",
    "║                                                                             │║",
    "╟────────────────────────────────────────────────────────────────────────────┬┘║",
    "║                                                                            │ ║",
    "║                                                                            │ ║",
    "║                                                                            │ ║",
    "╟────────────────────────────────────────────────────────────────────────────┤ ║",
    "║                                                                            │ ║",
    "║                                                                            │ ║",
    "║                                                                            │ ║",
    "╟────────────────────────────────────────────────────────────┬───────────────┘ ║",
    "║                                                            │                 ║",
    "╠════════════════════════════════════════════════════════════╧═════════════════╣",
};

// Prompt lines for rows 21 to 23, each 78 characters, written at column 2.
using PromptLines = const char* const[3];
PromptLines DefaultPrompt = {
    "            Press a function key to select the indicated setting.             ",
    "                                                                              ",
    " ------------- Press ESC to return to the Main Search Screen ---------------- ",
};
PromptLines ChoicePrompt = {
    "                                                                              ",
    " The UpArrow and Downarrow keys scroll through all allowed choices.           ",
    " Press Enter or ESC when done.                                                ",
};
PromptLines SkipListPrompt = {
    "List editing:  The four arrows move the cursor.  Typing a character inserts it",
    "at the cursor position.  The Backspace key deletes the character to the left  ",
    "of the cursor.  DIR\\ or DIR/ skips directories.  Press Enter or ESC when done.",
};
PromptLines ScanListPrompt = {
    SkipListPrompt[0],
    SkipListPrompt[1],
    "of the cursor.  Names only: no drive or path.  Press Enter or ESC when done.  ",
};
PromptLines RulesPrompt = {
    " F7 = Leave out: Left and Right arrows choose, Up and Down change the choice. ",
    "                                                                              ",
    " Press Enter or ESC when done.                                                ",
};
PromptLines PathPrompt = {
    "Start drive:\\path editing:  left/right arrows move the cursor.  Backspace     ",
    "deletes the character before the cursor.  C:\\ paths: any letter case will do. ",
    "Typical entries:  C:\\  C:\\DOS\\TOOLS  ~/notes  /usr/share/doc  Enter/ESC = done",
};

struct Label {
    int column, row;
    const char* text;
};
constexpr Label LabelF1{3, 2, "F1 = Help"};
constexpr Label LabelF2{3, 4, "F2 = Search start: (Drive:\\Path)  (blank = \"use current location\"):"};
constexpr Label LabelF3{3, 7, "F3 = Search area:"};
constexpr Label LabelF4{3, 9, "F4 = Search files:"};
constexpr Label LabelF5{3, 11, "F5 = \"Skip List\" - list of files to ALWAYS SKIP (if enabled by F4 setting):"};
constexpr Label LabelF6{3, 15, "F6 = \"Scan List\" - list of files to ALWAYS SCAN (if enabled by F4 setting):"};
constexpr Label LabelF10{3, 19, "F10 = Save all as new \"default\" settings (see Help notes!)"};
constexpr Label LabelF7{64, 19, "F7 = Leave out"};

// The rules of what a search leaves out, on row 22 under the default prompt: each its
// name and its value, a word for the field set and one for it clear.
constexpr int RulesRow = 22;
struct RuleItem {
    const char* name;
    bool FileChoiceRules::*field;
    const char* set;
    const char* clear;
};
constexpr RuleItem RuleItems[] = {
    {"Binary", &FileChoiceRules::skipBinary, "Out", "In"},
    {"Ignored", &FileChoiceRules::ignoreFiles, "Out", "In"},
    {"Hidden", &FileChoiceRules::includeHidden, "In", "Out"},
    {"Links", &FileChoiceRules::followLinks, "In", "Out"},
    {"Compressed", &FileChoiceRules::decompress, "Text", "Stored"},
};
constexpr int RuleCount = static_cast<int>(std::size(RuleItems));

constexpr int WidenColumn = 69;
constexpr int PathColumn = 8, PathRow = 5, PathWidth = 61;
constexpr int AreaColumn = 22, AreaRow = 7, AreaWidth = 48;
constexpr int SelectionColumn = 23, SelectionRow = 9, SelectionWidth = 56;
constexpr int ListColumn = 8, ListWidth = 69;
constexpr int NotPlaced = FieldNotShown;

const char* const AreaTexts[3] = {
    "The above directory only",
    "The above directory + \"child directories\"",
    "The above entire drive (ignores the \"path\" part)",
};
const char* const SelectionEndings[4] = {
    "",
    " - blocked by SKIP LIST names",
    " + SCAN LIST names",
    " + SCAN LIST names, blocked by SKIP LIST",
};
const char* const SummaryAreaTexts[3] = {
    "The above directory only",
    "The above directory and its \"child directories\"",
    "The entire disk drive",
};
const char* const SummarySelectionTexts[4] = {
    "File specified below only",
    "File specified below, blocked by \"skip list\" names",
    "File specified below, plus the \"scan list\" names",
    "File spec'd below plus \"scan list\", blocked by \"skip list\"",
};

int clampIndex(int value, int count) { return value >= 0 && value < count ? value : 0; }

// The current drive and directory in upper case, without a final backslash except at a
// drive root; a name that the path form cannot hold is shown with blanks.
std::string currentLocation() {
    std::string location = upperCase(shownPathOf(currentDirectory()));
    normaliseDirectory(location);
    return location;
}

// "(Current location: ...)" centred on row (at column 39 of 80), kept within columns first
// to last.
void writeLocation(Console& con, int row, int first, int last) {
    const std::size_t frame = std::string("(Current location: )").size();
    std::size_t room = static_cast<std::size_t>(last - first + 1) - frame;
    std::string text = "(Current location: " + fitPath(currentLocation(), room, con.pathCells()) + ")";
    int column = 39 + con.extraColumns() / 2 - static_cast<int>(shownCells(text, con.pathCells())) / 2;
    if (column < first) column = first;
    con.setNormalColours();
    con.gotoCell(column, row);
    writeShownText(con, text);
    con.hideCursor();
}

bool isEditingKey(int key) {
    return key == KeyBackspace || key == KeyEnter || key == KeyRight || key == KeyLeft ||
           key == KeyEsc;
}

bool isPrintable(int key) { return isTypedCharacter(key); }

// The refused characters are ASCII; a character beyond it is never one of them.
bool isPrintableBut(int key, const char* refused) {
    return isPrintable(key) && (key > 126 || std::strchr(refused, key) == nullptr);
}

// A path takes what a host path needs ("." "/" "~" and blanks among them) and "\\" and
// ":" for a C:\ path; the wildcards and the shell's operators never name a start directory.
bool isPathKey(int key) { return isEditingKey(key) || isPrintableBut(key, "*?|\"<>"); }

// A Skip List line takes names, separated by blanks; a name may end in "\\" or "/" to
// keep a directory out.
bool isSkipListKey(int key) { return isEditingKey(key) || isPrintableBut(key, ":"); }
// A Scan List line names files only: no drive or path.
bool isScanListKey(int key) { return isEditingKey(key) || isPrintableBut(key, ":\\/"); }

// Only as many characters as the field holds can be edited; a longer stored value is cut
// to the field first, else no key could reach it.
void fitToField(const Console& con, std::string& text) {
    text = fieldPrefix(con, text, MaxSettingsLineLength, MaxSettingsLineLength * 2);
}

// The screen edits the search settings in place.
struct SpecScreen {
    Program& program;
    Console& con = program.console;

    // Set while the list line being edited is not a valid list of names (Skip, Scan).
    bool listInvalid[2] = {false, false};

    // A message shown on this screen is dismissed by the next key; Esc then does nothing more.
    bool messagePending = false;

    SearchSpecs& specs() { return program.settings.specs; }

    void message(const std::string& text) {
        con.showMessage(text);
        messagePending = true;
    }

    // What the setting being changed shows over the screen once it is drawn afresh at a
    // new size: its label and prompt highlighted, its field with the cursor.
    std::function<void()> changing = nullptr;

    // The screen drawn afresh at the console's new size, the setting being changed as it was.
    void resized() {
        const bool invalid[2] = {listInvalid[0], listInvalid[1]};
        drawScreen();
        listInvalid[0] = invalid[0];
        listInvalid[1] = invalid[1];
        if (changing) changing();
    }

    // read: readTextKey where a text field waits for the key. A resize is taken here.
    int readScreenKey(int (Console::*read)() = &Console::readKey) {
        int key = readResized(read);
        if (messagePending) {
            messagePending = false;
            if (key == KeyEsc) key = readResized(read);
        }
        return key;
    }

    int readResized(int (Console::*read)()) {
        for (;;) {
            const int key = (con.*read)();
            if (key != KeyResize) return key;
            resized();
        }
    }

    // The F-key of the label at a clicked cell, 0 for none.
    static int keyOfLabelAt(MouseCell cell) {
        static const struct {
            const Label* label;
            int key;
        } keys[] = {{&LabelF1, KeyF1}, {&LabelF2, KeyF2}, {&LabelF3, KeyF3}, {&LabelF4, KeyF4}, {&LabelF5, KeyF5},
                    {&LabelF6, KeyF6}, {&LabelF7, KeyF7}, {&LabelF10, KeyF10}};
        const int column = cell.column + 1, row = cell.row + 1;
        for (const auto& k : keys) {
            const int end = k.label->column + static_cast<int>(std::strlen(k.label->text));
            if (row == k.label->row && column >= k.label->column && column < end) return k.key;
        }
        return 0;
    }


    void writeLabel(const Label& label, bool highlighted) {
        con.setColours(highlighted);
        con.writeAt(label.column, label.row, label.text);
        con.setNormalColours();
    }

    int extra() const { return con.extraColumns(); }
    int promptRow() const { return 21 + con.extraRows(); }
    int rulesRow() const { return RulesRow + con.extraRows(); }

    void writePrompt(PromptLines lines, bool highlighted) {
        con.setColours(highlighted);
        for (int i = 0; i < 3; ++i) con.writeInside(promptRow() + i, lines[i], lines == DefaultPrompt);
        con.setNormalColours();
        if (lines == DefaultPrompt) showRules(-1);
    }

    // The rules' row; the item current (0 to 4) in the highlight colours.
    void showRules(int current) {
        con.setNormalColours();
        con.writeInside(rulesRow(), "");
        int column = 3;
        for (int k = 0; k < RuleCount; ++k) {
            const RuleItem& item = RuleItems[k];
            std::string text = std::string(item.name) + ": " + (specs().rules.*item.field ? item.set : item.clear);
            text.resize(std::string(item.name).size() + 2 + (k + 1 < RuleCount ? 3 : 6), ' ');
            con.setColours(k == current);
            con.writeAt(column, rulesRow(), text);
            column += static_cast<int>(text.size()) + 3;
        }
        con.setNormalColours();
        con.hideCursor();
    }

    void chooseRules() {
        int current = 0;
        changing = [this, &current] {
            writeLabel(LabelF7, true);
            writePrompt(RulesPrompt, true);
            showRules(current);
        };
        changing();
        for (int key = 0; key != KeyEnter && key != KeyEsc; key = readScreenKey()) {
            if (key == KeyLeft) current = (current + RuleCount - 1) % RuleCount;
            if (key == KeyRight) current = (current + 1) % RuleCount;
            bool& value = specs().rules.*RuleItems[current].field;
            if (key == KeyUp || key == KeyDown) value = !value;
            showRules(current);
        }
        changing = nullptr;
        writeLabel(LabelF7, false);
        writePrompt(DefaultPrompt, false);
    }

    // A value longer than its field is shown cut to the field, so the frame stays whole.
    void showField(const std::string& text, int column, int row, int width, bool highlighted) {
        std::string shown = fieldPrefix(con, text, width, width);
        int cursor = NotPlaced;
        editField(con, {.column = column, .row = row, .columns = width}, shown, cursor, highlighted, 0);
        con.hideCursor();  // only a field that waits for a key shows the cursor
    }

    std::string areaText() {
        std::string text = AreaTexts[clampIndex(static_cast<int>(specs().searchArea), 3)];
        text.resize(AreaWidth, ' ');
        return text;
    }

    std::string selectionText() {
        const std::string& spec = program.request.fileSpec;
        std::string text = "\"" + (spec.empty() ? std::string("(NO FILE SPEC)") : spec) + "\"";
        int selection = static_cast<int>(specs().fileSelection);
        if (selection >= 0 && selection < 4) text += SelectionEndings[selection];
        return text;
    }

    void showArea() { showField(areaText(), AreaColumn, AreaRow, AreaWidth, false); }

    int selectionWidth() const { return SelectionWidth + extra(); }
    int pathWidth() const { return PathWidth + extra(); }
    int listWidth() const { return ListWidth + extra(); }

    void showSelection() {
        con.setNormalColours();
        con.writeAt(SelectionColumn, SelectionRow, std::string(static_cast<std::size_t>(selectionWidth()), ' '));
        showField(selectionText(), SelectionColumn, SelectionRow, selectionWidth(), false);
    }

    void drawScreen() {
        con.setNormalColours();
        con.clearScreen();
        con.hideCursor();
        for (int row = 1; row <= 20; ++row) con.writeWideRow(row, cp437(ScreenRowsUtf8[row - 1]), WidenColumn);
        for (int row = 21; row < promptRow() + 3; ++row) con.writeWideRow(row, FrameSide);
        con.writeWideRow(promptRow() + 3, FrameBottom);
        con.writeCentredHighlighted(1, " SEARCH SPECIFICATIONS ", con.columns());
        listInvalid[0] = listInvalid[1] = false;
        writePrompt(DefaultPrompt, false);
        for (const Label* label : {&LabelF2, &LabelF3, &LabelF4, &LabelF5, &LabelF6, &LabelF7, &LabelF10})
            writeLabel(*label, false);
        showStartPath();
        showArea();
        showSelection();
        showField(specs().skipList[0], ListColumn, 12, listWidth(), false);
        showField(specs().skipList[1], ListColumn, 13, listWidth(), false);
        showField(specs().scanList[0], ListColumn, 16, listWidth(), false);
        showField(specs().scanList[1], ListColumn, 17, listWidth(), false);
        writeLocation(con, 2, 14, 79 + extra());
    }

    // A path longer than its field shows its start and its end.
    void showStartPath() {
        con.setNormalColours();
        con.writeAt(PathColumn, PathRow, std::string(static_cast<std::size_t>(pathWidth()), ' '));
        showField(fitFieldText(con, specs().startPath, pathWidth()), PathColumn, PathRow, pathWidth(), false);
    }

    // An edited start path is taken when it is blank or names a directory; a host path is
    // then written in the C:\ form. False: it stays in the editor.
    bool acceptStartPath() {
        std::string& path = specs().startPath;
        if (trimmedBlanks(path).empty()) {
            path.clear();
            return true;
        }
        if (!isValidStartPath(path) || startDirectoryOf(path).empty()) return false;
        const std::string accepted = acceptedPath(path).text();
        if (accepted.empty()) return false;
        path = accepted;
        return true;
    }

    void editStartPath() {
        std::string& path = specs().startPath;
        fitToField(con, path);
        int cursor = NotPlaced;
        FieldScroll scroll;
        auto step = [&](int key) {
            editField(con, {.column = PathColumn, .row = PathRow, .columns = pathWidth(), .maxLength = MaxSettingsLineLength},
                      path, cursor, scroll, false, key);
        };
        changing = [&] {
            writeLabel(LabelF2, true);
            con.hideCursor();
            writePrompt(PathPrompt, true);
            step(0);
        };
        changing();
        for (;;) {
            int key = readScreenKey(&Console::readTextKey);
            if (pasteIntoField(con, key, isPathKey, step)) continue;
            if (!isPathKey(key)) {
                message("Invalid key for use in a pathname.");
                continue;
            }
            step(key);
            if (key != KeyEnter && key != KeyEsc) continue;
            if (acceptStartPath()) break;
            message("Drive:\\Path incomplete or wrong - edit it, then press Enter or ESC.");
        }
        changing = nullptr;
        showStartPath();
        writeLabel(LabelF2, false);
        writePrompt(DefaultPrompt, false);
        con.hideCursor();
    }

    // Up makes the value one larger, Down one smaller, both wrapping within 0..count-1.
    template <typename Choice>
    void chooseValue(Choice& value, int count, void (SpecScreen::*show)()) {
        int key;
        do {
            key = con.readChoiceKey();
            if (key == KeyResize) {
                resized();
                continue;
            }
            int v = clampIndex(static_cast<int>(value), count);
            if (key == KeyUp) v = v == count - 1 ? 0 : v + 1;
            if (key == KeyDown) v = v == 0 ? count - 1 : v - 1;
            if (key == KeyUp || key == KeyDown) value = static_cast<Choice>(v);
            (this->*show)();
        } while (key != KeyEnter && key != KeyEsc);
        (this->*show)();
    }

    void chooseArea() {
        changing = [this] {
            writeLabel(LabelF3, true);
            writePrompt(ChoicePrompt, true);
        };
        changing();
        chooseValue(specs().searchArea, 3, &SpecScreen::showArea);
        changing = nullptr;
        writeLabel(LabelF3, false);
        writePrompt(DefaultPrompt, false);
    }

    void chooseSelection() {
        changing = [this] {
            writePrompt(ChoicePrompt, true);
            writeLabel(LabelF4, true);
        };
        changing();
        chooseValue(specs().fileSelection, 4, &SpecScreen::showSelection);
        changing = nullptr;
        writePrompt(DefaultPrompt, false);
        writeLabel(LabelF4, false);
    }

    // list 0 is the Skip List (label row 11, lines 12 and 13), list 1 the Scan List (15, 16, 17).
    void editList(int list) {
        std::string* lines = list == 0 ? specs().skipList : specs().scanList;
        const Label& label = list == 0 ? LabelF5 : LabelF6;
        bool& invalid = listInvalid[list];
        const int firstRow = label.row + 1;

        const ListKind kind = list == 0 ? ListKind::Skip : ListKind::Scan;
        bool (*const isListKey)(int) = list == 0 ? isSkipListKey : isScanListKey;
        fitToField(con, lines[0]);
        fitToField(con, lines[1]);
        int current = 0;
        int cursors[2] = {NotPlaced, NotPlaced};
        FieldScroll scrolls[2];
        auto step = [&](int key) {
            editField(con, {.column = ListColumn, .row = firstRow + current, .columns = listWidth(), .maxLength = MaxSettingsLineLength},
                      lines[current], cursors[current], scrolls[current], invalid, key);
        };
        changing = [&] {
            writePrompt(list == 0 ? SkipListPrompt : ScanListPrompt, true);
            writeLabel(label, true);
            step(0);
        };
        changing();
        for (;;) {
            int key = readScreenKey(&Console::readTextKey);
            if (key == KeyUp || key == KeyDown) {
                if (invalid) {
                    showInvalidNameMessage(con);
                    messagePending = true;
                } else if ((key == KeyUp) == (current == 1)) {
                    current = key == KeyUp ? 0 : 1;
                    step(key);
                }
                continue;
            }
            if (!pasteIntoField(con, key, isListKey, step)) {
                if (!isListKey(key)) {
                    message("Invalid key for filenames.");
                    continue;
                }
                step(key);
            }
            bool wasInvalid = invalid;
            invalid = !isValidListLine(lines[current], kind);
            if (invalid != wasInvalid && key != KeyLeft && key != KeyRight) step(0);
            if (invalid) {
                showInvalidNameMessage(con);
                messagePending = true;
            } else if (key == KeyEnter || key == KeyEsc) {
                break;
            }
        }
        changing = nullptr;
        trimTrailingBlanks(lines[0]);
        trimTrailingBlanks(lines[1]);
        // Shown from their start again, as when the screen was drawn.
        for (int k = 0; k < 2; ++k) {
            con.setNormalColours();
            con.writeAt(ListColumn, firstRow + k, std::string(static_cast<std::size_t>(listWidth()), ' '));
            showField(lines[k], ListColumn, firstRow + k, listWidth(), false);
        }
        writePrompt(DefaultPrompt, false);
        writeLabel(label, false);
        con.hideCursor();
    }
};

}  // namespace

void showInvalidNameMessage(Console& con) {
    con.showMessage("Invalid DOS filename - must correct before continuing - use editing keys.");
}

void searchSpecsScreen(Program& program) {
    Console& con = program.console;
    SpecScreen screen{program};
    screen.drawScreen();
    for (;;) {
        int key = screen.readScreenKey();
        if (key == KeyClick || key == KeyDoubleClick) key = SpecScreen::keyOfLabelAt(con.mouseCell());
        switch (key) {
            case KeyF1:
                showHelpTopic(con, HelpTopic::Specifications);
                screen.drawScreen();
                break;
            case KeyF2: screen.editStartPath(); break;
            case KeyF3: screen.chooseArea(); break;
            case KeyF4: screen.chooseSelection(); break;
            case KeyF5: screen.editList(0); break;
            case KeyF6: screen.editList(1); break;
            case KeyF7: screen.chooseRules(); break;
            case KeyF10:
                saveDefaults(program);
                con.setNormalColours();
                con.clearScreen();
                con.hideCursor();
                screen.drawScreen();
                break;
            case KeyEsc: return;
            default: break;
        }
    }
}

void drawSpecSummary(Console& con, const Settings& settings) {
    const SearchSpecs& specs = settings.specs;
    // On a wider screen the box takes the width, and the rows that hold paths with it.
    const int extra = con.extraColumns();
    con.clearRows(5, 11);
    con.drawBox(2, 5, 78 + extra, 7);
    con.writeAt(29 + extra / 2, 5, " SEARCH SPECIFICATION ");
    writeLocation(con, 6, 3, 78 + extra);

    std::string begin;
    if (specs.startPath.empty()) {
        begin = currentLocation();
    } else {
        begin = fullPath(specs.startPath).text();
        normaliseDirectory(begin);
    }
    if (specs.searchArea == SearchArea::WholeDrive) begin = begin.size() < 2 ? std::string("C:\\") : begin.substr(0, 2) + "\\";
    const std::string beginLabel = "BEGIN SEARCH AT: ";
    con.gotoCell(4, 7);
    const int room = 75 + extra - static_cast<int>(beginLabel.size());
    writeFieldText(con, beginLabel + fitFieldText(con, begin, room), 75 + extra, false);
    con.writeAt(4, 8, std::string("SEARCH AREA: ") + SummaryAreaTexts[clampIndex(static_cast<int>(specs.searchArea), 3)]);
    int selection = static_cast<int>(specs.fileSelection);
    con.writeAt(4, 9, std::string("SEARCH FILES: ") +
                      (selection >= 0 && selection < 4 ? SummarySelectionTexts[selection] : ""));
    con.writeAt(4, 10, "LEAVING OUT: " + rulesInWords(specs.rules));
    con.writeAt(30 + extra / 2, 11, " Press F2 to modify ");
    con.hideCursor();
}

}  // namespace tvx
