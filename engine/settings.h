// The settings record, as one typed value, and the defaults block embedded in the program
// file that stores it. Only this module knows the block's bytes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/match.h"
#include "engine/search_options.h"
#include "platform/host.h"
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
    FileChoiceRules rules;  // stored after the defaults block, in the user's defaults file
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
constexpr int LineFieldLength = 80;  // each line field, and so each settings line at most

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

// ---- Finding the block in a file -------------------------------------------------
constexpr int SaveWindowSize = 24000;
constexpr int SaveWindowStep = 12000;

// A window of a file that holds the marker: bytes[0] is the file's byte at base, and the
// first fill bytes (at most 24,000) are the window's data.
struct DefaultsWindow {
    std::uint8_t bytes[SaveWindowSize];
    FilePos base = 0;
    int fill = 0;
};

// Search the open file for the marker in 24,000-byte windows that move on by 12,000.
// Found: index is the marker's index in the window, which tells where it came from.
// ioError is set on a positioning or read error.
bool findDefaultsBlock(FileHandle& file, const std::string& marker, DefaultsWindow& window, int& index,
                       bool& ioError);
// The marker with the whole block after it in the window: a file that ends inside the
// block can neither take a patch (its end would be lost) nor give its settings.
bool findCompleteBlock(FileHandle& file, DefaultsWindow& window, int& index, bool& ioError);
// A defaults file is the block, the marker at byte 1, and nothing else but the addition
// below: exactly the block's size, or the block followed by an addition (its tag after
// the block, and no more than DefaultsAdditionRoom bytes in all).
bool findDefaultsFileBlock(FileHandle& file, DefaultsWindow& window, int& index, bool& ioError);

// ---- The addition after the block, in the user's defaults file --------------------------
// The settings the 451 bytes have no room for, kept after them in versions, so that the
// block stays as it is (and an older program still reads it): the tag "TVX+", the
// version's number, the length of its data, then its data. Version 1's one byte holds the
// file-choice rules, a bit each (skipBinary 1, ignoreFiles 2, followLinks 4,
// includeHidden 8, decompress 16). A later version keeps version 1's bytes first.
// A defaults file without the addition gives the rules as delivered.
constexpr int DefaultsAdditionSize = 7;   // the addition this program writes
constexpr int DefaultsAdditionRoom = 64;  // the longest addition a defaults file may hold
void encodeDefaultsAddition(const Settings& settings, std::uint8_t bytes[DefaultsAdditionSize]);
// The rules of an addition of length bytes; false when it is none (no tag, an unknown
// version 0, or data that is not there).
bool decodeDefaultsAddition(const std::uint8_t* bytes, int length, FileChoiceRules& rules);

// ---- The defaults a start begins with ----------------------------------------------
// The user's defaults file holds the 451-byte block alone, marker included; valid when
// it is exactly that long with the marker at byte 1. Absent: no file there, or the host
// gives no place for one.
enum class DefaultsFileState { Absent, Loaded, Invalid, Unreadable };

struct StartDefaults {
    std::string defaultsFile;  // the user's defaults file (host path), "" when none
    // The block the settings start from when it was read from a file at start (the user's
    // defaults file, or for tolvenix-search the full-screen program's file) in place of
    // the one built in.
    std::optional<std::array<unsigned char, DefaultsBlockSize>> startBlock;
    // The file-choice rules of the defaults file's addition, when it had one.
    std::optional<FileChoiceRules> startRules;
};

// Once at start: looks the file up and, when it is valid, makes its block the start block.
DefaultsFileState readDefaultsFile(StartDefaults& start);
// The one line that tells of an invalid or unreadable defaults file ("" otherwise).
std::string defaultsFileProblem(DefaultsFileState state, const StartDefaults& start);
// The block of a program file other than the running one becomes the start block; false
// when the file has no complete block.
bool readProgramFileDefaults(const std::string& programPath, StartDefaults& start);
// The settings of the start block when one was read, else of the built-in one.
Settings startSettings(const StartDefaults& start, const DisplayChoice& display);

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
