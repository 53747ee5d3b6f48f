// The directory walk: every file of the search area, handed to the per-file search loop.
#pragma once
#include <string>

namespace tvx {

enum WalkStatus : int {
    WalkCompleted = 0,
    WalkStopped = 1,  // the user pressed Esc
    WalkFailed = 2,   // a file could not be opened, read or closed
};

// Walks the start directory, the tree below it or its whole drive, as searchArea says.
WalkStatus walkSearchArea();

// Visits the files of dir (a program path; a final backslash is added when missing) and,
// when descend is set, every directory below it: files first, then each subdirectory,
// depth first, in directory order. Any status above 0 ends the walk at every level.
void walkDirectory(const std::string& dir, bool descend, int& status);

}  // namespace tvx
