// The real terminal. Output goes through ncursesw; input is read from standard input with
// poll(2) and read(2) and decoded by decodeKey, so the key table is ours, not curses'.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <vector>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/keydecode.h"
#include "platform/mouse.h"
#include "platform/replace.h"
#include "platform/term_map.h"
#include "platform/unicode.h"

// term.h defines macros named after every terminfo capability; keep them out of the code.
#undef lines
#undef columns

namespace tvx {

namespace {

constexpr int ThrottleMs = 50;  // unforced presents: about 20 a second at most
// Bracketed paste: the terminal marks pasted text, so a paste reads as one key.
constexpr const char* PasteModeOn = "\x1b[?2004h";
constexpr const char* PasteModeOff = "\x1b[?2004l";
constexpr const char* TooSmallText = "Tolvenix needs a terminal of at least 80 columns and 25 rows.";

struct TerminalState {
    bool started = false;
    bool utf8 = false;
    ColourDepth depth = ColourDepth::Monochrome;
    SCREEN* screen = nullptr;
    termios original{};
    termios raw{};      // the modes the program runs in
    bool suspended = false;
    int wakePipe[2] = {-1, -1};  // written by the SIGWINCH handler so poll wakes up

    wchar_t glyph[256] = {};  // UTF-8 terminals: the character shown for each byte
    short pairOf[16 * 8] = {};
    int nextPair = 1;

    // The last view given, shown again after a resize; row after row, viewColumns a row.
    std::vector<Cell> view;
    int viewColumns = 0, viewRows = 0;
    int cursorColumn = 1, cursorRow = 1;
    bool cursorVisible = true;
    bool haveView = false;
    bool drawPending = false;  // a throttled present has not been drawn yet
    std::int64_t lastDraw = -1000000;
    std::uint32_t beepsHeard = 0;

    // What stdscr holds of the view (laid out as view), so unchanged cells are not added again.
    std::vector<Cell> shown;
    bool shownValid = false;
    bool tooSmall = false;
    int cursorState = -1;  // last curs_set value

    KeyInput input;
    KeyTable keys;
    std::int64_t lastByteAt = 0;
    std::string pasted;  // the text of the KeyPaste read last
    ClickTracker clicks;
    MouseCell mouseCell;  // that of the mouse key read last

    ScreenSize size;             // the terminal's, as last seen
    bool reportResize = false;   // a resize is a key too
    bool resizeUnread = false;   // a KeyResize waits to be read
};

// Process-wide: the process has one terminal, which the presenter, the key reader and the
// SIGWINCH handler (its wake pipe) reach.
TerminalState term;

// The signals whose default action ends the program (real-time signals aside): those that
// end it at once end it with status 128 + the signal; those that mean a fault (and dump
// a core) end it by their own default action once the terminal is back.
constexpr int EndSignals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
    SIGPWR,  SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU, SIGSYS, SIGTRAP};

// Process-wide, for the signal handlers: whether the terminal is the program's, and what
// puts it back.
volatile sig_atomic_t terminalActive = 0;
// Set by the SIGWINCH handler: the process has one terminal, so one flag for the process.
volatile sig_atomic_t resizePending = 0;
termios originalModes;
char restoreBytes[256];
std::size_t restoreLength = 0;
bool handlersInstalled = false;
volatile sig_atomic_t handedToPid = 0;  // the program that has the terminal, 0 for none
volatile sig_atomic_t handedToGroup = 0;  // it leads a process group of its own

std::int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Puts the terminal back from inside a signal handler: only write(2) and tcsetattr(3).
void restoreFromSignal() {
    if (!terminalActive) return;
    terminalActive = 0;
    if (restoreLength > 0) {
        ssize_t ignored = write(STDOUT_FILENO, restoreBytes, restoreLength);
        (void)ignored;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
}

// Called with every signal blocked: taking the terminal back from the background raises
// no SIGTTOU.
void endHandedOverProgram(int sig) {
    const pid_t pid = handedToPid;
    if (pid <= 0) return;
    handedToPid = 0;
    const pid_t target = handedToGroup ? -pid : pid;
    kill(target, sig);
    kill(target, SIGCONT);  // a stopped program takes the signal only once it runs
    // Long enough for an editor to save its work and tidy its screen; one that ignores
    // the signal must still not keep this program from ending.
    constexpr int EndWaitMs = 3000, StepMs = 10;
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < EndWaitMs && (done = waitpid(pid, &status, WNOHANG)) == 0; waited += StepMs) {
        timespec pause{0, StepMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
    if (done == 0) {
        kill(target, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (handedToGroup) tcsetpgrp(STDIN_FILENO, getpgrp());
    // Whatever screen and modes the program left, the terminal goes back as it was found.
    if (restoreLength > 0) {
        ssize_t ignored = write(STDOUT_FILENO, restoreBytes, restoreLength);
        (void)ignored;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
}

void onEndSignal(int sig) {
    removeUnfinishedCopy();
    endHandedOverProgram(sig);
    restoreFromSignal();
    _exit(128 + sig);
}

// Ends the program as the signal's own default action would (a core dump where it makes one).
void onCrashSignal(int sig) {
    removeUnfinishedCopy();
    endHandedOverProgram(SIGTERM);
    restoreFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void onResize(int) {
    int saved = errno;
    resizePending = 1;
    if (term.wakePipe[1] >= 0) {
        ssize_t ignored = write(term.wakePipe[1], "w", 1);
        (void)ignored;
    }
    errno = saved;
}

void setHandler(int sig, void (*handler)(int), bool onlyIfDefault) {
    struct sigaction old{};
    sigaction(sig, nullptr, &old);
    if (onlyIfDefault && old.sa_handler != SIG_DFL) return;  // e.g. a sanitizer's own
    struct sigaction sa{};
    sa.sa_handler = handler;
    // An ending handler runs to its end: a second signal must not cut the restore short.
    if (handler == onResize) sigemptyset(&sa.sa_mask);
    else sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    // A write past the file-size limit then fails with an error that the saving and the
    // block screens report, instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    // Installed before curses starts, so curses leaves these signals to us. Every signal
    // whose default action ends the program gives the terminal back first. SIGPIPE from a
    // printer port's device never arrives here: those writes hold it back themselves.
    setHandler(SIGWINCH, onResize, false);
    for (int sig : EndSignals) setHandler(sig, onEndSignal, false);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) setHandler(sig, onEndSignal, true);
    for (int sig : CrashSignals) setHandler(sig, onCrashSignal, true);
    std::atexit(terminalStop);
}

// A mode switch that curses knows nothing of, written straight to the terminal: curses
// sends its own output in whole sequences, so this cannot land inside one of them.
void writeDirect(const char* text) {
    ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
}

// The input modes the program runs with: bracketed paste and mouse reports.
void inputModesOn() {
    writeDirect(PasteModeOn);
    writeDirect(MouseModeOn);
}
void inputModesOff() {
    writeDirect(MouseModeOff);
    writeDirect(PasteModeOff);
}

// Adds a string to the restore bytes, without its padding marks ($<5>).
void addRestoreText(const char* s) {
    for (std::size_t i = 0; s[i]; ++i) {
        if (s[i] == '$' && s[i + 1] == '<') {
            while (s[i] && s[i] != '>') ++i;
            if (!s[i]) break;
            continue;
        }
        if (restoreLength < sizeof restoreBytes) restoreBytes[restoreLength++] = s[i];
    }
}

// Adds a terminfo string to the restore bytes.
void addRestore(const char* capability) {
    char* s = tigetstr(const_cast<char*>(capability));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    addRestoreText(s);
}

void addTerminfoKey(const char* capability, int code) {
    char* s = tigetstr(const_cast<char*>(capability));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    addKeySequence(term.keys, s, code);
}

void loadTerminfoKeys() {
    term.keys.count = 0;
    static const char* const functionKeys[10] = {"kf1", "kf2", "kf3", "kf4", "kf5",
                                                 "kf6", "kf7", "kf8", "kf9", "kf10"};
    for (int i = 0; i < 10; ++i) addTerminfoKey(functionKeys[i], KeyF1 + i);
    addTerminfoKey("kcuu1", KeyUp);
    addTerminfoKey("kcud1", KeyDown);
    addTerminfoKey("kcuf1", KeyRight);
    addTerminfoKey("kcub1", KeyLeft);
    addTerminfoKey("kpp", KeyPgUp);
    addTerminfoKey("knp", KeyPgDn);
    addTerminfoKey("khome", KeyHome);
    addTerminfoKey("kend", KeyEnd);
    addTerminfoKey("kbs", KeyBackspace);
    addTerminfoKey("kent", KeyEnter);
    // The keypad's corners, where the terminal names them.
    addTerminfoKey("ka1", KeyHome);
    addTerminfoKey("ka3", KeyPgUp);
    addTerminfoKey("kc1", KeyEnd);
    addTerminfoKey("kc3", KeyPgDn);
}

void prepareGlyphs() {
    for (int b = 0; b < 256; ++b) {
        auto w = static_cast<wchar_t>(cp437Unicode(static_cast<std::uint8_t>(b)));
        // A glyph the locale does not know as one column wide would shift the row.
        if (wcwidth(w) != 1) w = static_cast<wchar_t>(cp437Ascii(static_cast<std::uint8_t>(b)).ascii);
        term.glyph[b] = w;
    }
}

short pairFor(const CellLook& look) {
    int index = look.foreground * 8 + look.background;
    if (index < 0 || index >= 16 * 8) return 0;
    if (term.pairOf[index] == 0) {
        if (term.nextPair >= COLOR_PAIRS || term.nextPair > 32767) return 0;
        init_pair(static_cast<short>(term.nextPair), static_cast<short>(look.foreground),
                  static_cast<short>(look.background));
        term.pairOf[index] = static_cast<short>(term.nextPair++);
    }
    return term.pairOf[index];
}

// The character a cell with text shows on a UTF-8 terminal, checked again here so that
// nothing but a printable character of the right width reaches the terminal: 0 when the
// cell shows a blank instead (a double-width character without its second column, a
// second column without its first, anything the locale cannot show).
// row holds the width cells drawn of a view row.
wchar_t cellCharacter(const Cell* row, int width, int column) {
    const char32_t c = row[column].text;
    if (c == SecondColumn) return 0;
    const int columns = characterColumns(c);
    if (columns == 1) return static_cast<wchar_t>(c);
    if (columns == 2 && column + 1 < width && row[column + 1].text == SecondColumn) return static_cast<wchar_t>(c);
    return 0;
}

const Cell* viewRow(int row) { return term.view.data() + static_cast<std::size_t>(row) * term.viewColumns; }

// Cell column of the row, of which width cells are drawn; a double-width character covers
// the next column too, which is then left alone.
void putCell(int row, int column, int width) {
    const Cell* cells = viewRow(row);
    const Cell cell = cells[column];
    CellLook look = cellLook(cell.attr, term.depth);
    attr_t attrs = (look.bold ? A_BOLD : 0) | (look.reverse ? A_REVERSE : 0);
    short pair = term.depth == ColourDepth::Monochrome ? 0 : pairFor(look);
    if (term.utf8 && cell.text != 0) {
        wchar_t shown = cellCharacter(cells, width, column);
        if (cell.text == SecondColumn && column > 0 && cellCharacter(cells, width, column - 1) != 0) return;
        wchar_t text[2] = {shown != 0 ? shown : L' ', L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(row, column, &cc);
    } else if (term.utf8) {
        wchar_t text[2] = {term.glyph[cell.ch], L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(row, column, &cc);
    } else {
        AsciiGlyph g = cp437Ascii(cell.ch);
        chtype ch = g.acs ? NCURSES_ACS(g.acs) : static_cast<chtype>(static_cast<unsigned char>(g.ascii));
        mvaddch(row, column, ch | attrs | COLOR_PAIR(pair));
    }
}

void setCursor(int state) {
    if (state == term.cursorState) return;
    curs_set(state);
    term.cursorState = state;
}

// The terminal is too small for any screen: it shows the notice.
bool tooSmallForScreens() { return LINES < ScreenRows || COLS < ScreenColumns; }

void draw() {
    if (tooSmallForScreens()) {
        if (!term.tooSmall) {
            term.tooSmall = true;
            term.shownValid = false;
        }
        erase();
        attrset(A_NORMAL);
        mvaddstr(0, 0, TooSmallText);  // wraps where the terminal is narrower still
        setCursor(0);
        wnoutrefresh(stdscr);
        doupdate();
        return;
    }
    if (term.tooSmall || !term.shownValid) {
        term.tooSmall = false;
        erase();
    }
    // The part of the view the terminal holds.
    const int rows = std::min(term.viewRows, LINES), columns = std::min(term.viewColumns, COLS);
    if (term.haveView) {
        // A row with a changed cell is put whole: a double-width character and the cell
        // after it are drawn together.
        for (int r = 0; r < rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * term.viewColumns;
            const Cell* cells = term.view.data() + at;
            Cell* shown = term.shown.data() + at;
            bool same = term.shownValid;
            for (int c = 0; c < columns && same; ++c) same = shown[c] == cells[c];
            if (same) continue;
            for (int c = 0; c < columns; ++c) {
                putCell(r, c, columns);
                shown[c] = cells[c];
            }
        }
        term.shownValid = true;
    }
    int row = term.cursorRow - 1, column = term.cursorColumn - 1;
    bool inside = term.haveView && row >= 0 && row < rows && column >= 0 && column < columns;
    if (inside) move(row, column);
    setCursor(term.cursorVisible && inside ? 1 : 0);
    wnoutrefresh(stdscr);
    doupdate();
    term.drawPending = false;
    term.lastDraw = nowMs();
}

void handleResize() {
    if (!resizePending) return;
    resizePending = 0;
    char drain[64];
    while (read(term.wakePipe[0], drain, sizeof drain) > 0) {
    }
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        resizeterm(ws.ws_row, ws.ws_col);
        term.size = {ws.ws_col, ws.ws_row};
    }
    if (term.reportResize) term.resizeUnread = true;
    term.shownValid = false;
    clearok(curscr, TRUE);
    draw();
}

// The terminal has gone away: nothing more can be shown or read.
[[noreturn]] void terminalLost() {
    terminalStop();
    _exit(128 + SIGHUP);
}

// Moves every byte waiting on standard input into the key buffer, without waiting.
void readAvailable() {
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int n = poll(&p, 1, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) return;
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) terminalLost();
            return;
        }
        std::uint8_t chunk[256];
        ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) terminalLost();
        keyInputAppend(term.input, chunk, static_cast<std::size_t>(got));
        term.lastByteAt = nowMs();
    }
}

bool escapeWaitOver() { return nowMs() - term.lastByteAt >= EscapeWaitMs; }

// A paste that has paused longer than any terminal pauses inside one has lost its end
// marker: it ends, and the keys after it act.
void endStalledPaste() {
    if (keyInputInPaste(term.input) && nowMs() - term.lastByteAt >= PasteWaitMs) keyInputEndPaste(term.input);
}

// Waits up to ms (negative: no limit) for input or a resize.
void waitInput(int ms) {
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {term.wakePipe[0], POLLIN, 0}};
    if (poll(p, 2, ms) <= 0) return;
    if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p[0].revents & POLLIN)) terminalLost();
    if (p[1].revents & POLLIN) resizePending = 1;  // handleResize empties the pipe
}

}  // namespace

bool haveTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool terminalStart(TerminalInfo& info, std::string& error) {
    if (term.started) {
        info.monochrome = term.depth == ColourDepth::Monochrome;
        info.utf8 = term.utf8;
        info.size = term.size;
        return true;
    }
    if (!haveTerminal()) {
        error = "standard input and output must be a terminal";
        return false;
    }
    std::setlocale(LC_ALL, "");
    term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    info.utf8 = term.utf8;
    if (tcgetattr(STDIN_FILENO, &term.original) != 0) {
        error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    originalModes = term.original;
    if (term.wakePipe[0] < 0) {
        if (pipe(term.wakePipe) != 0) {
            error = std::string("cannot create a pipe: ") + std::strerror(errno);
            return false;
        }
        for (int fd : term.wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    const char* type = std::getenv("TERM");
    if (!type || !*type) {
        error = "TERM is not set";
        return false;
    }
    installHandlers();
    term.screen = newterm(nullptr, stdout, stdin);
    if (!term.screen) {
        error = std::string("unknown terminal type ") + type;
        return false;
    }
    set_term(term.screen);
    raw();
    noecho();
    nonl();
    typeahead(-1);  // curses must not read or wait on the input; that is ours
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    keypad(stdscr, TRUE);  // application mode, in which terminfo's key strings hold

    // Raw input for the keys: no signals, no flow control, no CR/LF translation.
    termios modes{};
    tcgetattr(STDIN_FILENO, &modes);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    term.raw = modes;
    def_prog_mode();

    const char* noColour = std::getenv("NO_COLOR");
    bool colourRefused = noColour && *noColour;
    term.depth = ColourDepth::Monochrome;
    if (!colourRefused && has_colors()) {
        start_color();
        if (COLORS >= 16) term.depth = ColourDepth::Sixteen;
        else if (COLORS >= 8) term.depth = ColourDepth::Eight;
    }
    info.monochrome = term.depth == ColourDepth::Monochrome;
    std::memset(term.pairOf, 0, sizeof term.pairOf);
    term.nextPair = 1;

    prepareGlyphs();
    loadTerminfoKeys();
    restoreLength = 0;
    addRestoreText(MouseModeOff);
    addRestoreText(PasteModeOff);
    addRestore("sgr0");
    addRestore("cnorm");
    addRestore("rmkx");
    addRestore("rmcup");
    inputModesOn();

    term.size = {COLS, LINES};
    info.size = term.size;
    term.input.count = 0;
    term.shownValid = false;
    term.tooSmall = false;
    term.cursorState = -1;
    term.started = true;
    terminalActive = 1;
    clearok(curscr, TRUE);
    return true;
}

namespace {

void leaveScreen() {
    terminalActive = 0;
    keypad(stdscr, FALSE);
    curs_set(1);
    endwin();
    std::fflush(stdout);
    inputModesOff();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &term.original);
}

}  // namespace

void terminalStop() {
    if (!term.started) return;
    term.started = false;
    if (!term.suspended) leaveScreen();
    term.suspended = false;
}

bool terminalSuspend() {
    if (!term.started || term.suspended) return false;
    leaveScreen();
    term.suspended = true;
    return true;
}

void terminalHandedTo(int pid, bool ownGroup) {
    handedToGroup = ownGroup ? 1 : 0;
    handedToPid = pid;
}

void terminalResume() {
    if (!term.started || !term.suspended) return;
    term.suspended = false;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &term.raw);
    doupdate();  // back from endwin: the program's modes and the alternate screen
    keypad(stdscr, TRUE);
    inputModesOn();
    terminalActive = 1;
    // The other program may have changed the size and the screen: everything is drawn again.
    resizePending = 1;
    term.shownValid = false;
    term.cursorState = -1;
    clearok(curscr, TRUE);
    keyInputDiscard(term.input);
    forgetClick(term.clicks);
}

void terminalRedrawAll() {
    if (!term.started || term.suspended) return;
    term.shownValid = false;
    term.cursorState = -1;
    clearok(curscr, TRUE);
}

void terminalPresent(const CellView& view, bool force) {
    if (!term.started) return;
    // A view of any size, the largest cut to MaxScreenColumns x MaxScreenRows.
    const int columns = std::clamp(view.columns, 0, MaxScreenColumns);
    const int rows = std::clamp(view.rows, 0, MaxScreenRows);
    if (columns != term.viewColumns || rows != term.viewRows) {
        term.viewColumns = columns;
        term.viewRows = rows;
        term.view.assign(static_cast<std::size_t>(columns) * rows, Cell{});
        term.shown.assign(term.view.size(), Cell{});
        term.shownValid = false;  // cells of the old size may stand beyond the new view
    }
    for (int r = 0; r < rows; ++r)
        std::copy_n(view.cells + static_cast<std::ptrdiff_t>(r) * view.columns, columns,
                    term.view.begin() + static_cast<std::ptrdiff_t>(r) * columns);
    term.cursorColumn = view.cursorColumn;
    term.cursorRow = view.cursorRow;
    term.cursorVisible = view.cursorVisible;
    term.haveView = true;
    if (view.beepCount != term.beepsHeard) {
        term.beepsHeard = view.beepCount;
        beep();
    }
    if (resizePending) {
        handleResize();
        return;
    }
    if (!force && nowMs() - term.lastDraw < ThrottleMs) {
        term.drawPending = true;
        return;
    }
    draw();
}

ScreenSize terminalSize() { return term.size; }

void terminalReportResize(bool on) {
    term.reportResize = on;
    if (!on) term.resizeUnread = false;
}

bool terminalKeyPending() {
    if (!term.started) return false;
    handleResize();
    if (term.resizeUnread) return true;
    readAvailable();
    endStalledPaste();
    return keyInputHasKey(term.input, &term.keys, escapeWaitOver());
}

bool terminalWaitKey(int ms) {
    if (!term.started) return false;
    if (term.drawPending) draw();
    std::int64_t deadline = ms < 0 ? -1 : nowMs() + ms;
    for (;;) {
        handleResize();
        if (term.resizeUnread) return true;
        readAvailable();
        endStalledPaste();
        if (keyInputHasKey(term.input, &term.keys, escapeWaitOver())) return true;
        std::int64_t now = nowMs();
        int wait = -1;
        if (deadline >= 0) {
            if (now >= deadline) return false;
            wait = static_cast<int>(deadline - now);
        }
        // An unfinished sequence: wait only for its end, or for a paste's pause to end it.
        const bool pasting = keyInputInPaste(term.input);
        if (term.input.count > 0 || pasting) {
            int rest = static_cast<int>(term.lastByteAt + (pasting ? PasteWaitMs : EscapeWaitMs) - now);
            if (rest < 1) rest = 1;
            if (wait < 0 || rest < wait) wait = rest;
        }
        waitInput(wait);
    }
}

namespace {

bool isMouseKey(int code) {
    return code == KeyWheelUp || code == KeyWheelDown || code == KeyClick || code == KeyDoubleClick;
}

}  // namespace

int terminalReadKey() {
    if (!term.started) return KeyOther;
    for (;;) {
        terminalWaitKey(-1);
        int code = KeyOther;
        MouseCell cell;
        if (term.resizeUnread) {
            term.resizeUnread = false;
            code = KeyResize;
        } else if (!keyInputTake(term.input, &term.keys, escapeWaitOver(), code, &term.pasted, &cell)) {
            continue;
        }
        // Over the notice of too small a terminal the mouse points at nothing shown.
        if (isMouseKey(code) && tooSmallForScreens()) continue;
        if (code == KeyClick) code = clickKey(term.clicks, cell, monotonicMs());
        else forgetClick(term.clicks);
        term.mouseCell = isMouseKey(code) ? cell : MouseCell{};
        return code;
    }
}

MouseCell terminalMouseCell() { return term.mouseCell; }

const std::string& terminalPastedText() { return term.pasted; }

void terminalFlushKeys() {
    if (!term.started) return;
    readAvailable();
    // A sequence still arriving is dropped whole, or its tail would read as keys later.
    while (keyInputUnfinished(term.input, &term.keys) && !escapeWaitOver()) {
        int rest = static_cast<int>(term.lastByteAt + EscapeWaitMs - nowMs());
        waitInput(rest < 1 ? 1 : rest);
        handleResize();
        readAvailable();
    }
    keyInputDiscard(term.input);
}

}  // namespace tvx
