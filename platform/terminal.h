// The real terminal: shows the cell array through ncursesw and turns what the terminal
// sends into KeyCodes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cell.h"
#include "platform/keys.h"

namespace tvx {

struct TerminalInfo {
    bool monochrome = false;  // fewer than 8 colours, or NO_COLOR set and not empty
    bool utf8 = false;        // the locale's character set is UTF-8: cells may hold characters
    ScreenSize size;          // the terminal's columns and rows at start
};

// Both standard input and output are terminals.
bool haveTerminal();
// Enters the alternate screen in raw mode with bracketed paste and mouse reports on
// (platform/mouse.h); every way out turns both off again. Installs the signal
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

// Shows the view, of any size, at the terminal's top left; what lies beyond it is blank
// and what lies beyond the terminal is cut off. A terminal below 80 x 25 shows a notice
// that asks for a larger one instead (the view comes back once it is large enough).
// After a resize everything is drawn afresh. Unforced calls are throttled to about 20
// per second.
void terminalPresent(const CellView& view, bool force);

// The terminal's size now (that of the last resize seen). The screen to draw on it is
// screenSizeFor(terminalSize()).
ScreenSize terminalSize();
// From now on a resize is also a key: KeyResize, read before the keys typed after it and
// never discarded with type-ahead. Off at start: the last view is then simply drawn again.
void terminalReportResize(bool on);

// Key input, decoded to KeyCodes (see platform/keys.h).
bool terminalKeyPending();
int terminalReadKey();         // waits; returns a KeyCode
// The cell of the mouse key read last (KeyWheelUp, KeyWheelDown, KeyClick,
// KeyDoubleClick); none after any other key. A double click is timed on the clock of
// platform/clock.h. While the terminal is too small for the screens (the notice shows)
// the mouse gives no keys.
MouseCell terminalMouseCell();
const std::string& terminalPastedText();  // the text of the KeyPaste read last
void terminalFlushKeys();      // discards type-ahead
bool terminalWaitKey(int ms);  // waits up to ms (negative: forever) for a pending key

}  // namespace tvx
