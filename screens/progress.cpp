#include "screens/progress.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/editor.h"
#include "engine/chars.h"
#include "engine/filechoice.h"
#include "engine/startpath.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "screens/program.h"
#include "screens/viewer.h"

namespace tvx {

namespace {

constexpr std::size_t SpecLineRoom = 77;  // columns 3 to 79 inside the frame
constexpr int FileLineRow = 8;            // the window row of the file being searched
constexpr int ProgressColumn = 12;        // window column of the first progress mark
constexpr int ProgressMarks = 10;
// The clock and the terminal are brought up to date this often while files are searched,
// not at every file: a search of many small files would spend its time drawing.
constexpr int ShowIntervalMs = 50;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// One summary line at column 3, cut so that it never runs into the frame.
void writeSpecLine(Console& con, int row, const std::string& text) {
    con.gotoCell(3, row);
    writeFieldText(con, text, static_cast<int>(SpecLineRoom), false);
}

void writeAtWindowCell(Console& con, int windowColumn, int windowRow, const std::string& text) {
    con.gotoWindowCell(windowColumn, windowRow);
    con.writeText(text);
}

// A size in its nine columns: in bytes below a billion, else in the binary unit that keeps
// it below 1024, to a tenth cut (not rounded) off: "1023.9 MB", "200.0 GB".
std::string sizeField(FilePos fileSize) {
    char text[32];
    if (fileSize < 1000000000) {
        std::snprintf(text, sizeof text, "%9" PRId64, static_cast<std::int64_t>(fileSize));
        return text;
    }
    const auto size = static_cast<std::uint64_t>(fileSize);
    static const char Units[] = "MGTPE";
    int unit = 0, shift = 20;
    while ((size >> shift) >= 1024) {
        ++unit;
        shift += 10;
    }
    const std::uint64_t whole = size >> shift;
    const std::uint64_t tenth = ((size - (whole << shift)) * 10) >> shift;  // below 2^64: shift <= 60
    std::snprintf(text, sizeof text, "%4u.%u %cB", static_cast<unsigned>(whole), static_cast<unsigned>(tenth),
                  Units[unit]);
    return text;
}

// The file's line on window row 8: its size, the room for ten marks, and its path.
void showFileLine(Console& con, FilePos fileSize, const std::string& path) {
    std::string line = sizeField(fileSize);
    line += std::string(14, ' ');
    // At most 53 columns: a longer path keeps its drive and its end, where the name is.
    std::size_t room = 76 - line.size();
    line += fitPath(path, room < 53 ? room : 53);
    writeAtWindowCell(con, 1, FileLineRow, line);
}

void showFilesSearched(Console& con, int count) {
    con.setNormalColours();
    con.gotoCell(18, 3);
    con.writeText(std::to_string(count));
    con.hideCursor();
}

std::string startDirectoryText(const SearchSpecs& specs) {
    std::string path = upperCase(fullPath(specs.startPath).text());
    if (specs.startPath.empty()) {
        // The current directory as shown: a control character in a name must not reach the screen.
        path = upperCase(shownPathOf(currentDirectory()));
        if (path.size() > 3) path += '\\';
    }
    if (specs.searchArea == SearchArea::WholeDrive) return path.size() < 2 ? std::string("C:\\") : path.substr(0, 2) + "\\";
    if (!path.empty() && path.back() == '.') path.pop_back();
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

std::string searchFilesText(const SearchSpecs& specs, const std::string& spec) {
    switch (specs.fileSelection) {
    case FileSelection::FileSpec:
        return quoted(spec);
    case FileSelection::FileSpecLessSkipList:
        return quoted(spec) + " - blocked by " + quoted("skip list") + " names";
    case FileSelection::FileSpecPlusScanList:
        if (spec.empty()) return quoted("Scan list") + " names only";
        return quoted(spec) + " plus the " + quoted("scan list") + " names";
    case FileSelection::FileSpecPlusScanListLessSkipList:
        if (spec.empty()) return quoted("Scan list") + " names, blocked by " + quoted("skip list");
        return quoted(spec) + " plus " + quoted("scan list") + ", blocked by " + quoted("skip list");
    default:
        return quoted(spec);
    }
}

void drawProgressScreen(Console& con) {
    con.writeRow(1, cp437("╔═══════════════════════════════════════════════════════════╤══════════════════╗"));
    con.writeRow(2, cp437("║SEEKING:                                                   │Start:            ║"));
    con.writeRow(3, cp437("║FILES SEARCHED:        MODE:            BEEP AFTER:        │End:              ║"));
    con.writeRow(4, cp437("╟───────────────────────────────────────────────────────────┴──────────────────╢"));
    con.writeRow(5, cp437("║                             SEARCH SPECIFICATION:                            ║"));
    for (int row = 6; row <= 9; ++row) con.writeRow(row, FrameSide);
    con.writeRow(10, FrameRule);
    con.writeRow(11, cp437("║                             FILES BEING SEARCHED:                            ║"));
    con.writeRow(12, FrameSide);
    con.writeRow(13, cp437("║ File Size  0%....100%  Drive\\Path\\Filename                                   ║"));
    for (int row = 14; row <= 21; ++row) con.writeRow(row, FrameSide);
    con.writeRow(22, cp437("╟────────────────────────┬──────────┬──────────────────────┬───────────────────╢"));
    con.writeRow(23, cp437("║ F3=Change \"Beep After\" │ F5=Pause │ F9=Skip rest of file │ ESC=End search    ║"));
    con.writeRow(24, cp437("╚════════════════════════╧══════════╧══════════════════════╧═══════════════════╝"));
}

}  // namespace

const char* modeLabel(DisplayLayout layout, MatchesPerFile matches) {
    const bool formatted = layout == DisplayLayout::Formatted;
    if (matches == MatchesPerFile::Best) return formatted ? "Fmtd/sngl" : "Strm/sngl";
    return formatted ? "Fmtd/mult" : "Strm/mult";
}

const char* beepLabel(BeepAtEnd beepAtEnd) {
    return beepAtEnd == BeepAtEnd::None ? "None   " : beepAtEnd == BeepAtEnd::Once ? "Once   " : "Contin.";
}

BeepAtEnd nextBeepAtEnd(BeepAtEnd b) {
    return b == BeepAtEnd::None ? BeepAtEnd::Once : b == BeepAtEnd::Once ? BeepAtEnd::Continuous : BeepAtEnd::None;
}

void showSearchSpec(Console& con, const Settings& settings, const std::string& fileSpec) {
    const SearchSpecs& specs = settings.specs;
    // A start directory too long for the row keeps its drive and its end.
    const std::string begin = "BEGIN SEARCH AT: ";
    writeSpecLine(con, 7, begin + fitFieldText(con, startDirectoryText(specs), static_cast<int>(SpecLineRoom - begin.size())));
    std::string area = specs.searchArea == SearchArea::StartDirectory ? "The above directory only"
                       : specs.searchArea == SearchArea::WithSubdirectories
                           ? "The above directory and its " + quoted("child directories")
                           : "The above entire drive";
    writeSpecLine(con, 8, "SEARCH AREA: " + area);
    writeSpecLine(con, 9, "SEARCH FILES: " + searchFilesText(specs, fileSpec));
    writeSpecLine(con, 6, "LEAVING OUT: " + rulesInWords(specs.rules));
}

// ---- The sink ---------------------------------------------------------------------------

void ProgressScreen::showInTime() {
    const std::int64_t now = monotonicMs();
    if (lastShown_ < 0 || now - lastShown_ >= ShowIntervalMs) {
        lastShown_ = now;
        con_.showClock(true);
        con_.refreshScreen(false);
    }
}

Control ProgressScreen::fileStarted(const std::string& path, FilePos size, int number) {
    fileSize_ = size;
    progressMarks_ = 0;
    showFileLine(con_, size, path);
    showFilesSearched(con_, number);
    showInTime();
    return Control::Go;  // the keys are looked at from the first window on
}

Control ProgressScreen::windowOffered(FilePos position) {
    const Control answer = answerKeys(true);
    if (answer == Control::Go) showProgress(position);
    if (answer == Control::Pause) pausedAt_ = position;
    return answer;
}

Control ProgressScreen::readingOn() { return answerKeys(false); }

Control ProgressScreen::fileLeft() { return answerKeys(false); }

void ProgressScreen::showProgress(FilePos position) {
    showInTime();
    // Mark k stands for k tenths of the file, worked out so that no size overflows.
    auto tenths = [this](int k) { return fileSize_ / ProgressMarks * k + fileSize_ % ProgressMarks * k / ProgressMarks; };
    while (progressMarks_ < ProgressMarks && position > tenths(progressMarks_)) {
        writeAtWindowCell(con_, progressMarks_ + ProgressColumn, FileLineRow, ".");
        ++progressMarks_;
    }
}

void ProgressScreen::fileFailed(const std::string&) {}  // the search ends; its line stays empty

void ProgressScreen::fileEnded(FileEnd end) {
    if (end == FileEnd::Completed || end == FileEnd::Skipped)
        for (int k = progressMarks_; k < ProgressMarks; ++k) writeAtWindowCell(con_, k + ProgressColumn, FileLineRow, ".");
    progressMarks_ = 0;
    con_.gotoWindowCell(75, FileLineRow);
    con_.writeText("\r\n");
    showInTime();
}

void ProgressScreen::lookAtKeys() {
    con_.readPendingKeys([this](int k) {
        if (k == KeyEsc) stopRequested_ = true;
        else if (k == KeyF9) skipRequested_ = true;
        else if (k == KeyF3) beepCycleRequested_ = true;
        else if (k == KeyF5) pauseRequested_ = true;
    });
}

Control ProgressScreen::answerKeys(bool beforeWindow) {
    const int interval = con_.keyLookIntervalMs();
    if (interval <= 0) {
        lookAtKeys();
    } else {
        const std::int64_t now = monotonicMs();
        if (lastLook_ < 0 || now - lastLook_ >= interval) {
            lastLook_ = now;
            lookAtKeys();
        }
    }
    if (stopRequested_) {
        stopRequested_ = false;
        return Control::Stop;
    }
    if (!beforeWindow) return Control::Go;
    if (skipRequested_) {
        writeAtWindowCell(con_, 63, FileLineRow, " SOME SKIPPED.");
        skipRequested_ = false;
        return Control::SkipFile;
    }
    if (pauseRequested_) return Control::Pause;
    takeBeepCycle();
    return Control::Go;
}

void ProgressScreen::pause() {
    showPaused();
    takeBeepCycle();
    showProgress(pausedAt_);  // the window offered before the pause is scored now
}

void ProgressScreen::takeBeepCycle() {
    if (!beepCycleRequested_) return;
    beepCycleRequested_ = false;
    beepAtEnd_ = nextBeepAtEnd(beepAtEnd_);
    flashBeepLabel();
}

void ProgressScreen::showPaused() {
    con_.setHighlightColours();
    writeAtWindowCell(con_, 63, 6, "--- PAUSED ---");
    writeAtWindowCell(con_, 63, 7, "Press any key ");
    writeAtWindowCell(con_, 63, 8, " to continue. ");
    con_.setNormalColours();
    pauseRequested_ = false;
    con_.waitForKey();
    con_.flushKeyboard();
    const std::string blanks(14, ' ');
    for (int row = 6; row <= 8; ++row) writeAtWindowCell(con_, 63, row, blanks);
}

// The "BEEP AFTER" label, shown in the highlight colours for 200 ms and then as usual.
void ProgressScreen::flashBeepLabel() {
    const BeepAtEnd b = beepAtEnd_;
    con_.setHighlightColours();
    con_.gotoCell(54, 3);
    con_.writeText(beepLabel(b));
    con_.delay(200);
    con_.setNormalColours();
    con_.gotoCell(54, 3);
    con_.writeText(beepLabel(b));
}

// ---- The run ------------------------------------------------------------------------------

void searchOnProgressScreen(Program& program) {
    Console& con = program.console;
    Settings& settings = program.settings;
    con.setNormalColours();
    con.clearScreen();
    con.hideCursor();
    drawProgressScreen(con);
    con.writeCentredHighlighted(1, " SEARCHING ");
    program.request.activeField = ActiveField::SearchText;

    con.gotoCell(31, 3);
    con.writeText(modeLabel(settings.utility.layout, settings.utility.matches));
    con.gotoCell(54, 3);
    con.writeText(beepLabel(settings.utility.beepAtEnd));
    showSearchText(con, program.request);
    con.showClock(false);
    con.showClock(true);

    con.setWindow(3, 14, 79, 21);
    con.gotoWindowCell(1, 8);
    showSearchSpec(con, settings, program.request.fileSpec);
    con.refreshScreen(false);

    SearchSession& session = program.session;
    session.prepare(searchOptionsOf(settings, program.request.searchText, program.request.fileSpec));
    ProgressScreen progress(con, settings.utility.beepAtEnd);
    con.flushKeyboard();

    session.searchArea(progress, program.searchJobs);  // a search ended by Esc or a file error reports like a complete one
    program.results.reset();
    settings.utility.beepAtEnd = progress.beepAtEnd();  // what F3 changed stays in force
    con.showClock(true);

    if (session.filesNotSearched() > 0) {
        // Below the last file's line: what the search area held and could not be read.
        const int count = session.filesNotSearched();
        con.setHighlightColours();
        con.gotoWindowCell(1, FileLineRow);
        con.writeText(std::to_string(count) + (count == 1 ? " FILE OR DIRECTORY" : " FILES OR DIRECTORIES") +
                  " COULD NOT BE SEARCHED (NO PERMISSION, OR GONE).");
        con.setNormalColours();
    }
    {
        // In place of the rules: what each of them left out.
        const std::string label = "LEFT OUT: ";
        const std::string counts = leftOutSummary(session.leftOut(), SpecLineRoom - label.size());
        std::string line = label + (counts.empty() ? std::string("nothing") : counts);
        line.resize(SpecLineRoom, ' ');
        writeSpecLine(con, 6, line);
    }
    if (session.filesSearched() == 0) {
        con.setNormalColours();
        con.gotoWindowCell(9, 4);
        con.writeText("NO FILES FOUND THAT MATCH THE SEARCH SPECIFICATION ABOVE.");
        const std::string rule(56, '\xC4');
        con.gotoWindowCell(9, 5);
        con.writeText(rule);
        con.gotoWindowCell(9, 6);
        con.writeText(rule);
    }
    con.setWindow(1, 1, con.columns(), con.rows());  // the whole screen, whatever its size now

    con.gotoCell(2, 23);
    con.setHighlightColours();
    con.writeText("   ------ Search ended.  Press any key to return to the main screen. ------   ");
    con.setNormalColours();
    for (int column : {26, 37, 60}) {
        con.gotoCell(column, 22);
        con.writeText("\xC4");
        con.gotoCell(column, 24);
        con.writeText("\xCD");
    }
    con.refreshScreen(false);
}

void searchAndAwaitReturn(Program& program) {
    Console& con = program.console;
    searchOnProgressScreen(program);
    const BeepAtEnd beeps = program.settings.utility.beepAtEnd;
    if (beeps == BeepAtEnd::Once) {
        con.beep();
        con.waitForKey();
    } else if (beeps == BeepAtEnd::Continuous) {
        con.beep();
        int steps = 0;
        while (!con.waitKeyPending(250)) {
            if (++steps >= 20) {
                con.beep();
                steps = 0;
            }
        }
    } else {
        con.waitForKey();
    }
    con.flushKeyboard();
}

}  // namespace tvx
