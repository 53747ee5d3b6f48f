// The settings record, as one typed value, and the defaults block embedded in the program
// file that stores it. Only this module knows the block's bytes.
#pragma once
#include <cstdint>
#include <string>

#include "engine/match.h"
#include "engine/search_options.h"
#include "platform/ports.h"

namespace tvx {

// Beeps when a search ends: none, one, or one every five seconds until a key is pressed.
enum class BeepAtEnd : std::uint8_t { None, Once, Continuous };

struct SearchSpecs {
    std::string startPath;  // empty: the current drive and directory
    SearchArea searchArea = SearchArea::WholeDrive;
    FileSelection fileSelection = FileSelection::FileSpecLessSkipList;
    std::string skipList[2];
    std::string scanList[2];
};

struct UtilitySettings {
    BeepAtEnd beepAtEnd = BeepAtEnd::None;
    bool beepOnErrors = true;
    std::uint8_t tabWidth = DefaultTabWidth;  // 1..9
    PrinterPort printerPort = PrinterPort::Lpt1;
    std::int16_t printerMargin = 0;  // 0..30
    DisplayLayout layout = DisplayLayout::Formatted;
    MatchesPerFile matches = MatchesPerFile::All;
    std::int16_t colourScheme = 3;  // 0..19
    FlagLevel flagLevel = FlagLevel::MediumAndStrong;
};

struct Settings {
    SearchSpecs specs;
    UtilitySettings utility;
};

// How the display is to be treated: the command line's switch and what the host reports.
struct DisplayChoice {
    std::string displaySwitch;       // the first command-line argument, or empty
    bool monochromeDisplay = false;  // as the host reports it
};

constexpr int DefaultsBlockSize = 451;
// The block as built into the program file. Its marker occurs nowhere else in the file.
extern const volatile unsigned char DefaultsBlock[DefaultsBlockSize];

// Offsets from the marker's first character M (block offset 1).
constexpr int MarkerLength = 11;
constexpr int SettingBytesOffset = 11;  // M + 11 .. M + 20
constexpr int SettingByteCount = 10;
constexpr int LineFieldOffsets[5] = {42, 124, 206, 288, 370};  // startPath, skip 1, 2, scan 1, 2
constexpr int DefaultsLineLength = 80;  // each line field's bytes

// The first of the five settings lines that is longer than its field in the block, by its
// name ("The start path", "Skip List line 1", ...); nullptr when all fit. Such a line is
// never cut: nothing is saved.
const char* settingThatDoesNotFit(const Settings& settings);

// The marker, assembled from pieces so the program holds it whole only in the block.
std::string defaultsMarker();

// The settings a block holds (each byte out of range gives the delivered value), with the
// colour schemes above 2 left for a monochrome display.
Settings decodeDefaults(const volatile unsigned char* block, const DisplayChoice& display);
// The settings built into this program file.
Settings deliveredDefaults(const DisplayChoice& display = {});

// The ten setting bytes in the block's order: beepAtEnd, tabWidth, printerPort,
// printerMargin, searchMode, colourScheme, searchArea, fileSelection, beepOnErrors,
// flagLevel.
void encodeSettingBytes(const Settings& settings, std::uint8_t bytes[SettingByteCount]);
// Writes the setting bytes and the five line fields of a block whose marker starts at marker.
void encodeDefaults(const Settings& settings, std::uint8_t* marker);
// The search and display mode's number (0..3, as stored and as the settings screen counts
// them) as its layout and its matches per file.
void decodeSearchMode(int mode, DisplayLayout& layout, MatchesPerFile& matches);

// What a search is given: the settings' search part, the search text and the file spec.
SearchOptions searchOptionsOf(const Settings& settings, const std::string& searchText, const std::string& fileSpec);

}  // namespace tvx
