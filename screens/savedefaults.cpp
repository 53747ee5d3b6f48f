#include "screens/savedefaults.h"

#include <cstring>

#include "console/editor.h"
#include "console/console.h"
#include "engine/chars.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "platform/cp437.h"
#include "platform/ports.h"
#include "platform/replace.h"
#include "screens/help.h"
#include "screens/program.h"

namespace tvx {

namespace {

const char* const ExplanationRows[5] = {
    "║  This operation will save the current default settings to the disk, so they  ║",
    "║  will automatically be set this way the next time this program is run.       ║",
    "║  The settings saved to disk will be those specified on:                      ║",
    "║  - The Search Specifications screen - search path, skip & scan lists, etc.   ║",
    "║  - The Utility Settings screen - display colors, search & display mode, etc. ║",
};

// 0: the program's own path is proposed; 2: the user types the name; 3: the user's
// defaults file is proposed.
enum EntryMode { ProposeOwnPath = 0, ManualEntry = 2, ProposeDefaultsFile = 3 };

enum class Outcome { Saved, Retry };

// The screen's texts stand at column 4 and end before the frame at column 80 (further on a
// wider screen, where the rows that name a file take the width).
constexpr std::size_t LineRoom = 76;
constexpr int EntryColumns = 50;  // the program file's field (wider with the screen); it holds MaxFieldLength
std::size_t lineRoom(const Console& con) { return LineRoom + static_cast<std::size_t>(con.extraColumns()); }
int entryColumns(const Console& con) { return EntryColumns + con.extraColumns(); }
// The field the program file's name is typed into.
FieldPlace entryPlace(const Console& con) {
    return {.column = 25, .row = 18, .columns = entryColumns(con), .maxLength = MaxFieldLength};
}
void writeLine(Console& con, int row, const std::string& text) { con.writeAt(4, row, text); }

// A failure's message on row 25 until a key, which is then discarded.
void report(Console& con, const std::string& message) {
    con.showMessage(message);
    con.flushKeyboard();
}

const std::string FileNotFound = "Couldn't find the specified file.  Press any key to continue.";
const std::string Found = "found it.", Missing = "can't find it!";

void drawSaveScreen(Console& con) {
    con.setNormalColours();
    con.clearScreen();
    con.hideCursor();
    con.writeWideRow(1, FrameTop);
    con.writeWideRow(2, cp437(ExplanationRows[0]));
    con.writeWideRow(3, cp437(ExplanationRows[1]));
    con.writeWideRow(4, FrameSide);
    for (int i = 2; i < 5; ++i) con.writeWideRow(3 + i, cp437(ExplanationRows[i]));
    for (int row = 8; row <= 23 + con.extraRows(); ++row) con.writeWideRow(row, FrameSide);
    con.writeWideRow(24 + con.extraRows(), FrameBottom);
    con.writeCentredHighlighted(1, " SAVING CURRENT DEFAULT SETTINGS TO DISK ", con.columns());
}

// The saving screen's steps, on the program's settings and the file it names.
struct SaveScreen {
    Program& program;
    std::string& programFileName;  // the file being updated
    Console& con = program.console;

    // A step's row that names the file: lead, the name, "..." and the outcome. The name is
    // cut for display only, so that the row keeps inside the frame with roomFor after it.
    void writeFileStep(int row, const std::string& lead, const std::string& outcome, const std::string& roomFor) {
        const std::string dots = "...";
        const std::size_t fits = lineRoom(con) - lead.size() - dots.size() - roomFor.size();
        writeLine(con, row, lead);
        writeShownText(con, fitPath(programFileName, fits, con.pathCells()));
        con.writeText(dots + outcome);
    }

    void writeOpening(int row, const std::string& outcome, const std::string& roomFor) {
        writeFileStep(row, "Trying to open the file ", outcome, roomFor);
    }

    // The manual entry of the program file's name. False: the user gave up (Esc, or Enter
    // on an empty entry).
    bool enterProgramFileName() {
        writeManualEntry();
        std::string entry;
        int cursor = 1;
        FieldScroll scroll{1};  // shown: the empty field waits with its cursor at its start
        con.showCursor();
        for (;;) {
            int k = con.readTextKey();
            if (k == KeyEsc) return false;
            if (k == KeyResize) {
                // Drawn afresh at the new size, the entry as it stands.
                drawSaveScreen(con);
                writeManualEntry();
                editField(con, entryPlace(con), entry, cursor, scroll, true, 0);
                continue;
            }
            if (k == KeyEnter) {
                programFileName = acceptedProgramFileName(entry);
                if (programFileName.empty()) return false;
                entry = isHostPathForm(trimmedBlanks(entry)) ? programFileName : trimmedBlanks(entry);
                int shown = FieldNotShown;
                FieldScroll fresh;
                editField(con, entryPlace(con), entry, shown, fresh, false, 0);
                con.hideCursor();
                return true;
            }
            auto type = [&](int c) { editField(con, entryPlace(con), entry, cursor, scroll, true, c); };
            if (!pasteIntoField(con, k, nullptr, type)) type(k);
        }
    }

    // The rows of the manual entry, above its field.
    void writeManualEntry() {
        writeLine(con, 9, "                     MANUAL PROGRAM-LOCATION ENTRY:");
        writeLine(con, 10, "- You must define the location and the name of the program to be updated.");
        writeLine(con, 11, "Please type the full drive, path, and filename of the Tolvenix program file.");
        writeLine(con, 12, "Typical entries would be:");
        writeLine(con, 13, "  C:\\TOLVENIX.EXE  (if the program is in the hard disk's root directory)");
        writeLine(con, 14, "  C:\\TOOLS\\T.EXE  (if it's renamed T.EXE and is in the TOOLS subdirectory)");
        writeLine(con, 16, "Type the drive\\path\\filename here (uppercase/lowercase OK, backspace to fix");
        writeLine(con, 17, "errors).  Press Enter when done, or ESC to quit this operation entirely:");
        writeLine(con, 18, "Drive\\Path\\Filename: ");
    }

    // A C:\ name is taken in upper case; a host path exactly, shown back in the C:\ form
    // when that names the very file (it exists under that name), else as typed, so that it
    // is looked up exactly and not found.
    static std::string acceptedProgramFileName(const std::string& entry) {
        const std::string typed = trimmedBlanks(entry);
        if (!isHostPathForm(typed)) return upperCase(typed);
        const AcceptedFile file = acceptedFile(typed);
        return fileExists(file.host) ? file.shown : typed;
    }

    // The last step: the report of success and the closing prompt.
    Outcome reportSaved(int row) {
        writeLine(con, row, "Default settings now successfully changed in the file.");
        pause2s(con);
        con.writeCentredHighlighted(row + 1, "---- Press any key to return to the previous screen ----", con.columns());
        con.hideCursor();
        con.waitForKey();
        con.flushKeyboard();
        return Outcome::Saved;
    }

    // How the block is found in an open file (findCompleteBlock, findDefaultsFileBlock).
    using BlockFinder = bool (*)(FileHandle& file, DefaultsWindow& window, int& index, bool& ioError);

    // Steps 5 to 9: open, search, patch, write back. Retry: a failure was shown and the
    // manual entry comes next.
    Outcome updateFile(int row, BlockFinder find) {
        writeOpening(row, "", Found);
        pause2s(con);
        // The name is resolved once, so that every step below works on the same file.
        const HostPath host = hostPathOfTyped(programFileName);
        if (!fileExists(host)) {
            // The longer outcome may need the name cut shorter.
            writeOpening(row, Missing, Missing);
            report(con, FileNotFound);
            return Outcome::Retry;
        }
        con.writeText(Found);

        setAccessMode(AccessMode::ReadWrite);
        FileHandle file;
        bool opened = openForUpdate(host, file);
        writeLine(con, row + 1, "Searching for the default settings in the file...");
        pause2s(con);
        int index = 0;
        bool ioError = false;
        DefaultsWindow window;  // the update's own window of the file
        bool found = opened && find(file, window, index, ioError);
        if (!found) {
            con.writeText("can't find them!");
            if (opened) closeFile(file);
            setAccessMode(AccessMode::ReadOnly);
            report(con, "Couldn't find the settings in the file.  Press any key to continue.");
            return Outcome::Retry;
        }
        con.writeText("found them.");
        pause2s(con);

        encodeDefaults(program.settings, window.bytes + index);
        int count = window.fill;
        if (find == findDefaultsFileBlock) {
            // The user's defaults file (the block at its first byte) takes the addition after the block.
            encodeDefaultsAddition(program.settings, window.bytes + DefaultsBlockSize);
            count = DefaultsBlockSize + DefaultsAdditionSize;
        }
        // The window read last goes back where it came from, patches included.
        if (!replaceFileRange(host, window.base, window.bytes, count)) {
            closeFile(file);
            setAccessMode(AccessMode::ReadOnly);
            report(con, "Couldn't replace the settings in the file.  Press any key to continue.");
            return Outcome::Retry;
        }
        closeFile(file);
        setAccessMode(AccessMode::ReadOnly);
        return reportSaved(row + 2);
    }

    Outcome updateProgramFile(int row) { return updateFile(row, findCompleteBlock); }

    // The user's defaults file: updated like a program file when it is there, else made new
    // from the built-in block with the current settings written into it.
    Outcome saveToDefaultsFile(int row) {
        const HostPath& defaultsFile = program.start.defaultsFile;
        if (entryExists(defaultsFile)) return updateFile(row, findDefaultsFileBlock);
        const std::string creating = "Creating the file ", done = "done.", failed = "failed!";
        writeFileStep(row, creating, "", failed);
        pause2s(con);
        // The built-in block, its marker at index 1, with the current settings in it.
        std::uint8_t block[DefaultsBlockSize + DefaultsAdditionSize];
        for (int i = 0; i < DefaultsBlockSize; ++i) block[i] = DefaultsBlock[i];
        encodeDefaults(program.settings, block + 1);
        encodeDefaultsAddition(program.settings, block + DefaultsBlockSize);
        setAccessMode(AccessMode::ReadWrite);
        bool written = writeNewFile(defaultsFile, block, sizeof block);
        setAccessMode(AccessMode::ReadOnly);
        if (!written) {
            con.writeText(failed);
            report(con, "Couldn't create the file.  Press any key to continue.");
            return Outcome::Retry;
        }
        con.writeText(done);
        pause2s(con);
        return reportSaved(row + 1);
    }

    // The next start reads the user's defaults file when it is there, so a save goes there
    // then; and there too when the program file is not this user's own to change: one this
    // user cannot replace, one of another user (root's save would rewrite an installed
    // program for everyone), or one in /usr or /opt, which a package manager checks and a
    // reinstall overwrites. "C" still reaches any program file.
    bool proposesDefaultsFile(const ProgramPath& ownPath) const {
        const HostPath& defaults = program.start.defaultsFile;
        if (defaults.empty() || programPathOf(defaults).empty()) return false;
        if (entryExists(defaults)) return true;
        const HostPath own = hostPathOf(ownPath);
        return !mayReplaceFile(own) || !isUsersOwnProgramFile(own);
    }
};

}  // namespace

void saveDefaults(Program& program) {
    Console& con = program.console;
    SaveScreen screen{program, program.programFileName};
    std::string& programFileName = program.programFileName;
    const ProgramPath& ownPath = program.programFile;
    // A settings line longer than its field in the block is never cut: nothing is saved.
    if (const char* setting = settingThatDoesNotFit(program.settings)) {
        drawSaveScreen(con);
        report(con, std::string(setting) + " does not fit the defaults (" + std::to_string(LineFieldLength) +
               " characters).  Nothing saved.");
        return;
    }
    // The platform always knows the program's own path; should it ever not, the user
    // types the name. The path is used whole, whatever its length, and only shown cut.
    EntryMode mode = screen.proposesDefaultsFile(ownPath) ? ProposeDefaultsFile
                     : ownPath.empty()                    ? ManualEntry
                                                          : ProposeOwnPath;
    for (;;) {
        drawSaveScreen(con);
        if (mode != ManualEntry) {
            const bool defaultsFile = mode == ProposeDefaultsFile;
            const std::string proposed = (defaultsFile ? programPathOf(program.start.defaultsFile) : ownPath).text();
            // A path longer than the row is shown by its drive and its end.
            const std::string label =
                defaultsFile ? "The defaults file to be updated is: " : "The program file to be updated is: ";
            writeLine(con, 9, label);
            writeShownText(con, fitPath(proposed, lineRoom(con) - label.size(), con.pathCells()));
            writeLine(con, 10, "If OK, press Enter.  Otherwise press \"C\" to change it or ESC to quit.");
            writeLine(con, 11, "F1 tells where the defaults live and how to go back to the built-in ones.");
            int k;
            do k = con.readKey();
            while (k != KeyEnter && k != 'C' && k != 'c' && k != KeyEsc && k != KeyF1 && k != KeyResize);
            if (k == KeyResize) continue;  // drawn afresh at the new size
            if (k == KeyEsc) {
                con.flushKeyboard();
                return;
            }
            if (k == KeyF1) {
                showHelpTopic(con, HelpTopic::SaveDefaults);
                continue;
            }
            if (k != KeyEnter) {
                mode = ManualEntry;
                con.flushKeyboard();
                continue;
            }
            programFileName = proposed;
        } else {
            if (!screen.enterProgramFileName()) return;
        }
        Outcome outcome = mode == ProposeDefaultsFile ? screen.saveToDefaultsFile(13)
                                                      : screen.updateProgramFile(mode == ProposeOwnPath ? 13 : 20);
        if (outcome == Outcome::Saved) return;
        mode = ManualEntry;
    }
}

void pause2s(Console& con) {
    constexpr std::int64_t HundredthsPerDay = 24LL * 60 * 60 * 100;
    auto hundredths = [] {
        TimeOfDay t = timeOfDay();
        return ((t.hour * 60LL + t.minute) * 60 + t.second) * 100 + t.hundredths;
    };
    const std::int64_t start = hundredths();
    // Counted as time gone by, so a pause across midnight ends after two seconds too.
    for (;;) {
        std::int64_t gone = hundredths() - start;
        if (gone < 0) gone += HundredthsPerDay;
        if (gone >= 200) return;
        con.delay(10);
    }
}

}  // namespace tvx
