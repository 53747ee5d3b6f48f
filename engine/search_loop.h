// The per-file search loop: which files are read, how each is cut into windows through
// the FileBuffer, and the file's line on the progress screen.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace tvx {

constexpr int StreamWindowLength = 960;
constexpr int StreamWindowStep = 880;  // consecutive Stream windows share 80 bytes

// Window state of one file, in FileBuffer indexes.
struct WindowState {
    int windowStart = 0, windowEnd = 0;  // the range scored next, inclusive
    int showPos = 0;                     // where the window's display begins
    int nextStart = 0, nextShowPos = 0;  // the following window, set by the cutter
    bool lastWindow = false;
    bool diskError = false;
    bool escSeen = false;
};

// Files searched in the current run (empty files are not counted), and the selected files
// that were gone or could not be opened by the time the walk reached them.
extern std::int32_t filesSearched;
extern std::int32_t filesNotSearched;

// A directory of the walk by its two names: the host path that opens its files, and its
// path as the program shows it (the C:\ form of shownPathOf). Both end in a separator.
struct DirectoryPaths {
    std::string host;   // "/home/user/"
    std::string shown;  // "C:\home\user\"
};
DirectoryPaths directoryPathsOf(const std::string& hostDirectory);

// Reads the file from position into FileBuffer[offset..], as much as there is room for;
// every byte after the data read becomes a blank. Returns the number of bytes read.
int readWindow(FileHandle& file, FilePos position, int offset, bool& readError);

// The window cutters: set windowEnd, nextStart, nextShowPos and the three flags, refilling
// the FileBuffer (and moving bufferBase) when the window would run past it.
void nextStreamWindow(WindowState& w, FilePos& base, FileHandle& file, FilePos fileSize);
void nextFormattedWindow(WindowState& w, FilePos& base, FileHandle& file, FilePos fileSize);

// name is a directory entry's name, as the host has it. aborted: Esc ended the run;
// failed: the opened file could not be read or closed. A file that is gone or cannot be
// opened when its turn comes is not searched, only counted in filesNotSearched.
void considerFile(const DirectoryPaths& directory, const std::string& name, bool& aborted, bool& failed);
void searchFile(const DirectoryPaths& directory, const std::string& name, bool& aborted, bool& failed);

void showFilesSearched();

}  // namespace tvx
