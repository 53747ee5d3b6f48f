// Other programs: found on PATH, given their words as a shell would split them, and run
// in the foreground with the terminal handed over to them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace tvx {

// The full path of name in the absolute directories of PATH; empty when it is not there.
// An empty or relative entry never counts: it would run whatever the program's current
// directory happens to hold.
HostPath findOnPath(std::string_view name);

// The words of text as a shell splits a simple command, without running one and without
// expanding anything: blanks, tabs and line ends separate words; a backslash takes the
// next character as it is (a backslash and line end vanish); single quotes take what lies
// between them as it is; double quotes too, except that a backslash there escapes only
// $ ` " \ and a line end. False when text ends inside quotes or just after a backslash.
bool splitCommandWords(std::string_view text, std::vector<std::string>& words);

// The user's editor: the words of VISUAL, else of EDITOR, else of PAGER (the first that
// is set to more than blanks), else less when it is on PATH, else vi.
struct EditorChoice {
    std::vector<std::string> words;  // empty when the variable's text cannot be split
    const char* variable = nullptr;  // the variable that named it; nullptr for less or vi
    std::string text;                // that variable's text
};
EditorChoice chooseEditor();

// Runs words[0] (a name without "/" is looked for on PATH) with the rest as its
// arguments, in the foreground: the terminal is handed over as on exit, the program waits
// for it to end (Ctrl-C and Ctrl-\ go to it alone; Ctrl-Z stops both) and takes the
// terminal back. False, with the terminal left alone, when it cannot be started.
bool runInForeground(const std::vector<std::string>& words);

}  // namespace tvx
