// Saving the current settings as the defaults stored in the program file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace tvx {

constexpr int SaveWindowSize = 24000;
constexpr int SaveWindowStep = 12000;

struct Program;

// The window of the program file that holds the marker: bytes[0] is the file's byte at
// base, and the first fill bytes (at most 24,000) are the window's data.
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

// The saving screen: F10 on both settings screens. The program file it updates is
// program.programFileName, never cut. A settings line longer than the block's field saves
// nothing. The caller redraws its screen after.
void saveDefaults(Program& program);

// Waits two seconds by the time of day, the screen shown as it stands; keys typed
// meanwhile stay pending.
void pause2s();

}  // namespace tvx
