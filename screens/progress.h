// A search run on screen: the progress screen, which is the run's sink (the file lines,
// the marks, the clock and the search keys), the end report and the end beeps.
#pragma once
#include <cstdint>
#include <string>

#include "engine/search_sink.h"
#include "engine/settings.h"
#include "platform/cell.h"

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

// On a terminal larger than 80 x 25 the frame fills it: the header, the summary and the
// list of files widen, the list lengthens by the rows the height adds, and a resize draws
// the screen afresh at the new size with the list's last rows carried over.
struct ProgressLayout {
    int columns, rows;
    explicit ProgressLayout(const Console& con);
    int extraColumns() const { return columns - ScreenColumns; }
    int windowBottom() const { return rows - 4; }         // the list's window: rows 14 to here,
    int windowRight() const { return columns - 1; }       // columns 3 to here
    int fileLineRow() const { return windowBottom() - 13; }  // its last row, as a window row
    int keyRow() const { return rows - 2; }               // the key labels
};

// The progress screen as the search's sink. Each file has its line on the last row of the
// list's window (rows 14 to 21 at 80 x 25): size, ten progress marks and path. The keys
// are looked at as often as the key source asks (keyLookIntervalMs), the clock and the
// terminal brought up to date about every 50 ms:
// F3 changes the end beeps, F5 pauses, F9 skips the rest of the file, Esc ends the search
// (a click on a key label acts as its key). The screen keeps the end beeps it shows; the run's caller takes them into the settings
// once the run is over, so nothing changes the settings while files are searched.
class ProgressScreen final : public SearchSink {
public:
    // Shows the files on a screen another has drawn (the search's tests).
    ProgressScreen(Console& con, BeepAtEnd beepAtEnd) : con_(con), beepAtEnd_(beepAtEnd), layout_(con) {}
    // The whole screen of the program's search: drawn by draw, and afresh at each resize.
    explicit ProgressScreen(Program& program);
    BeepAtEnd beepAtEnd() const { return beepAtEnd_; }  // as F3 has left them

    void draw();  // the frame, the header and the summary; the list's window set
    // After the search: what could not be searched and what was left out, and the prompt
    // for the key that returns.
    void showEnd(int filesNotSearched, int filesSearched, const std::string& leftOut);
    // Waits for the key that returns to the main search screen, the end beeps sounding as
    // beepAtEnd says; a resize on the way draws the screen afresh.
    void awaitReturn();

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
    // The screen afresh at the console's new size (nothing without the program).
    void redraw();
    void drawEnd();
    void drawPaused();

    Console& con_;
    Program* program_ = nullptr;
    BeepAtEnd beepAtEnd_;
    ProgressLayout layout_;
    int filesSearched_ = 0;   // the number shown by "FILES SEARCHED:"
    bool paused_ = false;     // the paused notice stands
    bool ended_ = false;      // the search is over: the end's rows stand
    std::string leftOut_;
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
