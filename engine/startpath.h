// Start paths of a search: checking a path as typed, and its full form.
#pragma once
#include <string>

namespace tvx {

// A start path as the user may type it: empty (the current location), a drive root such
// as C:\, or a drive, backslash and directory names of 1 to 8 characters without periods.
// The directory is not looked up.
bool isValidStartPath(const std::string& text);

// The full form of a start path: an empty path gives the current drive and directory
// with a trailing backslash; a path beginning with a drive and backslash stays as typed,
// in upper case. Other forms (never valid start paths) are resolved against the current
// directory as the system would. "" when the current directory is needed and has no
// program path (see startDirectoryNamed).
std::string fullPath(const std::string& path);

// A blank start path stands for the current directory. False when that directory cannot
// be named in the program's path form: a name on its host path holds a "\" (or it is gone).
// A search must then not start, rather than start somewhere wider.
bool startDirectoryNamed(const std::string& startPath);

// A path cut to room characters for display: host directories can be far longer than DOS
// paths, so a path wider than its room keeps its drive and its last directories.
std::string fitPath(const std::string& path, std::size_t room);

// A directory path without a final period and without a final backslash except at a drive
// root; paths shorter than three characters stay as they are.
void normaliseDirectory(std::string& p);

}  // namespace tvx
