// The directory walk: every file of the search area, handed in order to a visitor.
#pragma once
#include <string>

#include "engine/search_options.h"

namespace tvx {

enum class WalkStatus {
    Completed,
    Stopped,  // the visitor was told to stop (Esc)
    Failed,   // a file could not be opened, read or closed
};

// Called for each file of the walk; anything but Completed ends the walk at every level.
class FileVisitor {
public:
    virtual ~FileVisitor() = default;
    // directory is a program path ending with a backslash; name is the entry's name.
    virtual WalkStatus visitFile(const std::string& directory, const std::string& name) = 0;
};

// Walks the start directory (a start path as typed), the tree below it or its whole drive.
WalkStatus walkSearchArea(const std::string& startPath, SearchArea area, FileVisitor& visitor);

// Visits the files of dir (a program path; a final backslash is added when missing) and,
// when descend is set, every directory below it: files first, then each subdirectory,
// depth first, in directory order.
WalkStatus walkDirectory(const std::string& dir, bool descend, FileVisitor& visitor);

}  // namespace tvx
