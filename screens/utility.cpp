/*
 * Runs a settings screen on which function keys, or clicks on their labels, pick one of eight
 * values to step through with the arrow keys. The main loop turns a key into a Setting, and
 * changeSetting then repeats a cycle of reading a key, stepping the value and redrawing until
 * Enter or Esc. Edits go straight into the program's settings, so leaving never undoes them, and
 * F10 passes them to saveDefaults. Tables indexed by Setting or by the stored value supply
 * positions and texts, so their order must match the enums and the frame drawing.
 */
#include "screens/utility.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/cp437.h"
#include "platform/ports.h"
#include "screens/help.h"
#include "screens/program.h"
#include "screens/savedefaults.h"

namespace tvx {

namespace {

// Screen rows 1 to 21, so row r is UtilityRows[r - 1]. The dividers are drawn to fit the labels
// and values in Places; moving a field there means redrawing its box here.
const char* const UtilityRows[21] = {
    "╔═══════════╤══════════════════════════════════════════════════════════════════╗",
    "║ F1 = Help │                                                                  ║",
    "╟───────────┴──────────────────┐                                               ║",
    "║                              │                                               ║",
    "║─────────────────────┬────────┘                                               ║",
    "║                     │                                                        ║",
    "╟─────────────────────┴───────────────┐                                        ║",
    "║                                     │                                        ║",
    "╟───────────────────────┬─────────────┘                                        ║",
    "║                       │                                                      ║",
    "╟───────────────────────┴─────────┐                                            ║",
    "║                                 │                                            ║",
    "╟──────────────────────────────┬──┘                                            ║",
    "║                              │                                               ║",
    "╟──────────────────────────────┴──────────────┐                                ║",
    "║                                             │                                ║",
    "╟───────────────────────────────────┬─────────┘                                ║",
    "║                                   │                                          ║",
    "╟───────────────────────────────────┴────────────────────────┐                 ║",
    "║                                                            │                 ║",
    "╠════════════════════════════════════════════════════════════╧═════════════════╣",
};

const char* const RestingLines[2] = {
    "             Press a function key to select the indicated setting.            ",
    " --------------- Press ESC to return to the Main Search Screen -------------- ",
};
const char* const EditingLines[2] = {
    " The UpArrow and Downarrow keys scroll through all allowed choices.           ",
    " Press Enter or ESC when done.                                                ",
};

// The eight settings in the order of their F-keys, F2 to F9.
enum Setting { BeepAtEndSetting, BeepOnErrors, TabWidth, PrinterPortSetting, PrinterMargin, SearchMode,
               // The order carries meaning: a key becomes a setting by subtracting KeyF2, and a
               // clicked label becomes a key by adding it. SettingCount stays last because it
               // sizes Places and ends the loops over the settings.
               FlagLevelSetting, ColourSchemeSetting, SettingCount };

// Rows and columns count from 1. The label itself always starts at column 3, so only the value
// needs a column of its own.
struct SettingPlace {
    const char* label;
    int row;
    int valueColumn;
    // Cells the value owns. Text is padded or cut to this, so it must hold the longest choice: 10
    // for "Continuous", 46 for the longest of ModeTexts.
    int width;
};

// Indexed by Setting, so the entries keep the enum's order. The F7 value fills columns 34 to 79,
// right up to the frame's side at 80 on an 80-column screen.
const SettingPlace Places[SettingCount] = {
    {"F2 = Beep at end of a search", 4, 34, 10},
    {"F3 = Beep on errors", 6, 25, 3},
    {"F4 = Expand tabs to how many spaces", 8, 41, 1},
    {"F5 = Printer Location", 10, 27, 4},
    {"F6 = Printer left-margin offset", 12, 37, 2},
    {"F7 = Search and display mode", 14, 34, 46},
    {"F8 = Flagging matched text in reverse video", 16, 49, 29},
    {"F9 = Text/background color select", 18, 39, 21},
};

const char* const HelpLabel = "F1 = Help";
const char* const SaveLabel = "F10 = Save all as new \"default\" settings (see Help notes!)";

// The index is the stored setting value, here and in PortTexts and FlagTexts; reordering the texts
// would mislabel existing settings.
const char* const BeepTexts[3] = {"No", "Once", "Continuous"};
const char* const PortTexts[8] = {"NONE", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"};
// The four search and display modes, in the order of ModeTexts.
struct Mode {
    DisplayLayout layout;
    MatchesPerFile matches;
};
const Mode Modes[4] = {{DisplayLayout::Stream, MatchesPerFile::All}, {DisplayLayout::Formatted, MatchesPerFile::All},
                       {DisplayLayout::Stream, MatchesPerFile::Best}, {DisplayLayout::Formatted, MatchesPerFile::Best}};

// The mode's place in Modes; -1 for a value outside them.
int modeIndex(const UtilitySettings& u) {
    // Layout and match count are two separate settings shown as one choice, so both must agree for
    // a mode to be found.
    for (int k = 0; k < 4; ++k)
        if (Modes[k].layout == u.layout && Modes[k].matches == u.matches) return k;
    return -1;
}

const char* const ModeTexts[4] = {
    "Stream - find multiple matches per file",
    "Formatted - find multiple matches per file",
    "Stream - find one (the best) match per file",
    "Formatted - find one (the best) match per file",
};
const char* const FlagTexts[4] = {
    "Flag all matches",
    "Flag medium & strong matches",
    "Flag only strong matches",
    "Flag no matches at all",
};

// Where the chosen port prints, beside its name on row 10 up to the frame's inner edge
// (further on a wider screen).
constexpr int RouteColumn = 33;
constexpr int RouteWidth = 46;
// On a screen larger than 80 x 25 the frame's rows widen at this column, and the rows the
// height adds stand blank over the two instruction rows.
constexpr int WidenColumn = 79;

std::string routeText(PrinterPort printerPort) {
    const int number = portNumber(printerPort);
    // Port 0, shown as "NONE", has no route, so the space beside it is blanked.
    if (number < 1 || number > PortCount) return "";
    const PortRoute route = portRoute(printerPort);
    switch (route.kind) {
    case PortKind::Device: return "device " + route.device.text();
    case PortKind::Spooler: {
        const std::string& spooler = route.spooler.text();
        // Keeps the command name without its directory: "/usr/bin/lp" gives "lp". With no slash,
        // rfind returns npos and adding 1 wraps to 0, which keeps the whole text.
        const std::string command = spooler.substr(spooler.rfind('/') + 1);
        return "spooler " + command + ", " +
               (route.destination.empty() ? std::string("default destination") : "destination " + route.destination);
    }
    case PortKind::Missing: break;
    }
    return "not on this system";
}

// Pads with blanks and also cuts text that is too long. The blanks wipe what a longer previous
// value left behind: "Once" in a width of 10 writes six of them over the rest of "Continuous".
std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// A value outside its range leaves its field blank.
std::string valueText(const UtilitySettings& u, Setting s) {
    switch (s) {
    case BeepAtEndSetting: {
        const int b = static_cast<int>(u.beepAtEnd);
        return b <= 2 ? BeepTexts[b] : "";
    }
    case BeepOnErrors: return u.beepOnErrors ? "Yes" : "No";
    case TabWidth: return std::to_string(u.tabWidth);
    case PrinterPortSetting: {
        const int port = portNumber(u.printerPort);
        return port >= 0 && port <= 7 ? PortTexts[port] : "";
    }
    case PrinterMargin: {
        char text[8];
        // Right-aligns the number in two cells, so 5 shows as " 5" and the units stay in one
        // column while stepping past 9.
        std::snprintf(text, sizeof text, "%2d", static_cast<int>(u.printerMargin));
        return text;
    }
    case SearchMode: {
        const int mode = modeIndex(u);
        return mode >= 0 ? ModeTexts[mode] : "";
    }
    case FlagLevelSetting: {
        const int level = static_cast<int>(u.flagLevel);
        return level <= 3 ? FlagTexts[level] : "";
    }
    case ColourSchemeSetting:
        return u.colourScheme >= 0 && u.colourScheme <= 19 ? ColourSchemeTable[u.colourScheme].name : "";
    default: return "";
    }
}

// The screen edits the settings in place.
struct UtilityScreen {
    Program& program;
    Settings& settings;
    // Initialised from program, so it must stay declared after it; members are initialised in
    // declaration order.
    Console& con = program.console;
    // True while F9 is being worked, so a redraw keeps the F9 label highlighted.
    bool changingScheme = false;
    const UtilitySettings& u() const { return settings.utility; }

    // Overwrites the field in place, without a full redraw. The printer port has a second field,
    // its route, which has to change along with the name and also takes up the extra columns of a
    // wider screen.
    void writeValue(Setting s) {
        con.setNormalColours();
        con.gotoCell(Places[s].valueColumn, Places[s].row);
        con.writeText(padded(valueText(u(), s), Places[s].width));
        if (s == PrinterPortSetting) {
            con.gotoCell(RouteColumn, Places[s].row);
            con.writeText(padded(routeText(u().printerPort), RouteWidth + con.extraColumns()));
        }
    }

    // The F-key of the label at a clicked cell (F1 to F10), 0 for none.
    int keyOfLabelAt(MouseCell cell) const {
        // Mouse cells count from 0 and the label positions from 1. "F1 = Help" on row 2 therefore
        // answers to columns 3 to 11, which are mouse columns 2 to 10.
        const int column = cell.column + 1, row = cell.row + 1;
        auto on = [&](int labelRow, const char* text) {
            return row == labelRow && column >= 3 && column < 3 + static_cast<int>(std::strlen(text));
        };
        if (on(2, HelpLabel)) return KeyF1;
        if (on(20, SaveLabel)) return KeyF10;
        for (int s = 0; s < SettingCount; ++s)
            if (on(Places[s].row, Places[s].label)) return KeyF2 + s;
        return 0;
    }

    void writeLabel(Setting s, bool highlighted) {
        con.setColours(highlighted);
        con.gotoCell(3, Places[s].row);
        con.writeText(Places[s].label);
        con.setNormalColours();
    }

    // First of the two instruction rows, which move down with the screen's height: 22 with no
    // extra rows, 27 with five. The bottom frame row is two below it.
    int instructionRow() const { return 22 + con.extraRows(); }

    void writeInstructions(bool editing) {
        const char* const* lines = editing ? EditingLines : RestingLines;
        con.setColours(editing);
        for (int i = 0; i < 2; ++i) con.writeInside(instructionRow() + i, lines[i], !editing);
        con.setNormalColours();
    }

    // Paints the frame first, because the title, labels and values are written on top of it. It
    // always puts back the resting instructions, so a caller in the middle of an edit must write
    // the editing ones again afterwards.
    void drawUtilityScreen() {
        con.setNormalColours();
        con.clearScreen();
        con.hideCursor();
        for (int row = 1; row <= 21; ++row) con.writeWideRow(row, cp437(UtilityRows[row - 1]), WidenColumn);
        for (int row = 22; row <= instructionRow() + 1; ++row) con.writeWideRow(row, FrameSide);
        con.writeWideRow(instructionRow() + 2, FrameBottom);
        con.writeCentredHighlighted(1, " UTILITY SETTINGS ", con.columns());
        writeInstructions(false);
        // Stops before F9, whose label is written separately because it may need to stay
        // highlighted.
        for (int s = BeepAtEndSetting; s <= FlagLevelSetting; ++s) writeLabel(static_cast<Setting>(s), false);
        con.gotoCell(3, 20);
        con.writeText(SaveLabel);
        writeLabel(ColourSchemeSetting, changingScheme);
        for (int s = 0; s < SettingCount; ++s) writeValue(static_cast<Setting>(s));
        con.hideCursor();
    }

    // Steps a value along 0..last, wrapping at both ends.
    template <typename T>
    static void stepWrapped(T& value, int first, int last, bool up) {
        // Works on an int so that enums and plain numbers share the code. With the range 1 to 9,
        // up from 9 gives 1 and down from 1 gives 9. A value outside the range goes to first on
        // the way up and to last on the way down.
        int v = static_cast<int>(value);
        if (up) v = v >= first && v < last ? v + 1 : first;
        else v = v > first && v <= last ? v - 1 : last;
        value = static_cast<T>(v);
    }

    void stepSetting(Setting s, bool up) {
        UtilitySettings& u = settings.utility;
        switch (s) {
        case BeepAtEndSetting: {
            static const BeepAtEnd upNext[3] = {BeepAtEnd::Once, BeepAtEnd::Continuous, BeepAtEnd::None};
            static const BeepAtEnd downNext[3] = {BeepAtEnd::Continuous, BeepAtEnd::None, BeepAtEnd::Once};
            // The tables are indexed by the current value; one above 2 restarts at None in either
            // direction.
            const int b = static_cast<int>(u.beepAtEnd);
            u.beepAtEnd = b <= 2 ? (up ? upNext : downNext)[b] : BeepAtEnd::None;
            break;
        }
        case BeepOnErrors: u.beepOnErrors = !u.beepOnErrors; break;
        case TabWidth: stepWrapped(u.tabWidth, 1, 9, up); break;
        case PrinterPortSetting: stepWrapped(u.printerPort, 0, 7, up); break;
        case PrinterMargin: stepWrapped(u.printerMargin, 0, 30, up); break;
        case SearchMode: {
            // Up: Stream/all, Stream/one, Formatted/all, Formatted/one; Down the other way.
            static const int upNext[4] = {2, 3, 1, 0}, downNext[4] = {3, 2, 0, 1};
            // Going up visits indices 0, 2, 1, 3 and then 0 again, and downNext is the exact
            // reverse. An unknown combination becomes mode 0 either way, and both fields are set
            // together so that the result is one of Modes.
            const int mode = modeIndex(u);
            const Mode next = Modes[mode >= 0 ? (up ? upNext : downNext)[mode] : 0];
            u.layout = next.layout;
            u.matches = next.matches;
            break;
        }
        case FlagLevelSetting: stepWrapped(u.flagLevel, 0, 3, up); break;
        case ColourSchemeSetting: stepWrapped(u.colourScheme, 0, 19, up); break;
        default: break;
        }
    }

    // Edits one setting until Enter or Esc. Both keep the value reached, since each step has
    // already been stored.
    void changeSetting(Setting s) {
        bool scheme = s == ColourSchemeSetting;
        if (scheme) changingScheme = true;
        writeInstructions(true);
        writeLabel(s, true);
        for (;;) {
            int k = con.readChoiceKey();
            if (k == KeyEnter || k == KeyEsc) break;
            // Anything that gets this far other than KeyUp counts as a step down. A resize must
            // not step the value; it only needs the redraw below.
            if (k != KeyResize) stepSetting(s, k == KeyUp);
            // A new colour scheme affects the whole screen, and a resize moves the frame, so
            // rewriting the one value is not enough. The redraw restores the resting look, hence
            // the instructions and label are written again.
            if (scheme || k == KeyResize) {
                drawUtilityScreen();
                writeInstructions(true);
                writeLabel(s, true);
            } else {
                writeValue(s);
            }
        }
        // Cleared on the way out, or later redraws would still show the F9 label highlighted.
        changingScheme = false;
        writeLabel(s, false);
        writeInstructions(false);
    }
};

}  // namespace

void showUtilityScreen(Program& program) {
    Console& con = program.console;
    UtilityScreen screen{program, program.settings};
    screen.drawUtilityScreen();
    for (;;) {
        int k = con.readKey();
        // A click becomes the F-key of the label under it, so the tests below serve mouse and
        // keyboard alike. A click elsewhere gives 0, which matches none of them.
        if (k == KeyClick || k == KeyDoubleClick) k = screen.keyOfLabelAt(con.mouseCell());
        if (k == KeyResize) screen.drawUtilityScreen();
        if (k == KeyEsc) return;
        if (k == KeyF1) {
            showHelpTopic(con, HelpTopic::Utility);
            // Help takes over the display, so the screen is drawn afresh on return, as it is after
            // saveDefaults.
            screen.drawUtilityScreen();
        } else if (k >= KeyF2 && k <= KeyF9) {
            screen.changeSetting(static_cast<Setting>(k - KeyF2));
        } else if (k == KeyF10) {
            saveDefaults(program);
            screen.drawUtilityScreen();
        }
    }
}

}  // namespace tvx
