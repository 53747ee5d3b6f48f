// A search run on screen: the progress screen, which is the run's sink (the file lines,
// the marks, the clock and the search keys), the end report and the end beeps.
#pragma once
#include <cstdint>
#include <string>

#include "engine/search_sink.h"
#include "engine/settings.h"

namespace tvx {

class Console;

struct Program;

// Labels of the progress screen, 9 and 7 characters.
const char* modeLabel(DisplayLayout layout, MatchesPerFile matches);  // "Strm/mult", "Fmtd/mult", "Strm/sngl", "Fmtd/sngl"
const char* beepLabel(BeepAtEnd beepAtEnd);   // "None   ", "Once   ", "Contin."
// The next choice of F3 on the progress screen: none, once, continuous, none...
BeepAtEnd nextBeepAtEnd(BeepAtEnd beepAtEnd);

// The three summary lines of what the search covers (where, how far, which files), rows 7 to 9.
void showSearchSpec(Console& con, const Settings& settings, const std::string& fileSpec);

// The progress screen as the search's sink. Each file has its line on window row 8 (the
// window is rows 14 to 21): size, ten progress marks and path. The keys are looked at as
// often as the key source asks (keyLookIntervalMs), the clock and the terminal brought up
// to date about every 50 ms:
// F3 changes the end beeps, F5 pauses, F9 skips the rest of the file, Esc ends the search.
// The screen keeps the end beeps it shows; the run's caller takes them into the settings
// once the run is over, so nothing changes the settings while files are searched.
class ProgressScreen final : public SearchSink {
public:
    ProgressScreen(Console& con, BeepAtEnd beepAtEnd) : con_(con), beepAtEnd_(beepAtEnd) {}
    BeepAtEnd beepAtEnd() const { return beepAtEnd_; }  // as F3 has left them

    Control fileStarted(const std::string& path, FilePos size, int number) override;
    // Before a window: Esc stops, F9 skips the rest of the file, F5 pauses, F3 is taken.
    Control windowOffered(FilePos position) override;
    // Before a read and after a file only Esc counts.
    Control readingOn() override;
    void fileFailed(const std::string& path) override;
    void fileEnded(FileEnd end) override;
    Control fileLeft() override;
    void pause() override;  // the notice until a key is pressed

private:
    // The keys as they answer the search, looked at as often as the key source asks.
    Control answerKeys(bool beforeWindow);
    void showProgress(FilePos position);
    void lookAtKeys();
    void showInTime();
    void takeBeepCycle();
    void showPaused();
    void flashBeepLabel();

    Console& con_;
    BeepAtEnd beepAtEnd_;
    FilePos fileSize_ = 0;
    int progressMarks_ = 0;
    FilePos pausedAt_ = 0;  // the window offered when F5 paused the search
    std::int64_t lastLook_ = -1;   // monotonic ms of the last look at the keys
    std::int64_t lastShown_ = -1;  // and of the last time the clock and the screen were brought up to date
    // Requests seen at a look and not yet served.
    bool stopRequested_ = false;    // Esc
    bool skipRequested_ = false;    // F9
    bool beepCycleRequested_ = false;  // F3
    bool pauseRequested_ = false;   // F5
};

// A search without its ending: draws the progress screen, searches, sorts the hits, takes
// the end beeps F3 chose into the settings and writes the end report. Leaves no key read
// and sounds no beep.
void searchOnProgressScreen(Program& program);

// The whole search from the main screen: searchOnProgressScreen, then the end beeps as beepAtEnd says and the key that
// returns to the main search screen.
void searchAndAwaitReturn(Program& program);

}  // namespace tvx
