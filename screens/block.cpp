#include "screens/block.h"

#include <algorithm>
#include <optional>

#include "console/editor.h"
#include "console/console.h"
#include "engine/chars.h"
#include "engine/patterns.h"
#include "engine/startpath.h"
#include "platform/cp437.h"
#include "platform/ports.h"
#include "screens/help.h"
#include "screens/keyrow.h"
#include "screens/program.h"
#include "screens/viewer.h"

namespace tvx {

namespace {

constexpr int TextColumn = 2;     // instruction and prompt texts start here
constexpr int NameColumn = 12;    // the file name field on the box's last text row
constexpr int NameWidth = 65;     // columns (more on a wider screen); the field holds MaxFieldLength characters
constexpr int HeaderWidenColumn = 60;  // the header widens here, its counter's box at the right
constexpr int HeaderWidth = 80;
constexpr std::uint8_t FormFeed = 0x0C;

const char* const HeaderText = "TOLVENIX data from:  ";
const char* const NotMarked = "Must mark block-start and block-end first.  Press a key.";
const char* const CannotOpen = "Cannot open the block's destination!  Press any key.";
const char* const WriteProblem = "Problem with the block's destination!  Press any key.";
const char* const NameErrors = "Filename contains errors.  Must fix before continuing.";

// On a terminal larger than 80 x 25 the text area takes the rows the height adds, as on the
// main search screen, and the instruction box under it and the header widen.
struct BlockLayout {
    int columns, extra;  // the width, and the rows beyond 25
    explicit BlockLayout(const Console& con) : columns(con.columns()), extra(con.extraRows()) {}
    int lastTextRow() const { return ViewLastRow + extra; }
    int boxRow() const { return 17 + extra; }          // the instruction box's top line
    int textRow(int k) const { return 18 + extra + k; }  // its four text rows, 0 to 3
    int nameRow() const { return textRow(3); }
    int keyRow() const { return 23 + extra; }
    ViewDrawing drawing(int markFirst = 0, int markLast = 0, bool drawText = true) const {
        ViewDrawing d{false, markFirst, markLast, drawText};
        d.rows = ViewRows + extra;
        d.columns = columns;
        return d;
    }
};

// The key of the label at a clicked cell of the key row, 0 for none.
int keyOfLabelAt(const BlockLayout& l, MouseCell cell) {
    static const int bars[] = {10, 25, 38, 53, 70};
    static const int keys[] = {KeyF1, KeyF5, KeyF6, KeyF9, KeyF10, KeyEsc};
    if (cell.row + 1 != l.keyRow()) return 0;
    return keyBetweenBars(bars, keys, cell.column + 1, l.columns);
}

constexpr int WheelLines = 3;  // rows the wheel moves the text a notch

// A disk-reading error in the viewer loses the results: nothing is left to show.
bool hitLost(const Program& p) { return p.results.currentItem < 1; }

// The message-line prompt; the key that dismisses it does nothing else.
void promptMessage(Console& con, const std::string& text) {
    con.showMessage(text);
    con.flushKeyboard();
}

// Text k (0 to 3) of the instruction box, blank-padded to the frame.
void writeTextRow(Console& con, int k, const std::string& text, bool highlighted) {
    con.setColours(highlighted);
    con.writeInside(BlockLayout(con).textRow(k), text);
    con.setNormalColours();
}

void writeTextRows(Console& con, const char* const (&texts)[4], bool highlighted) {
    for (int k = 0; k < 4; ++k) writeTextRow(con, k, texts[k], highlighted);
}

void drawInstructions(Console& con) {
    static const char* const texts[4] = {
        "TO MARK A BLOCK OF TEXT AND SEND IT TO A FILE OR PRINTER:  Move the cursor",
        "using the up/down arrow keys and the PgUp/PgDn and Home/End keys.  Press F5 to",
        "mark the start, and F6 to mark the end of the block at the cursor location.",
        "Press F9 to send the block to a disk file, or F10 to send it to a printer.",
    };
    writeTextRows(con, texts, false);
}

void drawScreen(Program& p) {
    Console& con = p.console;
    const BlockLayout l(con);
    con.setNormalColours();
    con.writeWideRow(1, cp437("╔═══════════════════════════════════════════════════════════╤══════════════════╗"), HeaderWidenColumn);
    con.writeWideRow(2, cp437("║Seeking:                                                   │                  ║"), HeaderWidenColumn);
    con.writeWideRow(3, cp437("║File:                                                      │                  ║"), HeaderWidenColumn);
    con.writeWideRow(4, cp437("╙───────────────────────────────────────────────────────────┴──────────────────╜"), HeaderWidenColumn);
    con.writeWideRow(l.boxRow(), FrameTop);
    for (int k = 0; k < 4; ++k) con.writeWideRow(l.textRow(k), FrameSide);
    con.writeWideRow(l.keyRow() - 1, cp437("╟────────┬──────────────┬────────────┬──────────────┬────────────────┬─────────╢"));
    con.writeWideRow(l.keyRow(), cp437("║F1=Help │F5=Mark Start │F6=Mark End │F9=File Block │F10=Print Block │ESC=Exit ║"));
    con.writeWideRow(l.keyRow() + 1, cp437("╚════════╧══════════════╧════════════╧══════════════╧════════════════╧═════════╝"));
    con.writeCentredHighlighted(1, " BLOCK MARK/PRINT ", l.columns);
    drawInstructions(con);
    showItemCounter(con, p.results, l.columns - 13);
    showSearchText(con, p.request);
    redrawText(p);
}

void drawScreenAfresh(Program& p) {
    p.console.setNormalColours();
    p.console.clearScreen();
    drawScreen(p);
}

}  // namespace

void drawSendingTexts(Console& con, bool append, const std::string& destination) {
    static const char* const sending[4] = {
        "SENDING THE MARKED BLOCK TO:",
        "",
        "The data will scroll on the screen as it is being sent.",
        "To terminate this operation early, press ESC.",
    };
    static const char* const appending[4] = {
        "APPENDING THE MARKED BLOCK TO:", sending[1], sending[2], sending[3]};
    writeTextRows(con, append ? appending : sending, false);
    const BlockLayout l(con);
    con.gotoCell(append ? 33 : 31, l.textRow(0));
    writeShownText(con, fitPath(destination, static_cast<std::size_t>(46 + l.columns - ScreenColumns), con.pathCells()));
}

namespace {

// Every way out of a sending, and of a prompt that led to none.
void endSending() {
    restorePortTimeouts();
    setAccessMode(AccessMode::ReadOnly);
}

enum class SendResult { Done, CannotOpen, HitLost };

// The block is read from the hit's file while it goes out, so overwriting that file, by
// any of its names, writes the new one beside it and puts it in place once it is whole.
bool openFileDestination(const HostPath& host, bool append, const Hit& hit, TextStream& out) {
    if (!append && sameFile(host, hit.hostPath)) return openReplacingTextStream(host, out);
    return openTextStream(host, append, out);
}

// One sending once its destination is open: the stream and every way out of it.
struct Sending {
    Console& con;
    TextStream out;

    // The close counts like a write: it can be the first to report what the destination
    // did not take. handOver: the closing prompt has ended, so a job collected for the
    // spooler is handed over; on every other way out it is dropped.
    SendResult finish(bool written, bool handOver = false) {
        endSending();
        if (!(handOver ? finishText(out) : closeText(out))) written = false;
        if (!written) {
            con.errorBeep();
            promptMessage(con, WriteProblem);
        }
        drawInstructions(con);
        return SendResult::Done;
    }
    SendResult failed() { return finish(false); }
    // Esc typed since the last line ends the sending: what was written stays, without the
    // closing line end (a job for the spooler is dropped whole).
    bool escaped() {
        bool esc = false;
        con.readPendingKeys([&esc](int k) { esc = esc || k == KeyEsc; });
        if (esc) finish(true);
        return esc;
    }
};

// The hit whose block goes out, and its view, which steps down the block as it is sent.
struct BlockSource {
    int item;
    const Hit& hit;
    HitView& view;
    FilePos markEnd;
    int margin;  // blanks before every line
};

// What ended a sending early; none when it goes on.
using SendEnd = std::optional<SendResult>;

// The lines ahead of the block: a blank one at the short port timeout, then at the long
// one the header between blank lines.
SendEnd sendHeader(Sending& s, const BlockSource& block) {
    if (!writeTextLine(s.out, "")) return s.failed();
    if (s.escaped()) return SendResult::Done;
    setPortTimeouts(20);
    if (!writeTextLine(s.out, "") || !writeTextLine(s.out, "") ||
        !writeTextLine(s.out, blockHeaderLine(block.hit.fileName, block.margin)) || !writeTextLine(s.out, ""))
        return s.failed();
    if (s.escaped()) return SendResult::Done;
    return std::nullopt;
}

// The block's lines as the view shows them, from its first line down to its end mark.
SendEnd sendBlockLines(Program& p, Sending& s, const BlockSource& block) {
    Viewer& viewer = p.viewer;
    for (;;) {
        DrawnRow line;
        viewer.composeRow(0, nullptr, line);
        if (!writeTextLine(s.out, blockOutputLine(line, block.margin))) return s.failed();
        if (s.escaped()) return SendResult::Done;
        const FilePos before = block.view.viewPos;
        viewer.moveView(block.item, ViewAction::LineDown);  // one display line, by the layout's rule
        if (hitLost(p)) {
            endSending();
            closeText(s.out);
            return SendResult::HitLost;
        }
        // A step down that no longer moves ends the block too: an end mark beyond every
        // reachable line would otherwise repeat the last line for ever.
        if (block.view.viewPos == before) break;
        if (block.view.viewPos >= block.markEnd) {
            viewer.moveView(block.item, ViewAction::LineUp);  // the block's last line at the top
            break;
        }
        redrawText(p);
    }
    redrawText(p);
    return std::nullopt;
}

// The "Done." prompt: each F adds a form feed and each Enter a blank line, until another
// key. False when one of them was not taken.
bool offerTrailingLines(Sending& s) {
    Console& con = s.con;
    for (;;) {
        const int row = BlockLayout(con).nameRow();
        con.writeInside(row, "");
        con.delay(100);  // the blank-and-wait makes the prompt flash
        // Only the text is highlighted; the rest of the blanked row keeps the normal colours.
        con.setHighlightColours();
        con.writeAt(TextColumn, row, "Done.  \"F\" adds form-feeds, \"Enter\" adds blank lines, any other key quits.");
        con.setNormalColours();
        setPortTimeouts(1);
        int key = con.readKeyPress();
        if (key == 'F' || key == 'f') {
            if (!writeTextByte(s.out, FormFeed) || !flushText(s.out)) return false;
        } else if (key == KeyEnter) {
            if (!writeTextLine(s.out, "") || !flushText(s.out)) return false;
        } else {
            return true;
        }
    }
}

// Sends the current hit's block line by line, stepping the view down from the block's
// first line. toPrinter: to the printer port, else to the file of host path host.
SendResult sendBlock(Program& p, bool toPrinter, const HostPath& host, bool append) {
    Console& con = p.console;
    const UtilitySettings& settings = p.settings.utility;
    HitView& view = p.results.currentView();
    const BlockSource block{p.results.currentItem, p.results.currentHit(), view, view.markEnd,
                            toPrinter ? settings.printerMargin : 0};
    view.viewPos = view.markStart;
    p.viewer.show(block.item, ViewAction::Load, BlockLayout(con).drawing(0, 0, false));
    if (hitLost(p)) {
        endSending();
        return SendResult::HitLost;
    }
    redrawText(p);

    setPortTimeouts(1);
    Sending s{con, {}};
    bool opened = toPrinter ? openPortStream(settings.printerPort, s.out) : openFileDestination(host, append, block.hit, s.out);
    if (!opened) {
        endSending();
        con.errorBeep();
        promptMessage(con, CannotOpen);
        drawInstructions(con);
        return SendResult::CannotOpen;
    }
    if (SendEnd end = sendHeader(s, block)) return *end;
    if (SendEnd end = sendBlockLines(p, s, block)) return *end;
    // "Done." only follows what the destination has taken.
    if (!writeTextLine(s.out, "") || !flushText(s.out) || !commitText(s.out)) return s.failed();
    if (!offerTrailingLines(s)) return s.failed();
    con.flushKeyboard();
    con.restMessageLine();
    return s.finish(true, true);
}

// The name prompt of F9. True with a name to send to; false on Esc or an emptied name.
bool promptFileName(Program& p) {
    Console& con = p.console;
    static const char* const texts[3] = {
        "                      DISK FILE TO SEND THE TEXT BLOCK TO:",
        "Edit the suggested name below as required.  Press Enter when ready to accept",
        "the name, or press ESC to terminate this operation.",
    };
    int row = 0, width = 0;  // the field's, on the screen as it is drawn
    auto drawPrompt = [&] {
        for (int k = 0; k < 3; ++k) writeTextRow(con, k, texts[k], true);
        writeTextRow(con, 3, "FILENAME:", false);
        row = BlockLayout(con).nameRow();
        width = NameWidth + con.extraColumns();
    };
    drawPrompt();

    std::string& name = p.blockFileName;
    int cursor = FieldNotShown;
    FieldScroll scroll;
    // A suggested name longer than the field holds (a very deep start directory) cannot be
    // edited; it can still be taken or refused, so the prompt never holds the user with a
    // name that cannot be mended. It is shown by its drive and its end.
    const bool editable = fieldLength(con, name) <= MaxFieldLength;
    auto step = [&](int key, bool highlighted) {
        editField(con, {.column = NameColumn, .row = row, .columns = width, .maxLength = MaxFieldLength},
                  name, cursor, scroll, highlighted, key);
    };
    auto showName = [&](bool highlighted) {
        if (editable) {
            step(0, highlighted);
        } else {
            con.gotoCell(NameColumn, row);
            writeFieldText(con, fitFieldText(con, name, width), width);
            con.showCursor();
        }
    };
    showName(false);
    bool valid = true;
    int key = 0;
    for (;;) {
        key = con.readTextKey();
        if (key == KeyResize) {
            // The screen afresh at the new size, the prompt and the name as they stand.
            drawScreenAfresh(p);
            drawPrompt();
            if (!valid) con.writeMessageLine(NameErrors);
            showName(!valid);
            continue;
        }
        if ((key == KeyEnter || key == KeyEsc) && valid) break;
        bool editKey = key == KeyLeft || key == KeyRight || key == KeyBackspace || isTypedCharacter(key);
        if (!editable || !(editKey || key == KeyPaste)) continue;
        auto type = [&](int c) { step(c, !valid); };
        if (!pasteIntoField(con, key, nullptr, type)) type(key);
        bool nowValid = isValidBlockFileName(name);
        if (nowValid && !valid) con.restMessageLine();
        valid = nowValid;
        if (!valid) con.writeMessageLine(NameErrors);
        step(0, !valid);  // the field's colours
    }
    con.hideCursor();
    name = trimmedBlanks(name);
    return key == KeyEnter && !name.empty();
}

void sendToFile(Program& p) {
    Console& con = p.console;
    for (;;) {
        setAccessMode(AccessMode::ReadWrite);
        if (!promptFileName(p)) break;
        // A host path names its file exactly, and is shown back in the C:\ form; taken
        // again unchanged, it still names the file it was accepted as.
        AcceptedFile file = acceptedFile(p.blockFileName);
        if (!p.blockFileHost.empty() && programPathOf(p.blockFileHost).text() == file.shown) file.host = p.blockFileHost;
        p.blockFileName = file.shown;
        p.blockFileHost = file.host;
        const std::string& name = file.shown;
        bool append = false;
        if (fileExists(file.host)) {
            writeTextRow(con, 0, "The file specified below already exists.  Press \"O\" to Overwrite it, press", true);
            writeTextRow(con, 1, "\"A\" to Append this block to the end of the file, or press ESC to quit.", true);
            writeTextRow(con, 2, "", false);
            int key = 0;
            do key = con.readKey();
            while (key != KeyEsc && key != 'A' && key != 'a' && key != 'O' && key != 'o');
            if (key == KeyEsc) break;
            append = key == 'A' || key == 'a';
        }
        drawSendingTexts(con, append, name);
        if (sendBlock(p, false, file.host, append) != SendResult::CannotOpen) return;
    }
    endSending();
    drawInstructions(con);
}

void sendToPrinter(Program& p) {
    Console& con = p.console;
    const PrinterPort port = p.settings.utility.printerPort;
    const std::string quoted = std::string("\"") + portName(port) + "\"";
    writeTextRow(con, 0, "ABOUT TO SEND THE MARKED BLOCK TO THE PRINTER CONNECTED TO \"" +
                         std::string(portName(port)) + ".\"",
                 true);
    writeTextRow(con, 1, "(This destination is set in the \"Utility\" screen.)", true);
    writeTextRow(con, 2, "You may press ESC to terminate this action, or verify your printer is ready", true);
    writeTextRow(con, 3, "and then press any key other than ESC to send the data to the printer.", true);
    if (con.readKeyPress() == KeyEsc) {
        drawInstructions(con);
        return;
    }
    drawSendingTexts(con, false, quoted);
    if (!portPresent(port)) {
        con.errorBeep();
        promptMessage(con, quoted + " cannot be printed to on this system.  Press any key.");
        drawInstructions(con);
        return;
    }
    sendBlock(p, true, HostPath(), false);
}

// The screen's state between keys: the cursor's row and the size the screen was drawn at.
struct BlockCursor {
    int row;  // 5 to the text area's last
    BlockLayout drawn;
};

// The screen afresh at the terminal's size, the cursor kept on the text area.
void drawAtNewSize(Program& p, BlockCursor& c) {
    drawScreenAfresh(p);
    c.drawn = BlockLayout(p.console);
    c.row = std::min(c.row, c.drawn.lastTextRow());
}

// A click on a row of the text puts the cursor there and is then no key; on a key label it
// acts as the key.
int keyOfClick(Console& con, BlockCursor& c, const BlockLayout& l) {
    const MouseCell cell = con.mouseCell();
    if (cell.row + 1 >= ViewFirstRow && cell.row + 1 <= l.lastTextRow()) {
        c.row = cell.row + 1;
        return 0;
    }
    return keyOfLabelAt(l, cell);
}

void moveText(Program& p, ViewAction action, const BlockLayout& l) {
    p.viewer.moveView(p.results.currentItem, action, l.drawing().rows);
}

// Up and Down move the cursor, and the text once the cursor is at the area's edge.
void moveCursor(Program& p, BlockCursor& c, int key, const BlockLayout& l) {
    if (key == KeyUp && c.row > ViewFirstRow) {
        --c.row;
    } else if (key == KeyDown && c.row < l.lastTextRow()) {
        ++c.row;
    } else {
        moveText(p, viewActionOfKey(key), l);
        redrawText(p);
    }
}

// The wheel scrolls the text; the cursor keeps its row.
void scrollByWheel(Program& p, int key, const BlockLayout& l) {
    for (int n = 0; n < WheelLines && !hitLost(p); ++n)
        moveText(p, key == KeyWheelUp ? ViewAction::LineUp : ViewAction::LineDown, l);
    redrawText(p);
}

void markAtCursor(Program& p, FilePos HitView::*mark, int row) {
    p.results.currentView().*mark = lineFilePos(p, row);
    redrawText(p);
}

// F9 to a disk file, F10 to the printer; both want a marked block.
void sendMarkedBlock(Program& p, int key) {
    Console& con = p.console;
    setAccessMode(AccessMode::ReadWrite);
    if (!blockMarked(p)) {
        con.errorBeep();
        promptMessage(con, NotMarked);
        setAccessMode(AccessMode::ReadOnly);
    } else if (key == KeyF9) {
        sendToFile(p);
    } else {
        sendToPrinter(p);
    }
}

// One key of the screen. False when it leaves the screen.
bool actOnKey(Program& p, BlockCursor& c, int key) {
    Console& con = p.console;
    const BlockLayout l(con);
    if (key == KeyClick || key == KeyDoubleClick) key = keyOfClick(con, c, l);
    switch (key) {
    case KeyResize:
        drawAtNewSize(p, c);
        break;
    case KeyF1:
        showHelpTopic(con, HelpTopic::Block);
        drawAtNewSize(p, c);  // the help page may have seen a resize
        break;
    case KeyF5:
        markAtCursor(p, &HitView::markStart, c.row);
        break;
    case KeyF6:
        markAtCursor(p, &HitView::markEnd, c.row);
        break;
    case KeyUp:
    case KeyDown:
        moveCursor(p, c, key, l);
        break;
    case KeyWheelUp:
    case KeyWheelDown:
        scrollByWheel(p, key, l);
        break;
    case KeyPgUp:
    case KeyPgDn:
    case KeyHome:
    case KeyEnd:
        moveText(p, viewActionOfKey(key), l);
        redrawText(p);
        break;
    case KeyF9:
    case KeyF10:
        sendMarkedBlock(p, key);
        break;
    case KeyEsc:
        setAccessMode(AccessMode::ReadOnly);
        con.hideCursor();
        return false;
    default:
        break;
    }
    return true;
}

}  // namespace

bool blockMarked(Program& p) {
    const HitView& view = p.results.currentView();
    return view.markStart >= 0 && view.markEnd > view.markStart;
}

FilePos lineFilePos(Program& p, int row) {
    const Viewer& viewer = p.viewer;
    const ViewerCache& cache = viewer.cache();
    const FilePos viewPos = p.results.currentView().viewPos;
    const int steps = row - ViewFirstRow;
    if (!viewer.formatted()) return viewPos + RowColumns * steps;
    const LayoutText text = viewer.layoutText();
    int index = cache.topIndex;
    FilePos pos = viewPos;
    for (int k = 0; k < steps; ++k) {
        int length = nextLineLength(text, index, pos);
        // Rows below the file's last line stand for the file's end, so that an end mark
        // there takes the last line into the block.
        if (length == 0 && cache.loadedFileSize - pos <= FileBufferSize - index) return cache.loadedFileSize;
        index += length;
        pos += length;
    }
    return pos;
}

void markedRows(Program& p, int& first, int& last) {
    first = last = 0;
    const HitView& view = p.results.currentView();
    for (int row = ViewFirstRow; row <= BlockLayout(p.console).lastTextRow(); ++row) {
        FilePos at = lineFilePos(p, row);
        if (view.markStart <= at && at < view.markEnd) {
            if (first == 0) first = row;
            last = row;
        }
    }
}

void redrawText(Program& p) {
    if (hitLost(p)) return;
    int first = 0, last = 0;
    markedRows(p, first, last);
    p.viewer.show(p.results.currentItem, ViewAction::Redraw, BlockLayout(p.console).drawing(first, last));
}

std::string blockHeaderLine(const std::string& fileName, int margin) {
    std::string text = (HeaderText + fileName).substr(0, HeaderWidth);
    int n = 39 - static_cast<int>(text.size()) / 2;
    std::string line(static_cast<std::size_t>(std::max(n, 0) + std::max(margin, 0)), ' ');
    line += text;
    if (line.size() > static_cast<std::size_t>(HeaderWidth)) line.resize(HeaderWidth);
    return line;
}

std::string blockOutputLine(const std::uint8_t* cells, int margin) {
    DrawnRow row;
    composeRow(cells, nullptr, nullptr, false, row);
    return blockOutputLine(row, margin);
}

std::string blockOutputLine(const DrawnRow& row, int margin) {
    const std::string text = rowUtf8Text(row);
    if (text.empty()) return {};
    return std::string(static_cast<std::size_t>(std::max(margin, 0)), ' ') + text;
}

bool isValidBlockFileName(const std::string& typed) {
    const std::string name = trimmedBlanks(typed);
    if (name.empty()) return true;
    if (name.find_first_of("?*") != std::string::npos) return false;
    // The directory part keeps its drive and its last separator; a drive without one
    // (C:NAME) leaves "C:", which no start path is.
    const bool host = isHostPathForm(name);
    std::size_t cut = name.rfind(host ? '/' : '\\');
    if (cut == std::string::npos) cut = !host && name.size() >= 2 && name[1] == ':' ? 1 : std::string::npos;
    if (host && cut == std::string::npos) return false;  // ~, . or .. alone name directories
    std::string directory = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    // One name, not a hidden one: an output file is never a pattern.
    return isValidStartPath(directory) && (file.empty() || (file[0] != '.' && isValidNamePattern(file)));
}

void showBlockScreen(Program& p) {
    Console& con = p.console;
    if (hitLost(p)) return;
    con.hideCursor();
    drawScreenAfresh(p);
    BlockCursor c{10, BlockLayout(con)};  // the cursor on row 10 each time the screen opens
    con.gotoCell(1, c.row);

    for (;;) {
        if (hitLost(p)) {
            con.flushKeyboard();  // the key that dismissed the disk-reading error does nothing else
            return;
        }
        // A resize that a prompt of F9 or F10 took: the screen afresh at the new size.
        if (BlockLayout now(con); now.columns != c.drawn.columns || now.extra != c.drawn.extra) drawAtNewSize(p, c);
        setAccessMode(AccessMode::ReadOnly);
        con.gotoCell(1, c.row);
        con.showCursor();
        if (!actOnKey(p, c, con.readKey())) return;
    }
}

}  // namespace tvx
