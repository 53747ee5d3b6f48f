// The settings record, the defaults block embedded in the program file, and start-up.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tvx {

struct SearchSpecs {
    std::string startPath;      // empty: the current drive and directory
    std::int16_t searchArea = 2;     // 0 start directory, 1 and below, 2 whole drive
    std::int16_t fileSelection = 1;  // 0..3, see the file selection rules
    std::string skipList[2];
    std::string scanList[2];
};

struct UtilitySettings {
    std::uint8_t beepAtEnd = 0;     // 0 none, 1 once, 2 continuous
    bool beepOnErrors = true;
    std::uint8_t tabWidth = 5;      // 1..9
    std::int16_t printerPort = 1;   // 0 none, 1..3 LPT1..3, 4..7 COM1..4
    std::int16_t printerMargin = 0; // 0..30
    std::int16_t searchMode = 1;    // 0 Stream/all, 1 Formatted/all, 2 Stream/one, 3 Formatted/one
    std::int16_t colourScheme = 3;  // 0..19
    std::uint8_t flagLevel = 1;     // 0 all, 1 medium and strong, 2 strong, 3 none
};

extern SearchSpecs searchSpecs;
extern UtilitySettings utilitySettings;

constexpr int DefaultsBlockSize = 451;
// The block as built into the program file. Its marker occurs nowhere else in the file.
extern const volatile unsigned char DefaultsBlock[DefaultsBlockSize];

// Offsets from the marker's first character M (block offset 1).
constexpr int MarkerLength = 11;
constexpr int SettingBytesOffset = 11;  // M + 11 .. M + 20
constexpr int LineFieldOffsets[5] = {42, 124, 206, 288, 370};  // startPath, skip 1, 2, scan 1, 2

// The marker, assembled from pieces so the program holds it whole only in the block.
std::string defaultsMarker();

struct ProgramState {
    std::string displaySwitch;       // the first command-line argument, or empty
    bool monochromeDisplay = false;  // as the host reports it
    std::string blockFileName;       // default output file of the block screen
    std::string programFile;         // the program's own file (C:\...), taken at start
    std::string defaultsFile;        // the user's defaults file (host path), "" when none
    // The block the settings start from when it was read from a file at start (the
    // user's defaults file, or for tolvenix-search the full-screen program's file) in
    // place of the one built in.
    std::optional<std::array<unsigned char, DefaultsBlockSize>> startBlock;
};
extern ProgramState programState;

void loadDefaults(const volatile unsigned char* block);
void loadDefaults();  // from the start block when one was read, else the built-in one

// The user's defaults file holds the 451-byte block alone, marker included; valid when
// it is exactly that long with the marker at byte 1. These readers stand beside the
// saver's search for the block (savedefaults.cpp), which they use. Absent: no file there, or the host
// gives no place for one.
enum class DefaultsFileState { Absent, Loaded, Invalid, Unreadable };
// Once at start, before initialiseProgram: looks the file up (programState.defaultsFile)
// and, when it is valid, makes its block the start block.
DefaultsFileState readDefaultsFile();
// The one line that tells of an invalid or unreadable defaults file ("" otherwise).
std::string defaultsFileProblem(DefaultsFileState state);
// The block of a program file other than the running one becomes the start block; false
// when the file has no complete block.
bool readProgramFileDefaults(const std::string& programPath);
void initialiseProgram();
std::string computeBlockFileName();  // the default block output file, in the start directory
void trimTrailingBlanks(std::string& s);
void normaliseDirectory(std::string& p);

}  // namespace tvx
