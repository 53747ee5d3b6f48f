// A search run: the progress screen, the walk of the search area through the per-file
// loop, the sorted hit list, the end report and the end beeps.
#pragma once

namespace tvx {

// Labels of the progress screen, 9 and 7 characters.
const char* modeLabel(int searchMode);  // "Strm/mult", "Fmtd/mult", "Strm/sngl", "Fmtd/sngl"
const char* beepLabel(int beepAtEnd);   // "None   ", "Once   ", "Contin."

// The three summary lines of what the search covers (where, how far, which files), rows 7 to 9.
void showSearchSpec();

// The run without its ending: draws the progress screen, searches, sorts the hits and
// writes the end report. Leaves no key read and sounds no beep; the headless tool stops here.
void conductSearch();

// The whole run: conductSearch, then the end beeps as beepAtEnd says and the key that
// returns to the main search screen.
void runSearch();

}  // namespace tvx
