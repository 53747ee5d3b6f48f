/*
 * Drives the screen that saves the current settings into a program file or a defaults file, with
 * scripted keys in place of a keyboard, and checks both the screen rows and the bytes on disk. A
 * fixture resets the program state, makes files in a temporary directory and runs the screen until
 * it returns or the keys run out; in the latter case the rows can be read as they stood. A derived
 * fixture adds a defaults file and uses file permissions to steer which file is proposed. The
 * closing tests exercise the file replacement directly, without the screen.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/filebuffer.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "platform/replace.h"
#include "screens/savedefaults.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

extern char** environ;

namespace tvx {
namespace {

using namespace test;

namespace fs = std::filesystem;

using test::deliveredBlock;

// Byte b of the text after the block's first character, as stored in block memory.
std::string field(const std::string& file, std::size_t m, int offset, int length) {
    // m is the position of the marker, and the block begins one byte before it, at m - 1. Offsets
    // count from the marker: the ten setting bytes lie at 11 to 20 and the first line field starts
    // at 42.
    return file.substr(m + static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// The settings and the access mode are global, so the state is reset before each test and the mode
// is put back to read-only after it, even when a test stopped halfway.
class SaveDefaults : public ::testing::Test {
protected:
    test::TempDir dir;

    void SetUp() override {
        test::resetProgramState();
        program().programFile = ownProgramPath();  // as taken at start
    }
    void TearDown() override { setAccessMode(AccessMode::ReadOnly); }

    std::string copyOfProgram(const std::string& name = "tolvenix") {
        std::string target = dir.host(name);
        fs::copy_file(TOLVENIX_BINARY, target);
        // Copying takes over the permissions of the source, so they are set here to a known value
        // with the owner's write bit.
        fs::permissions(target, fs::perms(0755));
        return target;
    }

    // "C" at the proposal, the name typed, Enter, then the rest.
    static std::vector<int> manualEntry(const std::string& name, std::vector<int> then) {
        // The name is closed with Enter, so the second argument holds just what is pressed after
        // the entry: {'x'} answers one message or prompt, {} leaves the screen waiting there.
        std::vector<int> keys = {'c'};
        for (int k : keysFromText(name)) keys.push_back(k);
        keys.push_back(KeyEnter);
        keys.insert(keys.end(), then.begin(), then.end());
        return keys;
    }

    // Runs the saving screen; false when the keys ran out while it waited for one.
    static bool run(const std::vector<int>& keys) {
        // A result of false is often what a test wants: the script stops at a message, and the
        // message is then read from the screen rows.
        useScriptedKeys(keys);
        try {
            saveDefaults(program());
        } catch (const KeyScriptEnded&) {
            return false;
        }
        return true;
    }

    // The row from column up to the frame's right-hand side line.
    static std::string text(int column, int row) {
        // Columns count from 1 and column 80 holds the frame, so text(4, 20) yields the 76
        // characters of columns 4 to 79.
        return rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(80 - column));
    }
    static std::string trimmed(std::string s) {
        trimTrailingBlanks(s);
        return s;
    }

    // Rows 2 to 23 keep both side lines of the frame.
    static void expectInsideFrame() {
        // Text that runs too far would overwrite the side line at index 79, which a comparison of
        // text() alone cannot show.
        for (int row = 2; row <= 23; ++row) {
            EXPECT_EQ(rowText(row)[0], '\xBA') << "row " << row;
            EXPECT_EQ(rowText(row)[79], '\xBA') << "row " << row;
        }
    }

    // A small stand-in for a program file: the delivered block among other bytes.
    std::string madeUpProgram(const std::string& relative) {
        // The block follows 3000 filler bytes and the marker is the block's second byte, so the
        // marker lies at 3001.
        return dir.file(relative, std::string(3000, 'h') + deliveredBlock() + std::string(2000, 't'));
    }
    // The tab width byte of the file's block.
    static int savedTabWidth(const std::string& host) {
        // The tab width is the second setting byte, 11 + 1 = 12 from the marker. A missing marker
        // gives -1, which no test expects, so a destroyed block cannot pass for a saved one.
        std::string content = test::readHostFile(host);
        std::size_t m = content.find(defaultsMarker());
        return m == std::string::npos ? -1 : content[m + 12];
    }

    // Two stand-ins side by side in a deep directory: NAME, whose C:\ path has exactly the
    // 80 characters of a DOS path, and NAME.new beside it.
    struct Siblings {
        std::string directory, name, held, longer;  // host paths but for the name
    };
    Siblings siblings() {
        Siblings s;
        s.name = std::string(21, 't');
        // "C:", the directory, a separator and the name.
        std::size_t deep = 80 - 2 - 1 - s.name.size();
        // The name takes 21 characters, which leaves 80 - 2 - 1 - 21 = 56 for the directory. With
        // a temporary path of 20 characters, 35 letters 'd' are added: 20 + 1 + 35 = 56. The
        // subtraction is unsigned, so the temporary path must be short enough to leave room for
        // the separator and the letters.
        s.directory = dir.dir(std::string(deep - dir.path.size() - 1, 'd'));
        // madeUpProgram() takes a path relative to the temporary directory, so that prefix and its
        // separator are stripped first.
        s.held = madeUpProgram(s.directory.substr(dir.path.size() + 1) + "/" + s.name);
        s.longer = madeUpProgram(s.directory.substr(dir.path.size() + 1) + "/" + s.name + ".new");
        // The tests on long paths rest on this length: cutting the longer sibling's path to 80
        // characters would give exactly this one.
        EXPECT_EQ(test::programPathText(s.held).size(), 80u);
        return s;
    }

    // The opening step's row: a name longer than fits beside its outcome (40 characters
    // beside "found it.", 35 beside "can't find it!") is cut for display.
    static std::string opening(const std::string& name, const std::string& outcome) {
        // Both limits fill the 76 columns inside the frame: 24 for the opening words, 3 for the
        // dots, then 35 + 14 or 40 + 9. An empty outcome takes the limit of 40, which is how the
        // row looks before the result is known.
        return "Trying to open the file " + fitPath(name, outcome == "can't find it!" ? 35 : 40) + "..." + outcome;
    }
};

// Saves a distinct set of values into a copy of the real program, checks every field at its
// offset, then shows that nothing else in the file changed and that the saved block decodes to the
// same settings.
TEST_F(SaveDefaults, WritesTheCurrentSettingsIntoACopyOfTheProgram) {
    std::string host = copyOfProgram();
    std::string before = test::readHostFile(host);
    std::size_t m = before.find(defaultsMarker());
    ASSERT_NE(m, std::string::npos);

    UtilitySettings& u = settings().utility;
    u.beepAtEnd = BeepAtEnd::Continuous;
    u.tabWidth = 8;
    u.printerPort = PrinterPort::Com3;
    u.printerMargin = 30;
    setSearchMode(2);
    u.colourScheme = 19;
    u.flagLevel = FlagLevel::None;
    u.beepOnErrors = false;
    settings().specs.searchArea = static_cast<SearchArea>(0);
    settings().specs.fileSelection = static_cast<FileSelection>(3);
    settings().specs.startPath = "C:\\DATA";
    // An empty line, one with leading blanks and one that fills all 80 characters are the edge
    // cases of a blank-padded field: leading blanks must be kept, and a full field has no padding
    // at all.
    settings().specs.skipList[0] = "";
    settings().specs.skipList[1] = "  *.BAK";
    settings().specs.scanList[0] = std::string(80, 'S');
    settings().specs.scanList[1] = "README";

    std::string name = test::programPathText(host);
    // The last key answers the closing prompt, so the screen returns by itself and run() gives
    // true.
    ASSERT_TRUE(run(manualEntry(name, {'x'})));

    EXPECT_EQ(trimmed(text(4, 20)), "Trying to open the file " + upperCase(name) + "...found it.");
    EXPECT_EQ(trimmed(text(4, 21)), "Searching for the default settings in the file...found them.");
    EXPECT_EQ(trimmed(text(4, 22)), "Default settings now successfully changed in the file.");
    EXPECT_NE(rowText(23).find("---- Press any key to return to the previous screen ----"), std::string::npos);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);

    std::string after = test::readHostFile(host);
    // The block is patched in place. A file of another size would shift everything after the block
    // and make the offsets below meaningless.
    ASSERT_EQ(after.size(), before.size());
    // The bytes stand in the order of the assignments above where the numbers make it plain: tab
    // width 8 is second, margin 30 fourth, colour scheme 19 sixth, and the file selection 3 comes
    // last.
    const char values[10] = {2, 8, 6, 30, 2, 19, 0, 3, 0, 3};
    EXPECT_EQ(field(after, m, 11, 10), std::string(values, 10));
    // Line fields start 82 bytes apart (42, 124, 206, 288, 370): 80 of text, padded with blanks,
    // and two bytes between fields that a save must not touch.
    EXPECT_EQ(field(after, m, 42, 80), "C:\\DATA" + std::string(73, ' '));
    EXPECT_EQ(field(after, m, 124, 80), std::string(80, ' '));
    EXPECT_EQ(field(after, m, 206, 80), "  *.BAK" + std::string(73, ' '));
    EXPECT_EQ(field(after, m, 288, 80), std::string(80, 'S'));
    EXPECT_EQ(field(after, m, 370, 80), "README" + std::string(74, ' '));
    // Every other byte, the block's lengths, blanks and zeros included, is as it was.
    std::string expected = before;
    for (std::size_t i = 0; i < 10; ++i) expected[m + 11 + i] = values[i];
    // The five fields were compared one by one above, so they are copied over from the saved file
    // here. What the comparison still tests is every byte outside them and outside the ten setting
    // bytes.
    for (int offset : LineFieldOffsets) expected.replace(m + static_cast<std::size_t>(offset), 80, field(after, m, offset, 80));
    EXPECT_TRUE(after == expected);

    EXPECT_EQ(fs::status(host).permissions(), fs::perms(0755));
    // One entry means that the save left no temporary file beside the program.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // The block as saved loads back as the settings that were saved.
    std::string block = after.substr(m - 1, DefaultsBlockSize);
    const int savedMode = searchMode();
    // These copies must be taken before the reset below, which wipes the settings they are
    // compared with. Without the reset, values left in memory could hide a decoder that reads
    // nothing.
    UtilitySettings saved = settings().utility;
    SearchSpecs savedSpecs = settings().specs;
    test::resetProgramState();
    settings() = decodeDefaults(reinterpret_cast<const volatile unsigned char*>(block.data()), DisplayChoice{});
    EXPECT_EQ(searchMode(), savedMode);
    EXPECT_EQ(settings().utility.colourScheme, saved.colourScheme);
    EXPECT_EQ(settings().utility.beepOnErrors, false);
    EXPECT_EQ(settings().specs.startPath, "C:\\DATA");
    EXPECT_EQ(settings().specs.skipList[1], savedSpecs.skipList[1]);
    EXPECT_EQ(settings().specs.scanList[0], savedSpecs.scanList[0]);
}

TEST_F(SaveDefaults, DeliveredSettingsAndBeepOnErrorsAsOne) {
    std::string host = copyOfProgram();
    std::string before = test::readHostFile(host);
    // No setting is changed after the reset, so the save writes the delivered values over
    // themselves and the file must come out byte for byte the same.
    ASSERT_TRUE(run(manualEntry(test::programPathText(host), {'x'})));
    std::string after = test::readHostFile(host);
    std::size_t m = after.find(defaultsMarker());
    ASSERT_NE(m, std::string::npos);
    const char delivered[10] = {0, 5, 1, 0, 1, 3, 1, 1, 1, 1};
    EXPECT_EQ(field(after, m, 11, 10), std::string(delivered, 10));
    EXPECT_TRUE(after == before);  // the delivered values saved give the delivered file
}

TEST_F(SaveDefaults, FindsTheMarkerWhereverItLies) {
    const std::string block = deliveredBlock();
    // markerAt is the position of the marker, not of the block. Several file sizes end 450 or 451
    // bytes after it, so the block only just fits.
    struct Case {
        std::size_t markerAt;
        std::size_t fileSize;
    };
    // Across the 12,000-byte boundary, at the ends of the halves, in later windows, at the
    // very start, and in a file shorter than one window.
    const Case cases[] = {{11995, 30000}, {0, 30000},      {11999, 30000}, {12000, 30000},
                          {23990, 40000}, {23995, 40000},  {36001, 50000}, {100, 600},
                          {59000, 59450}, {24000, 24451},  {47999, 48450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "marker at " << c.markerAt);
        std::string content(c.fileSize, 'x');
        // The filler repeats every 23 bytes, and 23 does not divide 12,000, so a window read from
        // a place 12,000 bytes off shows different bytes and fails the comparison with the file.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
        // The block normally goes in one byte before the marker. With the marker at 0 there is no
        // room for that first byte, so the block is put in without it.
        content.replace(c.markerAt - (c.markerAt > 0 ? 1 : 0), c.markerAt > 0 ? block.size() : block.size() - 1,
                        c.markerAt > 0 ? block : block.substr(1));
        // Replacing near the end can lengthen the string when the block reaches past it. Resizing
        // restores the file size of the case.
        content.resize(c.fileSize, 'z');
        std::string host = dir.file("made-up.bin", content);

        FileHandle file;
        ASSERT_TRUE(openExisting(HostPath(host), file));
        // Both start at values the search must overwrite: a found marker gives an index from 0 up,
        // and a search without a read error must clear the flag.
        int index = -1;
        bool ioError = true;
        // The window is static, so one buffer serves every case, and from the second case on the
        // search starts with the previous file's bytes still in it.
        static DefaultsWindow window;
        const FilePos& blockBase = window.base;
        const int& blockFill = window.fill;
        const std::uint8_t* FileBuffer = window.bytes;
        EXPECT_TRUE(findDefaultsBlock(file, defaultsMarker(), window, index, ioError));
        closeFile(file);
        EXPECT_FALSE(ioError);
        // The index counts within the window, so the place in the file is the window's base plus
        // the index.
        EXPECT_EQ(blockBase + index, static_cast<FilePos>(c.markerAt));
        // The marker has to start in the first 12,000 bytes of the 24,000-byte window. That leaves
        // the second half for the rest of the block, which must be loaded up to 450 bytes past the
        // marker. A marker at 12000 is therefore acceptable only in a window with a later base.
        EXPECT_LT(index, 12000);
        EXPECT_LE(index + 450, blockFill);
        // The window is full unless the file ends first: the 600-byte file gives a fill of 600
        // when the base is 0.
        EXPECT_EQ(blockFill, static_cast<int>(std::min<FilePos>(24000, static_cast<FilePos>(c.fileSize) - blockBase)));
        EXPECT_EQ(std::memcmp(FileBuffer, content.data() + blockBase, static_cast<std::size_t>(blockFill)), 0);
    }
}

TEST_F(SaveDefaults, AMarkerAcrossTheWindowBoundaryIsSavedInPlace) {
    std::string content(30000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
    // The block begins at 11994, which puts the marker at 11995 with its end and the settings
    // beyond the 12,000-byte boundary.
    content.replace(11994, DefaultsBlockSize, deliveredBlock());
    std::string host = dir.file("made-up.bin", content);
    settings().utility.tabWidth = 9;
    settings().specs.startPath = "C:\\WORK";
    ASSERT_TRUE(run(manualEntry(test::programPathText(host), {'x'})));
    std::string after = test::readHostFile(host);
    std::string expected = content;
    expected[11995 + 12] = 9;
    // Seven characters are enough, because the rest of this field is already blank in the
    // delivered block.
    expected.replace(11995 + 42, 7, "C:\\WORK");
    EXPECT_TRUE(after == expected);
}

TEST_F(SaveDefaults, AFileWithoutTheMarkerIsLeftAsItWas) {
    std::string content(50000, 'q');
    // The letters 'q' that follow do not complete the marker, so a search that accepted a partial
    // match would show up here.
    content.replace(20000, 10, defaultsMarker().substr(0, 10));  // one character short
    std::string host = dir.file("other.bin", content);
    EXPECT_FALSE(run(manualEntry(test::programPathText(host), {})));  // the message waits for a key
    EXPECT_EQ(trimmed(text(4, 21)), "Searching for the default settings in the file...can't find them!");
    EXPECT_EQ(trimmed(rowText(25)), "Couldn't find the settings in the file.  Press any key to continue.");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_TRUE(test::readHostFile(host) == content);

    // The key dismisses the message; the manual entry follows, and Esc leaves.
    ASSERT_TRUE(run(manualEntry(test::programPathText(host), {'x', KeyEsc})));
    EXPECT_EQ(trimmed(text(4, 9)), "                     MANUAL PROGRAM-LOCATION ENTRY:");
    EXPECT_TRUE(test::readHostFile(host) == content);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

TEST_F(SaveDefaults, AReadOnlyProgramFileCannotBeUpdated) {
    std::string host = copyOfProgram();
    // A file without write permission still passes the opening step. The failure shows in the
    // searching step, with the same message as for a missing marker.
    fs::permissions(host, fs::perms(0555));
    std::string before = test::readHostFile(host);
    EXPECT_FALSE(run(manualEntry(test::programPathText(host), {})));
    EXPECT_NE(text(4, 20).find("...found it."), std::string::npos);
    EXPECT_EQ(trimmed(text(4, 21)), "Searching for the default settings in the file...can't find them!");
    EXPECT_EQ(trimmed(rowText(25)), "Couldn't find the settings in the file.  Press any key to continue.");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_TRUE(test::readHostFile(host) == before);
}

TEST_F(SaveDefaults, ADirectoryThatCannotBeWrittenEndsInTheWriteFailure) {
    std::string sub = dir.dir("locked");
    std::string host = sub + "/tolvenix";
    fs::copy_file(TOLVENIX_BINARY, host);
    std::string before = test::readHostFile(host);
    // The directory is locked only after the copy is in it. The file itself keeps its permissions,
    // so opening and searching succeed and the save fails at the replacement, which needs to write
    // in the directory.
    fs::permissions(sub, fs::perms(0555));
    EXPECT_FALSE(run(manualEntry(test::programPathText(host), {})));
    EXPECT_NE(text(4, 21).find("...found them."), std::string::npos);
    EXPECT_EQ(trimmed(rowText(25)), "Couldn't replace the settings in the file.  Press any key to continue.");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    // Write permission on the directory is given back so that its contents can be removed after
    // the test.
    fs::permissions(sub, fs::perms(0755));
    EXPECT_TRUE(test::readHostFile(host) == before);
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
}

TEST_F(SaveDefaults, ATruncatedBlockIsNotReportedAsSaved) {
    // The file ends inside the block: patching would write past its end.
    std::string content(5000, 'k');
    // The marker is complete within these 200 bytes, but the line fields reach to 450 past it.
    // Finding the marker alone must therefore not count as finding the settings.
    content += deliveredBlock().substr(0, 200);
    std::string host = dir.file("cut.bin", content);
    EXPECT_FALSE(run(manualEntry(test::programPathText(host), {})));
    EXPECT_NE(text(4, 21).find("can't find them!"), std::string::npos);
    EXPECT_TRUE(test::readHostFile(host) == content);
}

TEST_F(SaveDefaults, ANameThatDoesNotExistLeadsBackToAnEmptyEntry) {
    std::string name = test::programPathText(dir.host("NONE"));
    EXPECT_FALSE(run(manualEntry(name, {})));
    EXPECT_EQ(trimmed(text(4, 20)), "Trying to open the file " + upperCase(name) + "...can't find it!");
    EXPECT_EQ(trimmed(rowText(25)), "Couldn't find the specified file.  Press any key to continue.");

    // After the message: the manual entry with an empty field, the cursor at its start.
    EXPECT_FALSE(run(manualEntry(name, {'x'})));
    EXPECT_EQ(trimmed(text(4, 18)), "Drive\\Path\\Filename:");
    EXPECT_EQ(trimmed(text(4, 20)), "");
    // The label takes 20 columns from column 4, so it ends at 23. One blank follows and the field
    // starts at 25.
    EXPECT_EQ(screen().cursorColumn, 25);
    EXPECT_EQ(screen().cursorRow, 18);
    EXPECT_TRUE(screen().cursorVisible);
}

TEST_F(SaveDefaults, AManualNameIsTakenInUpperCase) {
    EXPECT_FALSE(run(manualEntry("c:\\tools\\t.exe", {})));
    // The upper-case form is what the program uses and reports, while the field keeps the letters
    // as they were typed.
    EXPECT_EQ(program().programFileName, "C:\\TOOLS\\T.EXE");
    EXPECT_EQ(trimmed(text(25, 18)), "c:\\tools\\t.exe");  // shown as typed
    EXPECT_EQ(trimmed(text(4, 20)), "Trying to open the file C:\\TOOLS\\T.EXE...can't find it!");
}

// A burst of 40 characters that arrives while the manual entry waits is typed whole.
TEST_F(SaveDefaults, TheManualEntryTakesABurstWhole) {
    const std::string typed = "c:\\tools\\a_name_of_forty_characters_.exe";
    ASSERT_EQ(typed.size(), 40u);
    // The keys come in two groups: 'c' opens the manual entry, then all 40 characters are there at
    // once. run() takes one flat list, so the screen is called directly.
    useScriptedKeys(std::vector<std::vector<int>>{{'c'}, burstOf(typed)});
    EXPECT_THROW(saveDefaults(program()), KeyScriptEnded);
    EXPECT_EQ(trimmed(text(25, 18)), typed);  // the field shows 50 columns
}

TEST_F(SaveDefaults, TheProposalAndTheWaysOutWithoutSaving) {
    EXPECT_FALSE(run({}));
    EXPECT_EQ(rowText(1).substr(18, 41), " SAVING CURRENT DEFAULT SETTINGS TO DISK ");
    // The words before the path take 35 columns, which leaves 76 - 35 = 41 for it.
    EXPECT_EQ(trimmed(text(4, 9)), "The program file to be updated is: " + fitPath(ownProgramPath().text(), 41));
    EXPECT_EQ(rowText(9)[79], '\xBA');  // a long path keeps off the frame
    EXPECT_EQ(trimmed(text(4, 10)), "If OK, press Enter.  Otherwise press \"C\" to change it or ESC to quit.");
    EXPECT_FALSE(screen().cursorVisible);

    // The proposal names the running test program itself, so its bytes are kept to show that none
    // of the ways out below writes to it.
    std::string own = test::readHostFile(hostPathOf(ownProgramPath()).text());
    // Other keys are ignored at the proposal; Esc returns.
    EXPECT_TRUE(run({'x', KeyF10, KeyEsc}));
    // "c" leads to the manual entry; Enter on the empty entry returns.
    EXPECT_TRUE(run({'c', KeyEnter}));
    EXPECT_EQ(trimmed(text(4, 10)), "- You must define the location and the name of the program to be updated.");
    EXPECT_EQ(trimmed(text(4, 11)), "Please type the full drive, path, and filename of the Tolvenix program file.");
    // Esc in the manual entry returns too, also after some typing.
    EXPECT_TRUE(run({'C', 'a', 'b', KeyEsc}));
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_TRUE(test::readHostFile(hostPathOf(ownProgramPath()).text()) == own);
}

TEST_F(SaveDefaults, TheOwnPathIsUsedWhole) {
    Siblings files = siblings();
    // The sibling with the longer name has a valid block as well, so a save that went to the wrong
    // file would succeed and could only be noticed by comparing that file.
    const std::string before = test::readHostFile(files.longer);
    program().programFile = ProgramPath(test::programPathText(files.held));
    settings().utility.tabWidth = 6;
    ASSERT_TRUE(run({KeyEnter, 'x'}));
    EXPECT_EQ(trimmed(text(4, 9)), "The program file to be updated is: " + fitPath(program().programFile.text(), 41));
    EXPECT_EQ(program().programFileName, program().programFile.text());
    // After Enter at the proposal the report starts at row 13. After a manual entry it starts at
    // row 20, below the entry field.
    EXPECT_EQ(trimmed(text(4, 13)), opening(program().programFile.text(), "found it."));
    EXPECT_EQ(trimmed(text(4, 15)), "Default settings now successfully changed in the file.");
    expectInsideFrame();
    EXPECT_EQ(savedTabWidth(files.held), 6);
    EXPECT_TRUE(test::readHostFile(files.longer) == before);
}

// A path longer than DOS's 80 characters is proposed whole, shown by its drive and its end,
// and the file it names is the one patched, never its sibling of a cut name.
TEST_F(SaveDefaults, AnOwnPathLongerThanEightyCharactersIsProposedWhole) {
    Siblings files = siblings();
    // The path in use has 80 + 4 = 84 characters. Cut to 80 it would name the other sibling, which
    // exists and holds a valid block, so that is the file watched for a change.
    const std::string before = test::readHostFile(files.held);
    program().programFile = ProgramPath(test::programPathText(files.longer));
    ASSERT_GT(program().programFile.text().size(), 80u);
    settings().utility.tabWidth = 6;
    ASSERT_TRUE(run({KeyEnter, 'x'}));
    EXPECT_EQ(trimmed(text(4, 9)), "The program file to be updated is: " + fitPath(program().programFile.text(), 41));
    EXPECT_EQ(program().programFileName, program().programFile.text());
    EXPECT_EQ(trimmed(text(4, 13)), opening(program().programFile.text(), "found it."));
    EXPECT_EQ(trimmed(text(4, 15)), "Default settings now successfully changed in the file.");
    expectInsideFrame();
    EXPECT_EQ(savedTabWidth(files.longer), 6);
    EXPECT_TRUE(test::readHostFile(files.held) == before);
}

// A host path typed as the program file is taken exactly and shown back in the C:\ form;
// one that names no file exactly is not found, even beside a twin of other letter case.
TEST_F(SaveDefaults, AHostPathTypedNamesTheProgramFileExactly) {
    const std::string host = madeUpProgram("My Tools/tv");
    madeUpProgram("My Tools/TV2");
    // The home directory is the temporary one for this test, so that a typed ~ leads to the file
    // made above.
    test::Environment home("HOME", dir.path.c_str());
    settings().utility.tabWidth = 7;
    // Blanks around the typed path are dropped, while the one inside "My Tools" belongs to the
    // name and must stay.
    ASSERT_TRUE(run(manualEntry("  ~/My Tools/tv ", {'x'})));
    EXPECT_EQ(program().programFileName, test::programPathText(host));
    EXPECT_EQ(trimmed(text(25, 18)), test::programPathText(host).substr(0, 50));
    EXPECT_EQ(trimmed(text(4, 20)), opening(test::programPathText(host), "found it."));
    EXPECT_EQ(savedTabWidth(host), 7);

    settings().utility.tabWidth = 8;
    EXPECT_FALSE(run(manualEntry("~/My Tools/tv2", {})));
    EXPECT_EQ(trimmed(text(4, 20)), opening("~/My Tools/tv2", "can't find it!"));
    // 5 is the tab width of the delivered block, so the twin was not written to.
    EXPECT_EQ(savedTabWidth(dir.host("My Tools/TV2")), 5);
}

// A settings line longer than its field in the defaults block is never cut: the screen
// says which one and nothing is saved.
TEST_F(SaveDefaults, ASettingThatDoesNotFitSavesNothing) {
    const std::string host = madeUpProgram("tv");
    program().programFile = ProgramPath(test::programPathText(host));
    const std::string before = test::readHostFile(host);
    // Each case points into the live settings, so writing through the pointer changes what the
    // screen is about to save.
    struct Case {
        std::string* line;
        const char* name;
    } cases[] = {
        {&settings().specs.startPath, "The start path"},
        {&settings().specs.skipList[0], "Skip List line 1"},
        {&settings().specs.skipList[1], "Skip List line 2"},
        {&settings().specs.scanList[0], "Scan List line 1"},
        {&settings().specs.scanList[1], "Scan List line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.line = std::string(81, 'x');
        // One key is enough to get back: it answers the message and the screen returns without
        // showing a proposal. The message row must be blank again afterwards.
        EXPECT_TRUE(run({'x'}));
        EXPECT_EQ(trimmed(rowText(25)), "");
        EXPECT_TRUE(test::readHostFile(host) == before);
        // The same start without keys stops at the message, so its text can be read.
        useScriptedKeys({});
        EXPECT_THROW(saveDefaults(program()), KeyScriptEnded);
        EXPECT_EQ(trimmed(rowText(25)), std::string(c.name) + " does not fit the defaults (80 characters).  Nothing saved.");
        EXPECT_NE(rowText(1).find(" SAVING CURRENT DEFAULT SETTINGS TO DISK "), std::string::npos);
        // This also clears the way for the next case, whose line must be the only one that is too
        // long. After the loop all five lines are exactly 80 characters, and the save below
        // succeeds with them.
        c.line->assign(80, 'x');  // 80 fit
    }
    ASSERT_TRUE(run({KeyEnter, 'x'}));
    EXPECT_EQ(trimmed(text(4, 15)), "Default settings now successfully changed in the file.");
}

TEST_F(SaveDefaults, ASecondSaveInTheSameRunPatchesTheSameFile) {
    std::string host = madeUpProgram("prog/tv");
    program().programFile = ProgramPath(test::programPathText(host));
    // The second round starts from the state the first one left, so it shows that a finished save
    // changes neither the proposed path nor the ability to patch that file again.
    for (std::uint8_t tabs : {6, 7}) {
        settings().utility.tabWidth = tabs;
        ASSERT_TRUE(run({KeyEnter, 'x'}));
        EXPECT_EQ(trimmed(text(4, 9)), "The program file to be updated is: " + test::programPathText(host));
        EXPECT_EQ(trimmed(text(4, 15)), "Default settings now successfully changed in the file.");
        EXPECT_EQ(savedTabWidth(host), tabs);
    }
}

TEST_F(SaveDefaults, ATypedNameIsCutOnTheScreenOnly) {
    // The lengths lie on both sides of the display limits of 35 and 40, and 50 is as wide as the
    // entry field. The name adds up to the length: 3 for the drive, length - 7 letters, 4 for the
    // extension.
    for (int length : {35, 36, 40, 41, 50}) {
        std::string name = "C:\\" + std::string(static_cast<std::size_t>(length - 7), 'N') + ".EXE";
        SCOPED_TRACE(name);
        EXPECT_FALSE(run(manualEntry(name, {})));
        // The whole name is kept for opening the file, so the cut shown on the screen must not
        // reach it.
        EXPECT_EQ(program().programFileName, name);
        EXPECT_EQ(trimmed(text(4, 20)), opening(name, "can't find it!"));
        expectInsideFrame();
    }
}

// Rows 13 to 16 as each forced refresh showed them, each change once.
std::vector<std::vector<std::string>> reportShown;
// Called as the console's presenter. It skips refreshes that are not forced and records a set of
// rows only when it differs from the last one recorded, so repeated refreshes of the same picture
// count once.
void recordReport(const CellView& view, bool force) {
    if (!force) return;
    std::vector<std::string> rows;
    for (int row = 13; row <= 16; ++row) {
        std::string line;
        // The cells are one array, row after row, and c counts from 0, so 3 to 78 are the screen
        // columns 4 to 79 without the frame.
        for (int c = 3; c < 79; ++c) line += static_cast<char>(view.cells[(row - 1) * view.columns + c].ch);
        // Leading blanks are removed so that the centred prompt compares as plain text. A row of
        // blanks has no first character and becomes an empty string.
        std::size_t first = line.find_first_not_of(' ');
        line.erase(0, first == std::string::npos ? line.size() : first);
        trimTrailingBlanks(line);
        rows.push_back(line);
    }
    if (reportShown.empty() || reportShown.back() != rows) reportShown.push_back(rows);
}

TEST_F(SaveDefaults, EachStepIsShownBeforeItsPause) {
    std::string host = madeUpProgram("tv");
    const std::string name = test::programPathText(host);
    program().programFile = ProgramPath(name);
    // The record is global and shared with another test, so it has to be emptied before the
    // presenter is set.
    reportShown.clear();
    console().setPresenter(recordReport);
    bool ended = run({KeyEnter, 'x'});
    // The presenter is removed before any assertion can leave the test, since later tests would
    // otherwise go on recording.
    console().setPresenter(nullptr);
    ASSERT_TRUE(ended);
    const std::string opened = opening(name, "found it."), searching = "Searching for the default settings in the file...";
    const std::string changed = "Default settings now successfully changed in the file.";
    const std::string prompt = "---- Press any key to return to the previous screen ----";
    // The order is the point: the opening row appears without its outcome first, and the outcome
    // arrives together with the start of the search. A step drawn only after its pause would be
    // missing from this list.
    EXPECT_EQ(reportShown, (std::vector<std::vector<std::string>>{
                               {"", "", "", ""},  // the proposal
                               {opening(name, ""), "", "", ""},
                               {opened, searching, "", ""},
                               {opened, searching + "found them.", "", ""},
                               {opened, searching + "found them.", changed, ""},
                               {opened, searching + "found them.", changed, prompt},
                           }));
}

TEST_F(SaveDefaults, PauseLastsTwoSecondsAlsoAcrossMidnight) {
    // The three starts cover an ordinary moment, the change of the hour and midnight, where the
    // time of day falls back to zero and a plain difference of clock times would go negative.
    for (TimeOfDay start : {TimeOfDay{10, 0, 0, 0}, TimeOfDay{10, 59, 59, 50}, TimeOfDay{23, 59, 59, 0}}) {
        useFakeClock(true, start);
        std::int64_t before = monotonicMs();
        pause2s(console());
        std::int64_t waited = monotonicMs() - before;
        EXPECT_GE(waited, 2000);
        // The upper limit catches a pause that waits for a wrapped clock to catch up.
        EXPECT_LT(waited, 2100);
    }
}

// Saving where the next start reads: the user's defaults file.
class SaveToDefaultsFile : public SaveDefaults {
protected:
    test::ConfigHome config;
    std::string programCopy, programBefore;  // a stand-in program file, as it was

    void SetUp() override {
        SaveDefaults::SetUp();
        programCopy = madeUpProgram("prog/tolvenix");
        programBefore = test::readHostFile(programCopy);
        program().programFile = ProgramPath(test::programPathText(programCopy));
        readDefaultsFile(program().start);  // the place looked up as at start
        settings().utility.tabWidth = 7;
        settings().specs.startPath = "C:\\WORK";
        settings().specs.rules.includeHidden = true;
    }
    void TearDown() override {
        // Tests lock this directory. It is unlocked here as well, so that its files can be removed
        // even when a test stopped before its own clean-up.
        fs::permissions(dir.host("prog"), fs::perms(0755));
        SaveDefaults::TearDown();
    }
    std::string name() const { return test::programPathText(config.defaultsFile); }
    void writeDefaultsFile(const std::string& content) const {
        // The folder may not exist yet, because the configuration directory starts without a
        // defaults file.
        fs::create_directories(fs::path(config.defaultsFile).parent_path());
        test::writeHostFile(config.defaultsFile, content);
    }
    // The built-in block with tab width 7 and the start path C:\WORK.
    static std::string savedBlock() {
        std::string block = deliveredBlock();
        // The extra 1 at the front is the block's first byte, which precedes the marker that the
        // offsets count from. The 1 at the end selects the second setting byte.
        block[1 + SettingBytesOffset + 1] = 7;
        block.replace(1 + LineFieldOffsets[0], 7, "C:\\WORK");
        return block;
    }
    // The same with the addition after it: the rules as delivered but for hidden names.
    static std::string savedFile() {
        const char addition[DefaultsAdditionSize] = {'T', 'V', 'X', '+', 1, 1, 1 | 2 | 8 | 16};
        // The length is passed because the array has no terminating zero.
        return savedBlock() + std::string(addition, sizeof addition);
    }
    void expectProposed() const {
        // These words are one character longer than those for a program file, 36 instead of 35, so
        // the path gets 40 columns instead of 41.
        EXPECT_EQ(trimmed(text(4, 9)), "The defaults file to be updated is: " + fitPath(name(), 40));
        EXPECT_EQ(trimmed(text(4, 10)), "If OK, press Enter.  Otherwise press \"C\" to change it or ESC to quit.");
        EXPECT_EQ(trimmed(text(4, 11)), "F1 tells where the defaults live and how to go back to the built-in ones.");
    }
    std::string creating(const std::string& outcome) const {
        // The limit of 48 lets the longest outcome end at the frame: 18 + 48 + 3 + 7 for "failed!"
        // is 76.
        return "Creating the file " + fitPath(name(), 48) + "..." + outcome;
    }
};

TEST_F(SaveToDefaultsFile, AProgramFileThisUserCannotReplaceSendsTheSaveToANewDefaultsFile) {
    // The file without write bit, or its directory: either way the program file is not
    // replaceable (the bits decide for root too).
    const std::string prog = dir.host("prog");
    for (bool fileLocked : {true, false}) {
        SCOPED_TRACE(fileLocked ? "file read-only" : "directory read-only");
        // The folder is removed in each round, so both rounds have to create the folder and the
        // file anew.
        fs::remove_all(fs::path(config.defaultsFile).parent_path());
        fs::permissions(fileLocked ? programCopy : prog, fs::perms(0555));
        ASSERT_TRUE(run({KeyEnter, 'x'}));
        expectProposed();
        EXPECT_EQ(program().programFileName, name());
        // A new file has nothing to search, so the report is one row shorter than for an existing
        // one: creating, changed, prompt in rows 13 to 15.
        EXPECT_EQ(trimmed(text(4, 13)), creating("done."));
        EXPECT_EQ(trimmed(text(4, 14)), "Default settings now successfully changed in the file.");
        EXPECT_NE(rowText(15).find("---- Press any key to return to the previous screen ----"), std::string::npos);
        expectInsideFrame();
        EXPECT_EQ(accessMode(), AccessMode::ReadOnly);

        EXPECT_TRUE(test::readHostFile(config.defaultsFile) == savedFile());
        // The folder created by the save is open to its owner alone.
        EXPECT_EQ(fs::status(fs::path(config.defaultsFile).parent_path()).permissions(), fs::perms(0700));
        fs::permissions(prog, fs::perms(0755));
        fs::permissions(programCopy, fs::perms(0755));
        EXPECT_TRUE(test::readHostFile(programCopy) == programBefore);
        EXPECT_EQ(std::distance(fs::directory_iterator(prog), fs::directory_iterator()), 1);
    }

    // The next start reads what was saved.
    test::resetProgramState();
    // The reset above removed the settings from memory, so the values checked below can only come
    // from the file: it is read first, then the settings are built from what was read.
    EXPECT_EQ(readDefaultsFile(program().start), DefaultsFileState::Loaded);
    program().settings = startSettings(program().start, program().display);
    EXPECT_EQ(settings().utility.tabWidth, 7);
    EXPECT_EQ(settings().specs.startPath, "C:\\WORK");
    EXPECT_TRUE(settings().specs.rules.includeHidden);
    EXPECT_TRUE(settings().specs.rules.skipBinary);
}

TEST_F(SaveToDefaultsFile, AnExistingDefaultsFileIsProposedAndUpdatedInPlace) {
    // The program file could be replaced here, yet the defaults file is proposed, because one
    // already exists. It holds the bare block, so the update also makes it longer by the addition.
    writeDefaultsFile(deliveredBlock());
    ASSERT_TRUE(run({KeyEnter, 'x'}));
    expectProposed();
    EXPECT_EQ(trimmed(text(4, 13)), opening(name(), "found it."));
    EXPECT_EQ(trimmed(text(4, 14)), "Searching for the default settings in the file...found them.");
    EXPECT_EQ(trimmed(text(4, 15)), "Default settings now successfully changed in the file.");
    EXPECT_TRUE(test::readHostFile(config.defaultsFile) == savedFile());
    EXPECT_TRUE(test::readHostFile(programCopy) == programBefore);
}

TEST_F(SaveToDefaultsFile, CStillNamesAProgramFile) {
    writeDefaultsFile(deliveredBlock());
    // Naming a program file by hand overrides the proposal for this save, and the defaults file
    // must stay as it was.
    ASSERT_TRUE(run(manualEntry(test::programPathText(programCopy), {'x'})));
    EXPECT_EQ(trimmed(text(4, 22)), "Default settings now successfully changed in the file.");
    EXPECT_EQ(savedTabWidth(programCopy), 7);
    EXPECT_TRUE(test::readHostFile(config.defaultsFile) == deliveredBlock());
}

TEST_F(SaveToDefaultsFile, AnInvalidDefaultsFileIsLeftAsItWas) {
    // The second content is a valid block with one byte too many. A defaults file has to match as
    // a whole, unlike a program file, where the block may lie among other bytes.
    for (const std::string& content : {std::string("tabWidth = 7\n"), deliveredBlock() + " "}) {
        writeDefaultsFile(content);
        EXPECT_FALSE(run({KeyEnter}));  // the message waits for a key
        EXPECT_EQ(trimmed(text(4, 13)), opening(name(), "found it."));
        EXPECT_EQ(trimmed(text(4, 14)), "Searching for the default settings in the file...can't find them!");
        EXPECT_EQ(trimmed(rowText(25)), "Couldn't find the settings in the file.  Press any key to continue.");
        EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
        EXPECT_TRUE(test::readHostFile(config.defaultsFile) == content);
        EXPECT_TRUE(test::readHostFile(programCopy) == programBefore);
    }
}

TEST_F(SaveToDefaultsFile, AFolderThatCannotBeMadeEndsInTheManualEntry) {
    // Locking the program file makes the defaults file the one proposed, although it does not
    // exist yet.
    fs::permissions(programCopy, fs::perms(0555));
    // A plain file takes the folder's name, so the folder cannot be created. The test also checks
    // that this file is not overwritten.
    test::writeHostFile(config.dir.host("tolvenix"), "a file where the folder belongs");
    EXPECT_FALSE(run({KeyEnter}));
    EXPECT_EQ(trimmed(text(4, 13)), creating("failed!"));
    EXPECT_EQ(trimmed(rowText(25)), "Couldn't create the file.  Press any key to continue.");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    ASSERT_TRUE(run({KeyEnter, 'x', KeyEsc}));
    EXPECT_EQ(trimmed(text(4, 9)), "                     MANUAL PROGRAM-LOCATION ENTRY:");
    EXPECT_EQ(test::readHostFile(config.dir.host("tolvenix")), "a file where the folder belongs");
    fs::permissions(programCopy, fs::perms(0755));
    EXPECT_TRUE(test::readHostFile(programCopy) == programBefore);
}

TEST_F(SaveToDefaultsFile, TheProgramFileIsProposedWhenItCanBeReplacedOrThereIsNoPlace) {
    // No defaults file exists and the program file is replaceable, so the program file comes
    // first.
    EXPECT_FALSE(run({}));
    EXPECT_EQ(trimmed(text(4, 9)), "The program file to be updated is: " + test::programPathText(programCopy));
    // Without a place for a defaults file the read-only program file is proposed as ever.
    program().start.defaultsFile = HostPath();
    fs::permissions(programCopy, fs::perms(0555));
    EXPECT_FALSE(run({}));
    EXPECT_EQ(trimmed(text(4, 9)), "The program file to be updated is: " + test::programPathText(programCopy));
    fs::permissions(programCopy, fs::perms(0755));
}

// A program file that is not this user's own to change is never proposed, even where it
// could be replaced: one of another user, and one in /usr or /opt.
TEST_F(SaveToDefaultsFile, AProgramFileOfAnotherUserOrInAnInstalledPlaceIsNotProposed) {
    // Only root can give a file away, so this part runs for root alone. It separates two
    // conditions: the file may be replaced, and still it is not proposed because it belongs to
    // another user.
    if (geteuid() == 0) {
        // Root may replace any file; the copy given to nobody stays nobody's.
        ASSERT_EQ(chown(programCopy.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(mayReplaceFile(HostPath(programCopy)));
        EXPECT_FALSE(run({}));
        expectProposed();
        ASSERT_EQ(chown(programCopy.c_str(), 0, 0), 0);
    }
    // A program installed under /usr (looked at only; Esc leaves it).
    const std::string installed = fs::canonical("/usr/bin/env").string();
    ASSERT_TRUE(isInstalledPlace(HostPath(installed)));
    program().programFile = programPathOf(HostPath(installed));
    EXPECT_TRUE(run({KeyEsc}));
    expectProposed();
    // "C" still names it, or any program file.
    EXPECT_FALSE(run({'C'}));
    EXPECT_EQ(trimmed(text(4, 9)), "                     MANUAL PROGRAM-LOCATION ENTRY:");
}

TEST(InstalledPlace, UsrAndOptAndWhatLiesBelowThem) {
    struct Case {
        const char* path;
        bool installed;
    } cases[] = {
        {"/usr", true},           {"/usr/bin/tolvenix", true},      {"/usr/local/bin/tolvenix", true},
        {"/opt/tolvenix/tolvenix", true}, {"/usrlocal/tolvenix", false}, {"/optional/tolvenix", false},
        {"/home/me/.local/bin/tolvenix", false}, {"/home/me/usr/tolvenix", false}, {"/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isInstalledPlace(HostPath(c.path)), c.installed) << c.path;
}

TEST_F(SaveToDefaultsFile, F1ShowsWhereTheDefaultsLive) {
    fs::permissions(programCopy, fs::perms(0555));
    EXPECT_FALSE(run({KeyF1}));
    EXPECT_EQ(rowText(1).substr(24, 29), " SAVING DEFAULTS HELP SCREEN ");
    bool tellsPlace = false, tellsWayBack = false;
    // The texts may stand on any row of the help, so all of them are searched and rewording the
    // lines around them does not break the test.
    for (int row = 2; row <= 21; ++row) {
        tellsPlace = tellsPlace || rowText(row).find("~/.config/tolvenix/defaults") != std::string::npos;
        tellsWayBack = tellsWayBack || rowText(row).find("(rm ~/.config/tolvenix/defaults)") != std::string::npos;
    }
    EXPECT_TRUE(tellsPlace);
    EXPECT_TRUE(tellsWayBack);
    // Esc returns to the proposal, drawn again; nothing is written.
    EXPECT_FALSE(run({KeyF1, KeyEsc}));
    // After Esc the script has no more keys, so the run ends at the proposal and its rows can be
    // checked.
    expectProposed();
    EXPECT_FALSE(fs::exists(config.defaultsFile));
}

TEST_F(SaveToDefaultsFile, EachStepIsShownBeforeItsPause) {
    fs::permissions(programCopy, fs::perms(0555));
    reportShown.clear();
    console().setPresenter(recordReport);
    bool ended = run({KeyEnter, 'x'});
    console().setPresenter(nullptr);
    ASSERT_TRUE(ended);
    const std::string changed = "Default settings now successfully changed in the file.";
    const std::string prompt = "---- Press any key to return to the previous screen ----";
    // Compared with the save into an existing file, the search step is absent and "done." gets a
    // picture of its own before the settings are reported as changed.
    EXPECT_EQ(reportShown, (std::vector<std::vector<std::string>>{
                               {"", "", "", ""},  // the proposal
                               {creating(""), "", "", ""},
                               {creating("done."), "", "", ""},
                               {creating("done."), changed, "", ""},
                               {creating("done."), changed, prompt, ""},
                           }));
    fs::permissions(programCopy, fs::perms(0755));
}

TEST(ReplaceFileRange, UpdatesARunningProgram) {
    // A running executable cannot be opened for writing; the update goes around that.
    test::TempDir dir;
    std::string host = dir.host("sleeper");
    fs::copy_file("/bin/sleep", host);
    // 0751 is an unusual set of bits, so the check at the end shows that they were carried over
    // and not replaced by a default.
    fs::permissions(host, fs::perms(0751));
    std::string before = test::readHostFile(host);
    char arg0[] = "sleeper", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, environ), 0);
    // Gives the child a moment to be running, so that its file is in use as an executable when the
    // update starts.
    usleep(100000);

    setAccessMode(AccessMode::ReadWrite);
    FileHandle file;
    EXPECT_TRUE(openForUpdate(HostPath(host), file));
    closeFile(file);
    // The mode is read-only again before the replacement, which therefore has to work without the
    // global mode allowing writes.
    setAccessMode(AccessMode::ReadOnly);
    EXPECT_TRUE(replaceFileRange(HostPath(host), 1000, "PATCHED", 7));

    // The child would sleep for 30 seconds, so it is ended here, and waiting for it keeps it from
    // staying behind as a zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string after = test::readHostFile(host);
    std::string expected = before;
    expected.replace(1000, 7, "PATCHED");
    EXPECT_TRUE(after == expected);
    EXPECT_EQ(fs::status(host).permissions(), fs::perms(0751));
}

TEST(ReplaceFileRange, FollowsASymbolicLinkAndMayGrowTheFile) {
    test::TempDir dir;
    std::string real = dir.file("real.bin", "0123456789");
    fs::create_symlink(real, dir.host("link.bin"));
    // Writing 4 bytes at 8 in a file of 10 overwrites two and adds two, giving 12. The link must
    // still be a link afterwards: putting the new content in its place would leave the real file
    // unchanged.
    EXPECT_TRUE(replaceFileRange(HostPath(dir.host("link.bin")), 8, "abcd", 4));
    EXPECT_TRUE(fs::is_symlink(dir.host("link.bin")));
    EXPECT_EQ(test::readHostFile(real), "01234567abcd");
    EXPECT_FALSE(replaceFileRange(HostPath(dir.host("missing.bin")), 0, "x", 1));
}

}  // namespace
}  // namespace tvx
