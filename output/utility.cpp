/*
 * Shows the settings screen and edits utilitySettings in place, so a change counts as soon as its
 * key is pressed. showUtilityScreen reads the function keys and hands F2 to F9 to changeSetting,
 * which steps the value with stepSetting and shows it again until Enter or Esc. Text on the screen
 * is derived afresh from utilitySettings, so the whole screen can be redrawn at any time, as
 * happens after help and after F10 has called saveDefaults. changingScheme carries the one piece
 * of editing state that a full redraw must know.
 */
#include "output/utility.h"

#include <cstdio>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "platform/cp437.h"
#include "platform/ports.h"
#include "shell/help.h"
#include "shell/savedefaults.h"
#include "shell/settings.h"

namespace tvx {

namespace {

// Screen rows 1 to 21, put through cp437 when drawn. The boxes are cut to fit the labels in
// Places: on row 4 the bar stands in column 32 and the value starts at 34. A longer label needs
// its box and valueColumn moved too.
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

// Padded with blanks like EditingLines, because writeInstructions writes one pair over the other
// without clearing the rows.
const char* const RestingLines[2] = {
    "             Press a function key to select the indicated setting.            ",
    " --------------- Press ESC to return to the Main Search Screen -------------- ",
};
const char* const EditingLines[2] = {
    " The UpArrow and Downarrow keys scroll through all allowed choices.           ",
    " Press Enter or ESC when done.                                                ",
};

// The eight settings in the order of their F-keys, F2 to F9.
enum Setting { BeepAtEnd, BeepOnErrors, TabWidth, PrinterPort, PrinterMargin, SearchMode,
               // ColourSchemeSetting has to follow FlagLevel: drawUtilityScreen labels everything
               // up to FlagLevel in a loop and this one separately.
               FlagLevel, ColourSchemeSetting, SettingCount };

struct SettingPlace {
    const char* label;
    int row;
    int valueColumn;
    // Cells the value fills, counted from valueColumn. It must hold the longest text, as padded
    // cuts off the rest: the search mode needs all 46, columns 34 to 79.
    int width;
};

// Indexed by Setting, so the rows here must keep the order of the enum.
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

const char* const BeepTexts[3] = {"No", "Once", "Continuous"};
const char* const PortTexts[8] = {"NONE", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"};
// The index is the stored searchMode: 0 and 1 find multiple matches, 2 and 3 only the best, and
// odd values are Formatted. stepSetting goes through them in another order.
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

// Where the chosen port prints, beside its name on row 10 up to the frame's inner edge.
constexpr int RouteColumn = 33;
// Columns 33 to 78. The port name before it ends in column 30.
constexpr int RouteWidth = 46;

// True while F9 is being worked, so a redraw keeps the F9 label highlighted.
bool changingScheme = false;

// Fills up with blanks so that a short text wipes out a longer one shown before it, and cuts a
// text that is longer than width. The width counts bytes.
std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// An empty result, as for port 0 (NONE), still matters: writeValue pads it to blanks and so clears
// the route of the port shown before.
std::string routeText(int printerPort) {
    if (printerPort < 1 || printerPort > PortCount) return "";
    const PortRoute route = portRoute(printerPort);
    switch (route.kind) {
    case PortKind::Device: return "device " + route.device;
    case PortKind::Spooler: {
        // Keeps the program name alone: "/usr/bin/lp" gives "lp". Without a slash rfind returns
        // npos, npos + 1 wraps to 0, and the whole command stays.
        const std::string command = route.spooler.substr(route.spooler.rfind('/') + 1);
        return "spooler " + command + ", " +
               (route.destination.empty() ? std::string("default destination") : "destination " + route.destination);
    }
    case PortKind::Missing: break;
    }
    return "not on this system";
}

// A value outside its range leaves its field blank.
std::string valueText(Setting s) {
    const UtilitySettings& u = utilitySettings;
    switch (s) {
    case BeepAtEnd: return u.beepAtEnd <= 2 ? BeepTexts[u.beepAtEnd] : "";
    case BeepOnErrors: return u.beepOnErrors ? "Yes" : "No";
    case TabWidth: return std::to_string(u.tabWidth);
    case PrinterPort: return u.printerPort >= 0 && u.printerPort <= 7 ? PortTexts[u.printerPort] : "";
    case PrinterMargin: {
        char text[8];
        // Right-aligned in two cells, so 5 is shown as " 5" below the tens of 30.
        std::snprintf(text, sizeof text, "%2d", static_cast<int>(u.printerMargin));
        return text;
    }
    case SearchMode: return u.searchMode >= 0 && u.searchMode <= 3 ? ModeTexts[u.searchMode] : "";
    case FlagLevel: return u.flagLevel <= 3 ? FlagTexts[u.flagLevel] : "";
    case ColourSchemeSetting:
        return u.colourScheme >= 0 && u.colourScheme <= 19 ? ColourSchemeTable[u.colourScheme].name : "";
    default: return "";
    }
}

void writeValue(Setting s) {
    setNormalColours();
    gotoCell(Places[s].valueColumn, Places[s].row);
    writeText(padded(valueText(s), Places[s].width));
    // The route depends on the port, so it is rewritten with every step of the port name.
    if (s == PrinterPort) {
        gotoCell(RouteColumn, Places[s].row);
        writeText(padded(routeText(utilitySettings.printerPort), RouteWidth));
    }
}

void writeLabel(Setting s, bool highlighted) {
    setColours(highlighted);
    gotoCell(3, Places[s].row);
    writeText(Places[s].label);
    setNormalColours();
}

void writeInstructions(bool editing) {
    const char* const* lines = editing ? EditingLines : RestingLines;
    setColours(editing);
    // Rows 22 and 23 from column 2, just inside the left side of the frame.
    for (int i = 0; i < 2; ++i) {
        gotoCell(2, 22 + i);
        writeText(lines[i]);
    }
    setNormalColours();
}

// The frame goes first, since its rows span the full width and would wipe out labels and values.
// The instructions come back in their resting form, so a caller in the middle of an edit has to
// write the editing ones again.
void drawUtilityScreen() {
    setNormalColours();
    clearScreen();
    hideCursor();
    for (int row = 1; row <= 21; ++row) writeRow(row, cp437(UtilityRows[row - 1]));
    writeRow(22, FrameSide);
    writeRow(23, FrameSide);
    writeRow(24, FrameBottom);
    writeCentredHighlighted(1, " UTILITY SETTINGS ");
    writeInstructions(false);
    for (int s = BeepAtEnd; s <= FlagLevel; ++s) writeLabel(static_cast<Setting>(s), false);
    gotoCell(3, 20);
    writeText("F10 = Save all as new \"default\" settings (see Help notes!)");
    // Highlighted when the redraw comes from a step of the scheme in changeSetting.
    writeLabel(ColourSchemeSetting, changingScheme);
    for (int s = 0; s < SettingCount; ++s) writeValue(static_cast<Setting>(s));
    hideCursor();
}

// Steps a value along 0..last, wrapping at both ends.
template <typename T>
void stepWrapped(T& value, int first, int last, bool up) {
    // Worked out in an int, so that a step cannot overflow a narrower T before the range is
    // checked.
    int v = value;
    // With 1..9, Up takes 9 to 1 and Down takes 1 to 9. A value outside the range is brought back
    // into it: 0 or 12 becomes 1 on Up and 9 on Down.
    if (up) v = v >= first && v < last ? v + 1 : first;
    else v = v > first && v <= last ? v - 1 : last;
    value = static_cast<T>(v);
}

void stepSetting(Setting s, bool up) {
    UtilitySettings& u = utilitySettings;
    switch (s) {
    case BeepAtEnd: {
        static const std::uint8_t upNext[3] = {1, 2, 0}, downNext[3] = {2, 0, 1};
        // Up runs 0, 1, 2, 0 and Down 0, 2, 1, 0; a value above 2 restarts at 0 either way.
        u.beepAtEnd = u.beepAtEnd <= 2 ? (up ? upNext : downNext)[u.beepAtEnd] : 0;
        break;
    }
    case BeepOnErrors: u.beepOnErrors = !u.beepOnErrors; break;
    case TabWidth: stepWrapped(u.tabWidth, 1, 9, up); break;
    case PrinterPort: stepWrapped(u.printerPort, 0, 7, up); break;
    case PrinterMargin: stepWrapped(u.printerMargin, 0, 30, up); break;
    case SearchMode: {
        // Up: Stream/all, Stream/one, Formatted/all, Formatted/one; Down the other way.
        static const std::int16_t upNext[4] = {2, 3, 1, 0}, downNext[4] = {3, 2, 0, 1};
        // In stored numbers, Up runs 0, 2, 1, 3, 0 and Down the reverse. The two tables must stay
        // inverses of each other, or Down would not undo Up.
        u.searchMode = u.searchMode >= 0 && u.searchMode <= 3 ? (up ? upNext : downNext)[u.searchMode] : 0;
        break;
    }
    case FlagLevel: stepWrapped(u.flagLevel, 0, 3, up); break;
    case ColourSchemeSetting: stepWrapped(u.colourScheme, 0, 19, up); break;
    default: break;
    }
}

// Works on the live setting and keeps no copy of the old value, so Esc ends the edit just as Enter
// does and restores nothing.
void changeSetting(Setting s) {
    bool scheme = s == ColourSchemeSetting;
    if (scheme) changingScheme = true;
    writeInstructions(true);
    writeLabel(s, true);
    for (;;) {
        int k = readChoiceKey();
        if (k == KeyEnter || k == KeyEsc) break;
        // Any key other than KeyUp that gets here steps down.
        stepSetting(s, k == KeyUp);
        // A new scheme concerns the whole screen, not one field, so everything is redrawn. That
        // puts back the resting instructions, hence the second writing of the editing ones.
        if (scheme) {
            drawUtilityScreen();
            writeInstructions(true);
            writeLabel(s, true);
        } else {
            writeValue(s);
        }
    }
    // Cleared once the edit is over, or the next full redraw, say after help, would still
    // highlight F9.
    changingScheme = false;
    writeLabel(s, false);
    writeInstructions(false);
}

}  // namespace

void showUtilityScreen() {
    changingScheme = false;
    drawUtilityScreen();
    for (;;) {
        int k = readKey();
        if (k == KeyEsc) return;
        if (k == KeyF1) {
            showHelpTopic(HelpTopic::Utility);
            drawUtilityScreen();
        } else if (k >= KeyF2 && k <= KeyF9) {
            // The key's distance from F2 is the Setting: F5 gives 3, PrinterPort. This needs the
            // codes KeyF2 to KeyF9 to be consecutive and the enum to keep the order of the keys.
            changeSetting(static_cast<Setting>(k - KeyF2));
        } else if (k == KeyF10) {
            saveDefaults();
            drawUtilityScreen();
        }
    }
}

}  // namespace tvx
