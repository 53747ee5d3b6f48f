// The real terminal: shows the cell array through ncursesw and turns what the terminal
// sends into KeyCodes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cell.h"

namespace tvx {

struct TerminalInfo {
    bool monochrome = false;  // fewer than 8 colours, or NO_COLOR set and not empty
    bool utf8 = false;        // the locale's character set is UTF-8: cells may hold characters
};

// Both standard input and output are terminals.
bool haveTerminal();
// Enters the alternate screen in raw mode with bracketed paste on; installs the signal
// handlers that restore the terminal (and remove a save's unfinished copy) before any
// signal that ends the program, and ignores SIGXFSZ, so a write past the file-size limit
// fails as a write. False (with a reason in error) when the terminal cannot be set up.
bool terminalStart(TerminalInfo& info, std::string& error);
// Gives the terminal back exactly as it was. Safe to call more than once.
void terminalStop();
// For another program in the foreground: the terminal given back as terminalStop gives
// it (false, and nothing done, when it was not started), then taken again, its screen to
// be drawn afresh at the next present and keys typed before dropped.
bool terminalSuspend();
void terminalResume();
// While another program has the suspended terminal: its process id (0: none any more)
// and whether it leads a process group of its own. A signal that ends this program
// meanwhile is passed on to it (its whole group) first, the program is waited for, a
// few seconds at most before it is killed, and the terminal's modes are then put back
// as they were found at start.
void terminalHandedTo(int pid, bool ownGroup);

// Another program has had the terminal while the program kept it (a print spooler may
// write on it): the next present draws every cell, not only those that changed.
void terminalRedrawAll();

// Shows the view. Unforced calls are throttled to about 20 per second.
void terminalPresent(const CellView& view, bool force);

// Key input, decoded to KeyCodes (see platform/keys.h).
bool terminalKeyPending();
int terminalReadKey();         // waits; returns a KeyCode
const std::string& terminalPastedText();  // the text of the KeyPaste read last
void terminalFlushKeys();      // discards type-ahead
bool terminalWaitKey(int ms);  // waits up to ms (negative: forever) for a pending key

}  // namespace tvx
