// Saving the current settings as the defaults stored in the program file.
#pragma once
#include <string>

#include "platform/host.h"

namespace tvx {

// The path of the program file being updated, never cut (at most MaxProgramPath
// characters: a longer one is not taken).
extern std::string programFileName;

// Where the window that holds the marker came from: FileBuffer[0] is the file's byte at
// blockBase, and the first blockFill bytes (at most 24,000) are the window's data.
extern FilePos blockBase;
extern int blockFill;

constexpr int SaveWindowSize = 24000;
constexpr int SaveWindowStep = 12000;

// Search the open file for the marker through the FileBuffer in 24,000-byte windows that
// move on by 12,000. Found: index is the marker's index in the FileBuffer and
// blockBase/blockFill describe the window. ioError is set on a positioning or read error.
bool findDefaultsBlock(FileHandle& file, const std::string& marker, int& index, bool& ioError);

// The saving screen: F10 on both settings screens. The caller redraws its screen after.
void saveDefaults();

// Waits two seconds by the time of day, the screen shown as it stands; keys typed
// meanwhile stay pending.
void pause2s();

}  // namespace tvx
