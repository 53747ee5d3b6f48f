// Paths between the program's drive C: and the host's file tree: a C:\ path resolved to
// the host path that opens the file, a host path written in the C:\ form, a path as the
// user types it, and how a path is shown.
#pragma once
#include <string>

namespace tvx {

// ---- Paths ---------------------------------------------------------------
// C:\A\B\NAME is the host path /A/B/NAME; each component resolves to the exact name when
// present, else the first name in byte order equal to it ignoring letter case. Other
// drive letters are drives that are not ready. A host path (isHostPathForm) given where a
// program path is asked for is taken exactly, as hostPathOfTyped takes it.
// A host name holding a "\" has no program path: programPathOf and currentDirectory give
// "" for it, as they do when the current directory is gone.
std::string currentDirectory();                              // e.g. C:\home\user\work (C:\ at /)
std::string currentHostDirectory();                          // e.g. /home/user/work; "" when gone
std::string hostPathOf(const std::string& programPath);      // "" when it cannot be resolved
std::string programPathOf(const std::string& hostPath);      // absolute host path -> C:\...
// The running executable as the kernel resolved it, C:\... ("" when unknown), whatever
// its length. Taken once at start: after the file is replaced, the kernel's name for the
// running program reads "... (deleted)".
std::string ownProgramPath();
std::string homeDirectory();  // the user's home, C:\...; "" if none
std::string homeHostDirectory();  // the same as a host path, /home/user; "" if none

// A path as the user types it. Host paths (/usr/share/doc, ~ and ~/notes for the home,
// ., .., ./sub and ../sub from the current directory) are taken exactly as the host names
// them, with "." and ".." worked out; any other text is a program path (hostPathOf).
// "" when it cannot be resolved (no home, no current directory).
bool isHostPathForm(const std::string& text);
std::string hostPathOfTyped(const std::string& text);
bool isHostDirectory(const std::string& hostPath);  // an existing directory (links followed)

// How a name or a host path is shown on the screen: in the C:\ form, with every "\" inside
// a name, every control character and DEL as a blank, so it takes one cell per byte and
// one row. Only for showing: the host path itself names the file.
std::string shownName(const std::string& name);
std::string shownPathOf(const std::string& hostPath);

// The user's defaults file, a host path: $XDG_CONFIG_HOME/tolvenix/defaults, else
// $HOME/.config/tolvenix/defaults; "" when neither variable holds an absolute path.
std::string userDefaultsPath();
// False only when the host says there is no entry of that path; one that cannot be
// looked into counts as there.
bool entryExists(const std::string& hostPath);

// Within the platform: a name appended to a host directory, and a C:\ path resolved name
// by name (hostPathOf), a missing last name kept as given only when keepMissingLast says so.
std::string joinHost(const std::string& dir, const std::string& name);
std::string resolveProgramPath(const std::string& programPath, bool keepMissingLast);

}  // namespace tvx
