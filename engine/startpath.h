// Start paths of a search: checking a path as typed, and its full form.
#pragma once
#include <string>

#include "platform/paths.h"

namespace tvx {

// A start path as the user may type it, blanks at its ends not counted: empty (the current
// location); a drive root such as C:\, or a drive, backslash and directory names
// separated by backslashes (a name holds no "/" or ":" and is not "." or ".."); or a host
// path: /usr/share/doc, ~ or ~/notes (the home), ., .., ./sub or ../sub (from the current
// directory), without a "\" (its C:\ form could not hold it). Blanks inside names are
// part of them. No control characters. The directory is not looked up.
bool isValidStartPath(const std::string& text);

// The host directory a start path names, or none when it names no existing directory: a
// blank path the current directory; a host path exactly; a C:\ path name by name as
// hostPathOf resolves it, in the letter case typed (fullPath upper-cases only for showing).
HostPath startDirectoryOf(const std::string& startPath);

// A directory named on a command line: a host path (a relative one, sub or ./sub, from the
// current directory; ~ and ~/... the home) or a C:\ path, taken exactly as given (blanks
// at its end are part of the name); none when it names no directory.
HostPath directoryArgument(const std::string& argument);

// What a typed path becomes once accepted: its blanks at both ends trimmed, and a host
// path written in the program's C:\ form with the host's names (none when a name on it
// holds a "\"). A C:\ path stays as typed.
ProgramPath acceptedPath(const std::string& typed);

// The full form of a start path: an empty path gives the current drive and directory
// with a trailing backslash; a path beginning with a drive and backslash stays as typed,
// in upper case. Other forms (never valid start paths) are resolved against the current
// directory as the system would. None when the current directory is needed and has no
// program path (see startDirectoryNamed).
ProgramPath fullPath(const std::string& path);

// A blank start path stands for the current directory. False when that directory cannot
// be named in the program's path form: a name on its host path holds a "\" (or it is gone).
// A search must then not start, rather than start somewhere wider.
bool startDirectoryNamed(const std::string& startPath);

// A typed file name (the block's output file, a program file) once accepted, blanks at its
// ends trimmed: host, the file it names (hostPathOf, so a host path exactly); shown, the
// name as the screen writes it back: a host path in the C:\ form when its directory
// exists and no name on it holds a "\", else as typed.
struct AcceptedFile {
    HostPath host;
    std::string shown;
};
AcceptedFile acceptedFile(const std::string& typed);

// How a shown path takes its cells: each byte one (a display that does not show UTF-8),
// or, on one that does, each well-formed UTF-8 sequence one character of one cell (two
// for a double-width one) and every other byte one.
enum class PathCells { Bytes, Characters };

// The cells text takes when shown.
std::size_t shownCells(const std::string& text, PathCells cells);

// The longest start of text that fits in room cells, its last character whole.
std::string shownStart(const std::string& text, std::size_t room, PathCells cells);

// The longest end of path that fits in room cells, its first character whole.
std::string pathEnd(const std::string& path, std::size_t room, PathCells cells);

// A path cut to room cells for display: host directories can be far longer than DOS
// paths, so a path wider than its room keeps its drive (its first three cells' characters)
// and its last directories. No character is cut in half.
std::string fitPath(const std::string& path, std::size_t room, PathCells cells = PathCells::Bytes);

// A directory path without a final period and without a final backslash except at a drive
// root; paths shorter than three characters stay as they are.
void normaliseDirectory(std::string& p);

}  // namespace tvx
