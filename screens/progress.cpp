#include "screens/progress.h"

#include <cinttypes>
#include <algorithm>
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
#include "screens/keyrow.h"
#include "screens/program.h"
#include "screens/viewer.h"

namespace tvx {

namespace {

constexpr std::size_t SpecLineRoom = 77;  // columns 3 to 79 inside the frame
const std::string LeftOutLabel = "LEFT OUT: ";  // row 6 at the end, in place of the rules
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
    writeFieldText(con, text, static_cast<int>(SpecLineRoom) + con.extraColumns(), false);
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

// The file's line on the window's last row: its size, the room for ten marks, and its path.
void showFileLine(Console& con, const ProgressLayout& layout, FilePos fileSize, const std::string& path) {
    std::string line = sizeField(fileSize);
    line += std::string(14, ' ');
    // At most 53 columns (more on a wider screen): a longer path keeps its drive and its
    // end, where the name is.
    const std::size_t most = static_cast<std::size_t>(53 + layout.extraColumns());
    std::size_t room = static_cast<std::size_t>(76 + layout.extraColumns()) - line.size();
    writeAtWindowCell(con, 1, layout.fileLineRow(), line);
    writeShownText(con, fitPath(path, room < most ? room : most, con.pathCells()));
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

// The header's rows widen at this column, so that the clock's box stays at the right.
constexpr int HeaderWidenColumn = 60;
// The key row's bars; the labels between them, the last one to the frame.
constexpr int KeyBars[] = {26, 37, 60};

void drawProgressScreen(Console& con, const ProgressLayout& layout) {
    const int extra = layout.rows - ScreenRows;
    con.writeWideRow(1, cp437("╔═══════════════════════════════════════════════════════════╤══════════════════╗"), HeaderWidenColumn);
    con.writeWideRow(2, cp437("║SEEKING:                                                   │Start:            ║"), HeaderWidenColumn);
    con.writeWideRow(3, cp437("║FILES SEARCHED:        MODE:            BEEP AFTER:        │End:              ║"), HeaderWidenColumn);
    con.writeWideRow(4, cp437("╟───────────────────────────────────────────────────────────┴──────────────────╢"), HeaderWidenColumn);
    con.writeRow(5, centredRow(cp437("║                             SEARCH SPECIFICATION:                            ║"), layout.columns));
    for (int row = 6; row <= 9; ++row) con.writeWideRow(row, FrameSide);
    con.writeWideRow(10, FrameRule);
    con.writeRow(11, centredRow(cp437("║                             FILES BEING SEARCHED:                            ║"), layout.columns));
    con.writeWideRow(12, FrameSide);
    con.writeWideRow(13, cp437("║ File Size  0%....100%  Drive\\Path\\Filename                                   ║"));
    for (int row = 14; row <= 21 + extra; ++row) con.writeWideRow(row, FrameSide);
    con.writeWideRow(22 + extra, cp437("╟────────────────────────┬──────────┬──────────────────────┬───────────────────╢"));
    con.writeWideRow(23 + extra, cp437("║ F3=Change \"Beep After\" │ F5=Pause │ F9=Skip rest of file │ ESC=End search    ║"));
    con.writeWideRow(24 + extra, cp437("╚════════════════════════╧══════════╧══════════════════════╧═══════════════════╝"));
}

// The key of the label at a clicked cell of the key row, 0 for none.
int keyOfLabelAt(const ProgressLayout& layout, MouseCell cell) {
    static const int keys[] = {KeyF3, KeyF5, KeyF9, KeyEsc};
    if (cell.row + 1 != layout.keyRow()) return 0;
    return keyBetweenBars(KeyBars, keys, cell.column + 1, layout.columns);
}

// The cells of columns first..first+count-1 of a row of the screen before the resize, at
// the same row and column of the screen now, as far as both have them.
void carryCells(Console& con, int fromColumn, int fromRow, int toColumn, int toRow, int count) {
    const Screen& old = con.previousScreen();
    Screen& now = con.screen;
    if (fromRow < 1 || fromRow > old.rows || toRow < 1 || toRow > now.rows) return;
    for (int k = 0; k < count; ++k) {
        const int from = fromColumn + k, to = toColumn + k;
        if (from < 1 || from > old.columns || to < 1 || to > now.columns) continue;
        now.cell(to, toRow) = old.cell(from, fromRow);
    }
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
    const int room = static_cast<int>(SpecLineRoom - begin.size()) + con.extraColumns();
    writeSpecLine(con, 7, begin + fitFieldText(con, startDirectoryText(specs), room));
    std::string area = specs.searchArea == SearchArea::StartDirectory ? "The above directory only"
                       : specs.searchArea == SearchArea::WithSubdirectories
                           ? "The above directory and its " + quoted("child directories")
                           : "The above entire drive";
    writeSpecLine(con, 8, "SEARCH AREA: " + area);
    writeSpecLine(con, 9, "SEARCH FILES: " + searchFilesText(specs, fileSpec));
    writeSpecLine(con, 6, "LEAVING OUT: " + rulesInWords(specs.rules));
}

// ---- The sink ---------------------------------------------------------------------------

ProgressLayout::ProgressLayout(const Console& con) : columns(con.columns()), rows(con.rows()) {}

ProgressScreen::ProgressScreen(Program& program)
    : con_(program.console), program_(&program), beepAtEnd_(program.settings.utility.beepAtEnd),
      layout_(program.console) {}

void ProgressScreen::draw() {
    const Settings& settings = program_->settings;
    layout_ = ProgressLayout(con_);
    con_.setWindow(1, 1, con_.columns(), con_.rows());
    con_.setNormalColours();
    con_.clearScreen();
    con_.hideCursor();
    drawProgressScreen(con_, layout_);
    con_.writeCentredHighlighted(1, " SEARCHING ", layout_.columns);

    con_.gotoCell(31, 3);
    con_.writeText(modeLabel(settings.utility.layout, settings.utility.matches));
    con_.gotoCell(54, 3);
    con_.writeText(beepLabel(beepAtEnd_));
    if (filesSearched_ > 0) showFilesSearched(con_, filesSearched_);
    showSearchText(con_, program_->request);
    con_.showClock(false);
    con_.showClock(true);

    con_.setWindow(3, 14, layout_.windowRight(), layout_.windowBottom());
    con_.gotoWindowCell(1, layout_.fileLineRow());
    showSearchSpec(con_, settings, program_->request.fileSpec);
}

void ProgressScreen::redraw() {
    if (!program_ || (con_.columns() == layout_.columns && con_.rows() == layout_.rows)) return;
    const ProgressLayout old = layout_;
    draw();
    // The times stay those of the start (and of the end, once there is one).
    constexpr int ClockWidth = 11;
    carryCells(con_, old.columns - ClockWidth, 2, layout_.columns - ClockWidth, 2, ClockWidth);
    if (ended_) carryCells(con_, old.columns - ClockWidth, 3, layout_.columns - ClockWidth, 3, ClockWidth);
    // The list's last rows, the file being searched on the last of them.
    const int oldRows = old.windowBottom() - 13, rows = layout_.windowBottom() - 13;
    const int carried = std::min(oldRows, rows);
    const int width = std::min(old.windowRight(), layout_.windowRight()) - 2;
    for (int k = 0; k < carried; ++k)
        carryCells(con_, 3, old.windowBottom() - k, 3, layout_.windowBottom() - k, width);
    con_.gotoWindowCell(1, layout_.fileLineRow());
    if (paused_) drawPaused();
    if (ended_) drawEnd();
    con_.refreshScreen(true);
}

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
    filesSearched_ = number;
    showFileLine(con_, layout_, size, path);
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
        writeAtWindowCell(con_, progressMarks_ + ProgressColumn, layout_.fileLineRow(), ".");
        ++progressMarks_;
    }
}

void ProgressScreen::fileFailed(const std::string&) {}  // the search ends; its line stays empty

void ProgressScreen::fileEnded(FileEnd end) {
    if (end == FileEnd::Completed || end == FileEnd::Skipped)
        for (int k = progressMarks_; k < ProgressMarks; ++k)
            writeAtWindowCell(con_, k + ProgressColumn, layout_.fileLineRow(), ".");
    progressMarks_ = 0;
    con_.gotoWindowCell(75, layout_.fileLineRow());
    con_.writeText("\r\n");
    showInTime();
}

void ProgressScreen::lookAtKeys() {
    con_.readPendingKeys([this](int k) {
        if (k == KeyClick || k == KeyDoubleClick) k = keyOfLabelAt(layout_, con_.mouseCell());
        if (k == KeyResize) redraw();
        else if (k == KeyEsc) stopRequested_ = true;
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
        writeAtWindowCell(con_, 63 + layout_.extraColumns(), layout_.fileLineRow(), " SOME SKIPPED.");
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

void ProgressScreen::drawPaused() {
    const int column = 63 + layout_.extraColumns();
    con_.setHighlightColours();
    writeAtWindowCell(con_, column, 6, "--- PAUSED ---");
    writeAtWindowCell(con_, column, 7, "Press any key ");
    writeAtWindowCell(con_, column, 8, " to continue. ");
    con_.setNormalColours();
}

void ProgressScreen::showPaused() {
    paused_ = true;
    drawPaused();
    pauseRequested_ = false;
    while (con_.waitForKeyPress() == Console::Wait::Resized) redraw();
    con_.flushKeyboard();
    paused_ = false;
    const std::string blanks(14, ' ');
    for (int row = 6; row <= 8; ++row) writeAtWindowCell(con_, 63 + layout_.extraColumns(), row, blanks);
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

void ProgressScreen::showEnd(int filesNotSearched, int filesSearched, const std::string& leftOut) {
    leftOut_ = leftOut;
    if (filesNotSearched > 0) {
        // Below the last file's line: what the search area held and could not be read.
        con_.setHighlightColours();
        con_.gotoWindowCell(1, layout_.fileLineRow());
        con_.writeText(std::to_string(filesNotSearched) +
                       (filesNotSearched == 1 ? " FILE OR DIRECTORY" : " FILES OR DIRECTORIES") +
                       " COULD NOT BE SEARCHED (NO PERMISSION, OR GONE).");
        con_.setNormalColours();
    }
    if (filesSearched == 0) {
        con_.setNormalColours();
        const int column = 9 + layout_.extraColumns() / 2;
        con_.gotoWindowCell(column, 4);
        con_.writeText("NO FILES FOUND THAT MATCH THE SEARCH SPECIFICATION ABOVE.");
        const std::string rule(56, '\xC4');
        con_.gotoWindowCell(column, 5);
        con_.writeText(rule);
        con_.gotoWindowCell(column, 6);
        con_.writeText(rule);
    }
    ended_ = true;
    drawEnd();
    con_.refreshScreen(false);
}

void ProgressScreen::drawEnd() {
    {
        // In place of the rules: what each of them left out.
        std::string line = LeftOutLabel + (leftOut_.empty() ? std::string("nothing") : leftOut_);
        line.resize(SpecLineRoom + static_cast<std::size_t>(layout_.extraColumns()), ' ');
        con_.gotoCell(3, 6);
        writeFieldText(con_, line, static_cast<int>(line.size()), false);
    }
    con_.setWindow(1, 1, con_.columns(), con_.rows());  // the whole screen, whatever its size now

    con_.setHighlightColours();
    con_.writeInside(layout_.keyRow(), "   ------ Search ended.  Press any key to return to the main screen. ------   ", true);
    con_.setNormalColours();
    for (int column : KeyBars) {
        con_.gotoCell(column, layout_.keyRow() - 1);
        con_.writeText("\xC4");
        con_.gotoCell(column, layout_.keyRow() + 1);
        con_.writeText("\xCD");
    }
}

void ProgressScreen::awaitReturn() {
    auto waitOn = [this](int ms) {
        for (;;) {
            const Console::Wait wait = con_.waitForKeyPress(ms);
            if (wait != Console::Wait::Resized) return wait == Console::Wait::Key;
            redraw();
        }
    };
    if (beepAtEnd_ == BeepAtEnd::Once) {
        con_.beep();
        waitOn(-1);
    } else if (beepAtEnd_ == BeepAtEnd::Continuous) {
        con_.beep();
        int steps = 0;
        while (!waitOn(250)) {
            if (++steps >= 20) {
                con_.beep();
                steps = 0;
            }
        }
    } else {
        waitOn(-1);
    }
    con_.flushKeyboard();
}

// ---- The run ------------------------------------------------------------------------------

namespace {

// The search on the screen progress has drawn, and its end.
void searchOn(Program& program, ProgressScreen& progress) {
    Console& con = program.console;
    Settings& settings = program.settings;
    program.request.activeField = ActiveField::SearchText;
    progress.draw();
    con.refreshScreen(false);

    SearchSession& session = program.session;
    session.prepare(searchOptionsOf(settings, program.request.searchText, program.request.fileSpec));
    con.flushKeyboard();

    session.searchArea(progress, program.searchJobs);  // a search ended by Esc or a file error reports like a complete one
    program.results.reset();
    settings.utility.beepAtEnd = progress.beepAtEnd();  // what F3 changed stays in force
    con.showClock(true);
    const std::size_t room = SpecLineRoom + static_cast<std::size_t>(con.extraColumns()) - LeftOutLabel.size();
    progress.showEnd(session.filesNotReached(), session.filesSearched(), leftOutSummary(session.leftOut(), room));
}

}  // namespace

void searchOnProgressScreen(Program& program) {
    ProgressScreen progress(program);
    searchOn(program, progress);
}

void searchAndAwaitReturn(Program& program) {
    ProgressScreen progress(program);
    searchOn(program, progress);
    progress.awaitReturn();
}

}  // namespace tvx
