// Paths between the program's drive C: and the host's file tree: a C:\ path resolved to
// the host path that opens the file, a host path written in the C:\ form, a path as the
// user types it, and how a path is shown.
#pragma once
#include <string>
#include <utility>

namespace tvx {

// A path has one type for each form it takes, so that one is never passed for another:
// HostPath, the host's name of a file (/home/user/notes.txt), the only one that opens it;
// ProgramPath, the program's C:\ form (C:\home\user\notes.txt), stored in the settings
// and written back to the user. A path as the user typed it stays text until one of the
// functions below resolves it; the shown form (shownPathOf) is text for the screen only.
// Each holds its text alone, and converts to no other form by itself. Empty: no path (it
// could not be resolved, or there is none).
template <typename Form>
class PathIn {
public:
    PathIn() = default;
    explicit PathIn(std::string path) : text_(std::move(path)) {}
    const std::string& text() const& { return text_; }
    std::string text() && { return std::move(text_); }  // a temporary's text, taken over
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    bool operator==(const PathIn&) const = default;

private:
    std::string text_;
};
struct HostForm;
struct ProgramForm;
using HostPath = PathIn<HostForm>;
using ProgramPath = PathIn<ProgramForm>;

// C:\A\B\NAME is the host path /A/B/NAME; each component resolves to the exact name when
// present, else the first name in byte order equal to it ignoring letter case. Other
// drive letters are drives that are not ready. A host path (isHostPathForm) held where a
// program path is asked for is taken exactly, as hostPathOfTyped takes it.
// A host name holding a "\" has no program path: programPathOf gives none for it.
HostPath currentDirectory();                          // e.g. /home/user/work; none when gone
HostPath hostPathOf(const ProgramPath& programPath);   // none when it cannot be resolved
ProgramPath programPathOf(const HostPath& hostPath);  // e.g. C:\home\user\work (C:\ for /)
// The running executable as the kernel resolved it, C:\... (none when unknown), whatever
// its length. Taken once at start: after the file is replaced, the kernel's name for the
// running program reads "... (deleted)".
ProgramPath ownProgramPath();
HostPath homeDirectory();  // the user's home, /home/user; none if there is none

// A path as the user types it. Host paths (/usr/share/doc, ~ and ~/notes for the home,
// ., .., ./sub and ../sub from the current directory) are taken exactly as the host names
// them, with "." and ".." worked out; any other text is a program path (hostPathOf).
// None when it cannot be resolved (no home, no current directory).
bool isHostPathForm(const std::string& text);
HostPath hostPathOfTyped(const std::string& text);
bool isHostDirectory(const HostPath& hostPath);  // an existing directory (links followed)

// How a name or a host path is shown on the screen: in the C:\ form, with every "\" inside
// a name, every control character and DEL as a blank, so it takes one cell per byte and
// one row. Only for showing: the host path itself names the file.
std::string shownName(const std::string& name);
std::string shownPathOf(const HostPath& hostPath);

// The user's defaults file: $XDG_CONFIG_HOME/tolvenix/defaults, else
// $HOME/.config/tolvenix/defaults; none when neither variable holds an absolute path.
HostPath userDefaultsPath();
// False only when the host says there is no entry of that path; one that cannot be
// looked into counts as there.
bool entryExists(const HostPath& hostPath);

// A name appended to a host directory (one without a final "/", or the root).
HostPath joinHost(const HostPath& dir, const std::string& name);

}  // namespace tvx
