/*
 * Holds the program's shared settings and fills them at start-up from a 451-byte defaults block.
 * initialiseProgram sets up the host and display state, then loadDefaults decodes the start block,
 * or the built-in one when there is none. The decoder also reads the display switch and the
 * monochrome flag in programState, so those and any start block must be in place before it runs.
 */
#include "shell/settings.h"

#include "console/screen.h"
#include "platform/host.h"
#include "platform/ports.h"
#include "shell/request.h"

namespace tvx {

SearchSpecs searchSpecs;
UtilitySettings utilitySettings;
ProgramState programState;
SearchRequest searchRequest;

std::string defaultsMarker() { return std::string("A.X.") + "O.L." + "O.|"; }

// A string of blanks only becomes empty, which for startPath means the current drive and
// directory.
void trimTrailingBlanks(std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
}

// Three steps in this order: "C:\A\." loses its period, then its backslash, giving "C:\A"; the
// last step takes the period from "C:\A.\". A length of 3 keeps the backslash of the root "C:\".
void normaliseDirectory(std::string& p) {
    if (p.size() < 3) return;
    if (!p.empty() && p.back() == '.') p.pop_back();
    if (!p.empty() && p.back() == '\\' && p.size() != 3) p.pop_back();
    if (!p.empty() && p.back() == '.') p.pop_back();
}

namespace {

// An out-of-range value is replaced, not clamped: a tab width of 12 gives 5, not 9.
std::uint8_t inRange(std::uint8_t v, int low, int high, std::uint8_t fallback) {
    return v >= low && v <= high ? v : fallback;
}

std::string lineField(const volatile unsigned char* block, int markerOffset) {
    // Block offset = marker offset + 1 (the marker starts at block offset 1).
    std::string s(80, ' ');
    // The last field, at offset 370, ends at block index 1 + 370 + 79 = 450, the block's final
    // byte.
    for (int i = 0; i < 80; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(block[1 + markerOffset + i]);
    trimTrailingBlanks(s);
    return s;
}

}  // namespace

void loadDefaults(const volatile unsigned char* block) {
    // v[0] is block[12], so v[4], the search mode, is block[16].
    const volatile unsigned char* v = block + 1 + SettingBytesOffset;  // setting bytes
    utilitySettings.beepAtEnd = (v[0] == 1 || v[0] == 2) ? v[0] : 0;
    utilitySettings.tabWidth = inRange(v[1], 1, 9, 5);
    utilitySettings.printerPort = inRange(v[2], 0, 7, 1);
    utilitySettings.printerMargin = inRange(v[3], 0, 30, 0);
    utilitySettings.searchMode = inRange(v[4], 0, 3, 1);
    utilitySettings.colourScheme = inRange(v[5], 0, 19, 3);
    searchSpecs.searchArea = inRange(v[6], 0, 2, 2);
    searchSpecs.fileSelection = inRange(v[7], 0, 3, 1);
    utilitySettings.beepOnErrors = v[8] != 0;
    utilitySettings.flagLevel = inRange(v[9], 0, 3, 1);

    const std::string& sw = programState.displaySwitch;
    bool colour = sw == "C" || sw == "c";
    bool mono = sw == "M" || sw == "m";
    // C keeps the stored scheme even on a monochrome display; otherwise M or such a display turns
    // schemes 3 to 19 into 0. This needs colourScheme already range-checked.
    if (!colour && (mono || programState.monochromeDisplay) && utilitySettings.colourScheme > 2)
        utilitySettings.colourScheme = 0;

    searchSpecs.startPath = lineField(block, LineFieldOffsets[0]);
    searchSpecs.skipList[0] = lineField(block, LineFieldOffsets[1]);
    searchSpecs.skipList[1] = lineField(block, LineFieldOffsets[2]);
    searchSpecs.scanList[0] = lineField(block, LineFieldOffsets[3]);
    searchSpecs.scanList[1] = lineField(block, LineFieldOffsets[4]);
}

void loadDefaults() {
    if (programState.startBlock)
        loadDefaults(programState.startBlock->data());
    else
        loadDefaults(DefaultsBlock);
}

std::string computeBlockFileName() {
    std::string dir = currentDirectory();
    if (dir.empty()) {
        // The current directory has no program path: the user's home instead, but never the
        // drive's root in its place; without a home the user types a name.
        dir = homeDirectory();
        if (dir == "C:\\") dir.clear();
        if (dir.empty()) return "";
    }
    normaliseDirectory(dir);
    // After normalising, only a root still ends in a backslash.
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    std::string name = dir + "TOLVENIX.OUT";
    if (name.size() > 80) name.resize(80);
    return name;
}

void initialiseProgram() {
    // Break checking is off by the terminal's raw mode (platform).
    setAccessMode(AccessMode::ReadOnly);
    captureDisplayState();
    programState.blockFileName = computeBlockFileName();
    programState.programFile = ownProgramPath();
    savePortTimeouts();
    screen.attribute = displayState.startAttribute;
    loadDefaults();
    setNormalColours();
    searchRequest = SearchRequest{};
}

}  // namespace tvx
