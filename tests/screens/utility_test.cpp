/*
 * Drives the utility settings screen with scripted keys, then checks the console's cells and the
 * stored settings. The fixture starts a test from reset program state, with the printer ports
 * pointed at a missing device and PATH at an empty directory. Its run() queues the keys and calls
 * the screen: true means the screen was left with the script used up, false often means the keys
 * ended part-way. A script that ends early is a tool here, because it freezes the screen in the
 * middle of a change so that the field, the highlighting and the instructions can be read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/settings.h"
#include "platform/cp437.h"
#include "platform/ports.h"
#include "screens/utility.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

class UtilityScreen : public ::testing::Test {
protected:
    // No printer of any kind: neither a port's device nor a spooler on PATH.
    test::TempDir nothing;
    // Declared after nothing because its initialiser reads nothing.path. Members are built in
    // declaration order and destroyed in reverse, so the PATH override also goes before the
    // directory does.
    test::Environment path{"PATH", nothing.path.c_str()};

    void SetUp() override {
        test::resetProgramState();
        noDevices();
    }
    // The port devices are set through a free function and not held by the fixture, so they have
    // to be put back here or they would carry over into later tests.
    void TearDown() override { resetPortDevices(); }
    void noDevices() {
        // The name lies in the empty temporary directory and is not created, so opening or looking
        // up the port's device finds nothing.
        for (int port = 1; port <= PortCount; ++port) setPortDevice(port, nothing.host("no-device"));
    }

    // Runs the screen on the keys; returns false when the keys ran out before it was left.
    static bool run(const std::vector<int>& keys) {
        // The script must be queued before the screen is called, since the screen takes its keys
        // from there.
        useScriptedKeys(keys);
        try {
            showUtilityScreen(program());
        } catch (const KeyScriptEnded&) {
            // The exception unwinds out of the screen, but what it has drawn and stored so far
            // stays, and callers that expect false go on to inspect it.
            return false;
        }
        // Leaving too early counts as failure as well: {KeyEsc, 'x'} leaves on the Esc with one
        // key unused and gives false.
        return scriptedKeysLeft() == 0;
    }

    static std::string at(int column, int row, int width) {
        // Columns count from 1 and the string from 0, so at(33, 10, 46) takes characters 32 to 77
        // of row 10.
        return rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width));
    }
};

TEST_F(UtilityScreen, DrawsTheWholeScreenWithTheDeliveredSettings) {
    ASSERT_TRUE(run({KeyEsc}));
    const char* const expected[24] = {
        "╔═══════════╤════════════════ UTILITY SETTINGS ════════════════════════════════╗",
        "║ F1 = Help │                                                                  ║",
        "╟───────────┴──────────────────┐                                               ║",
        "║ F2 = Beep at end of a search │ No                                            ║",
        "║─────────────────────┬────────┘                                               ║",
        "║ F3 = Beep on errors │ Yes                                                    ║",
        "╟─────────────────────┴───────────────┐                                        ║",
        "║ F4 = Expand tabs to how many spaces │ 5                                      ║",
        "╟───────────────────────┬─────────────┘                                        ║",
        "║ F5 = Printer Location │ LPT1  not on this system                             ║",
        "╟───────────────────────┴─────────┐                                            ║",
        "║ F6 = Printer left-margin offset │  0                                         ║",
        "╟──────────────────────────────┬──┘                                            ║",
        "║ F7 = Search and display mode │ Formatted - find multiple matches per file    ║",
        "╟──────────────────────────────┴──────────────┐                                ║",
        "║ F8 = Flagging matched text in reverse video │ Flag medium & strong matches   ║",
        "╟───────────────────────────────────┬─────────┘                                ║",
        "║ F9 = Text/background color select │ 3: Yellow/blue                           ║",
        "╟───────────────────────────────────┴────────────────────────┐                 ║",
        "║ F10 = Save all as new \"default\" settings (see Help notes!) │                 ║",
        "╠════════════════════════════════════════════════════════════╧═════════════════╣",
        "║             Press a function key to select the indicated setting.            ║",
        "║ --------------- Press ESC to return to the Main Search Screen -------------- ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
    };
    // The expected rows are UTF-8, where a frame character takes several bytes; cp437() turns them
    // into one byte per column, as rowText() gives them.
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(rowText(row), cp437(expected[row - 1])) << "row " << row;
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    // Scheme 3: normal 0x1E, highlight 0x71; only the title is highlighted at rest.
    EXPECT_EQ(cellAttr(30, 1), 0x71);
    EXPECT_EQ(cellAttr(47, 1), 0x71);
    // The title with its blanks fills 18 columns, 30 to 47, so column 29 is the last frame
    // character before it and must stay normal.
    EXPECT_EQ(cellAttr(29, 1), 0x1E);
    for (int row : {4, 6, 8, 10, 12, 14, 16, 18, 22, 23}) EXPECT_EQ(cellAttr(3, row), 0x1E) << "row " << row;
    EXPECT_FALSE(screen().cursorVisible);
}

// Steps a setting one key further per run and checks the value after every step, the wrap at both
// ends of the ranges, the field as drawn, and that Enter keeps the result.
TEST_F(UtilityScreen, EachSettingStepsAlongItsCycle) {
    struct Case {
        int key;        // the setting's F-key
        int start;
        int direction;  // KeyUp or KeyDown
        std::vector<int> values;  // after each step
        int row, column;
        // Trailing blanks are part of the check: "Once" is padded to the ten columns of
        // "Continuous", so remains of a longer value would be noticed.
        std::string shown;  // the field after the last step
    };
    // The F7 cycle does not follow the numbers: Up goes 0, 2, 1, 3 and back to 0, and Down goes
    // the other way round.
    const Case cases[] = {
        {KeyF7, 0, KeyUp, {2, 1, 3, 0}, 14, 34, "Stream - find multiple matches per file       "},
        {KeyF7, 0, KeyDown, {3, 1, 2, 0}, 14, 34, "Stream - find multiple matches per file       "},
        {KeyF7, 1, KeyUp, {3}, 14, 34, "Formatted - find one (the best) match per file"},
        {KeyF4, 9, KeyUp, {1}, 8, 41, "1"},
        {KeyF4, 1, KeyDown, {9}, 8, 41, "9"},
        {KeyF6, 0, KeyDown, {30}, 12, 37, "30"},
        {KeyF6, 30, KeyUp, {0}, 12, 37, " 0"},
        {KeyF6, 4, KeyUp, {5}, 12, 37, " 5"},
        {KeyF2, 0, KeyUp, {1, 2, 0}, 4, 34, "No        "},
        {KeyF2, 0, KeyDown, {2}, 4, 34, "Continuous"},
        {KeyF2, 2, KeyDown, {1}, 4, 34, "Once      "},
        {KeyF5, 7, KeyUp, {0}, 10, 27, "NONE"},
        {KeyF5, 0, KeyDown, {7}, 10, 27, "COM4"},
        {KeyF5, 3, KeyUp, {4}, 10, 27, "COM1"},
        {KeyF8, 3, KeyUp, {0}, 16, 49, "Flag all matches             "},
        {KeyF8, 0, KeyDown, {3}, 16, 49, "Flag no matches at all       "},
        {KeyF8, 1, KeyUp, {2}, 16, 49, "Flag only strong matches     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "F" << c.key << " from " << c.start);
        auto value = [&]() -> int {
            switch (c.key) {
            case KeyF2: return static_cast<int>(settings().utility.beepAtEnd);
            case KeyF4: return settings().utility.tabWidth;
            case KeyF5: return portNumber(settings().utility.printerPort);
            case KeyF6: return settings().utility.printerMargin;
            case KeyF7: return searchMode();
            // Stands for F8, the one key in the table without a case of its own. A row for a
            // further key needs a case here and in startAgain, or it would test the flag level
            // instead.
            default: return static_cast<int>(settings().utility.flagLevel);
            }
        };
        // Every run replays the script from its F-key, so the start value has to be restored
        // first. For F7 from 0, the second run sends Up twice and must reach 1 by way of 2;
        // without the reset it would step on from 2.
        auto startAgain = [&] {
            test::resetProgramState();
            switch (c.key) {
            case KeyF2: settings().utility.beepAtEnd = static_cast<BeepAtEnd>(c.start); break;
            case KeyF4: settings().utility.tabWidth = static_cast<std::uint8_t>(c.start); break;
            case KeyF5: settings().utility.printerPort = static_cast<PrinterPort>(c.start); break;
            case KeyF6: settings().utility.printerMargin = static_cast<std::int16_t>(c.start); break;
            case KeyF7: setSearchMode(c.start); break;
            default: settings().utility.flagLevel = static_cast<FlagLevel>(c.start); break;
            }
        };
        // One step more each time: the script runs out while the next choice key is awaited.
        std::vector<int> keys = {c.key};
        for (int expected : c.values) {
            keys.push_back(c.direction);
            startAgain();
            EXPECT_FALSE(run(keys));
            // No Enter has been sent yet, so this holds only if a step writes the setting at once.
            EXPECT_EQ(value(), expected);
        }
        EXPECT_EQ(at(c.column, c.row, static_cast<int>(c.shown.size())), c.shown);
        // Enter ends the change and keeps the value; Esc leaves the screen.
        int reached = value();
        // The script still holds the F-key and all the steps, so the last run repeats the full
        // cycle and then closes it. The value reached is saved beforehand because startAgain()
        // overwrites it.
        keys.push_back(KeyEnter);
        keys.push_back(KeyEsc);
        startAgain();
        EXPECT_TRUE(run(keys));
        EXPECT_EQ(value(), reached);
    }
}

TEST_F(UtilityScreen, WhereThePrinterPortPrintsStandsBesideIt) {
    using Spooler = test::StandInSpooler;
    const std::string longName(60, 'd');
    struct {
        const char* name;
        // 0 is NONE, 1 to 3 are LPT1 to LPT3 and 4 to 7 are COM1 to COM4, so 6 is COM3.
        int port;
        const char* command;      // a spooler on PATH, or nullptr
        const char* destination;  // TOLVENIX_LPT2 and TOLVENIX_LPT3
        bool device;              // a device at the port
        std::string note;         // "device" is followed by the device's path
    } cases[] = {
        {"NONE", 0, "lp", nullptr, false, ""},
        {"LPT1 to the default", 1, "lp", nullptr, false, "spooler lp, default destination"},
        {"LPT2 named", 2, "lp", "office", false, "spooler lp, destination office"},
        {"LPT3 by lpr", 3, "lpr", "back room", false, "spooler lpr, destination back room"},
        {"LPT2 not named", 2, "lp", nullptr, false, "not on this system"},
        {"LPT1 without a spooler", 1, nullptr, nullptr, false, "not on this system"},
        {"LPT1's device", 1, "lp", nullptr, true, "device "},
        {"COM3", 6, "lp", "office", false, "not on this system"},
        {"a long destination", 2, "lp", longName.c_str(), false, ("spooler lp, destination " + longName).substr(0, 46)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Spooler> spooler;
        if (c.command) spooler = std::make_unique<Spooler>(Spooler::Behaviour::Records, c.command);
        noDevices();
        std::unique_ptr<test::StandInPrinter> printer;
        // The device case keeps lp on PATH too, so it also shows that a device at the port takes
        // precedence over a spooler.
        if (c.device) printer = std::make_unique<test::StandInPrinter>(c.port);
        test::Environment lpt2("TOLVENIX_LPT2", c.destination), lpt3("TOLVENIX_LPT3", c.destination);
        test::resetProgramState();
        settings().utility.printerPort = static_cast<PrinterPort>(c.port);
        ASSERT_TRUE(run({KeyEsc}));
        std::string note = c.note;
        if (printer) note += printer->slavePath;
        // The note has 46 columns, 33 to 78. "spooler lp, destination " takes 24 of them, which
        // leaves 22 for the long name. A note in the table must not exceed 46 characters, because
        // the padding is an unsigned subtraction.
        EXPECT_EQ(at(33, 10, 46), note + std::string(46 - note.size(), ' '));
        // Columns 79 and 80: a long note must stop before the blank and the frame.
        EXPECT_EQ(rowText(10).substr(78), cp437(" ║"));
        EXPECT_EQ(cellAttr(33, 10), 0x1E);
    }
    // A step to another port writes its note over the one before.
    Spooler spooler;
    test::Environment lpt2("TOLVENIX_LPT2", nullptr);
    test::resetProgramState();
    // Starts from the delivered LPT1, so one Up reaches LPT2, which has no destination named and
    // therefore gets the shorter note although a spooler exists.
    EXPECT_FALSE(run({KeyF5, KeyUp}));
    EXPECT_EQ(rowText(10), cp437("║ F5 = Printer Location │ LPT2  not on this system                             ║"));
}

TEST_F(UtilityScreen, BeepOnErrorsTogglesOnUpAndDown) {
    EXPECT_FALSE(run({KeyF3, KeyUp}));
    EXPECT_FALSE(settings().utility.beepOnErrors);
    EXPECT_EQ(at(25, 6, 3), "No ");
    test::resetProgramState();
    EXPECT_FALSE(run({KeyF3, KeyUp, KeyDown}));
    EXPECT_TRUE(settings().utility.beepOnErrors);
    EXPECT_EQ(at(25, 6, 3), "Yes");
    test::resetProgramState();
    // From the delivered Yes, three steps give No, Yes, No. The first Esc ends the change and the
    // second leaves the screen.
    EXPECT_TRUE(run({KeyF3, KeyDown, KeyDown, KeyDown, KeyEsc, KeyEsc}));
    EXPECT_FALSE(settings().utility.beepOnErrors);
}

TEST_F(UtilityScreen, EscKeepsTheNewValueAndASecondEscLeaves) {
    EXPECT_TRUE(run({KeyF2, KeyUp, KeyEsc, KeyEsc}));
    EXPECT_EQ(static_cast<int>(settings().utility.beepAtEnd), 1);
    test::resetProgramState();
    // After the first Esc the screen is at rest again: a further F-key starts a new change.
    EXPECT_TRUE(run({KeyF4, KeyDown, KeyEsc, KeyF4, KeyDown, KeyEnter, KeyEsc}));
    // The delivered width is 5: the first change brings it to 4, the second to 3, so the value
    // kept by Esc is where the next change begins.
    EXPECT_EQ(settings().utility.tabWidth, 3);
}

TEST_F(UtilityScreen, TheSettingBeingChangedAndTheInstructionsAreHighlighted) {
    EXPECT_FALSE(run({KeyF7}));
    EXPECT_EQ(cellAttr(3, 14), 0x71);
    EXPECT_EQ(cellAttr(30, 14), 0x71);
    // Row 12 is the F6 label, which shows that the highlight is confined to the setting being
    // changed.
    EXPECT_EQ(cellAttr(3, 12), 0x1E);
    EXPECT_EQ(cellAttr(34, 14), 0x1E);  // the value stays in the normal colours
    EXPECT_EQ(at(2, 22, 78), " The UpArrow and Downarrow keys scroll through all allowed choices.           ");
    EXPECT_EQ(at(2, 23, 78), " Press Enter or ESC when done.                                                ");
    EXPECT_EQ(cellAttr(2, 22), 0x71);
    EXPECT_EQ(cellAttr(79, 23), 0x71);

    test::resetProgramState();
    // Enter ends the change but nothing leaves the screen, so the run still gives false and the
    // console shows the screen at rest again.
    EXPECT_FALSE(run({KeyF7, KeyUp, KeyEnter}));
    EXPECT_EQ(cellAttr(3, 14), 0x1E);
    EXPECT_EQ(at(2, 22, 78), "             Press a function key to select the indicated setting.            ");
    EXPECT_EQ(cellAttr(2, 22), 0x1E);
}

TEST_F(UtilityScreen, TheColourSchemeRedrawsTheScreenAtEveryStep) {
    EXPECT_FALSE(run({KeyF9, KeyUp}));
    EXPECT_EQ(settings().utility.colourScheme, 4);
    // Scheme 4: normal 0x71, highlight 0x17; the whole screen is in the new colours.
    EXPECT_EQ(cellAttr(1, 2), 0x71);
    // The bottom right corner: the frame is recoloured along with the text.
    EXPECT_EQ(cellAttr(80, 24), 0x71);
    EXPECT_EQ(cellAttr(34, 14), 0x71);
    EXPECT_EQ(cellAttr(30, 1), 0x17);
    EXPECT_EQ(cellAttr(3, 18), 0x17);   // the F9 label stays highlighted
    EXPECT_EQ(cellAttr(2, 22), 0x17);   // and so do the editing instructions
    EXPECT_EQ(at(2, 22, 20), " The UpArrow and Dow");
    EXPECT_EQ(at(39, 18, 21), "4: Blue/gray         ");

    test::resetProgramState();
    EXPECT_TRUE(run({KeyF9, KeyUp, KeyEnter, KeyEsc}));
    EXPECT_EQ(cellAttr(3, 18), 0x71);
    EXPECT_EQ(cellAttr(2, 22), 0x71);

    test::resetProgramState();
    settings().utility.colourScheme = 0;
    EXPECT_FALSE(run({KeyF9, KeyDown}));
    EXPECT_EQ(settings().utility.colourScheme, 19);
    EXPECT_EQ(at(39, 18, 21), "19: Yellow/black     ");
    // There is no reset in between: the run starts from the 19 that the one before stored, and Up
    // wraps it to 0.
    EXPECT_FALSE(run({KeyF9, KeyUp}));
    EXPECT_EQ(settings().utility.colourScheme, 0);
}

TEST_F(UtilityScreen, KeysTypedAheadDuringTheSchemeChangeAreDiscarded) {
    // The inner lists group keys that are typed together. The first Up moves scheme 3 to 4 and the
    // two waiting behind it are dropped; if they counted, the result would be 6. Enter and Esc
    // come in later groups and must survive, or the script would run out and the exception would
    // fail the test.
    useScriptedKeys(std::vector<std::vector<int>>{{KeyF9}, {KeyUp, KeyUp, KeyUp}, {KeyEnter}, {KeyEsc}});
    showUtilityScreen(program());
    EXPECT_EQ(settings().utility.colourScheme, 4);
}

TEST_F(UtilityScreen, AValueOutsideItsRangeShowsNothing) {
    // The values set here lie just outside their cycles: 3 after 0 to 2, port 8 after 7, mode -1
    // before 0 and flag level 4 after 3.
    UtilitySettings& u = settings().utility;
    u.beepAtEnd = static_cast<BeepAtEnd>(3);
    u.printerPort = static_cast<PrinterPort>(8);
    setSearchMode(-1);
    u.flagLevel = static_cast<FlagLevel>(4);
    ASSERT_TRUE(run({KeyEsc}));
    EXPECT_EQ(at(34, 4, 10), std::string(10, ' '));
    EXPECT_EQ(at(27, 10, 4), std::string(4, ' '));
    EXPECT_EQ(at(34, 14, 46), std::string(46, ' '));
    EXPECT_EQ(at(49, 16, 29), std::string(29, ' '));
    // A step brings each back into its cycle.
    ASSERT_TRUE(run({KeyF2, KeyUp, KeyEnter, KeyF5, KeyUp, KeyEnter, KeyF7, KeyDown, KeyEnter,
                     KeyF8, KeyUp, KeyEnter, KeyEsc}));
    EXPECT_EQ(static_cast<int>(u.beepAtEnd), 0);
    EXPECT_EQ(portNumber(u.printerPort), 0);
    EXPECT_EQ(static_cast<int>(u.flagLevel), 0);
    // For the search mode just the range is checked, not which of the four modes the step lands
    // on.
    EXPECT_GE(searchMode(), 0);
    EXPECT_LE(searchMode(), 3);
    EXPECT_EQ(at(27, 10, 4), "NONE");
}

TEST_F(UtilityScreen, OtherKeysAreIgnoredAndF10AndF1ComeBackToTheScreen) {
    // F10 opens the saving screen (Esc there returns); F1 the help (Esc returns).
    EXPECT_TRUE(run({'x', KeyEnter, KeyUp, KeyF10, KeyEsc, KeyF1, KeyEsc, KeyEsc}));
    EXPECT_EQ(rowText(1).substr(29, 18), " UTILITY SETTINGS ");
    EXPECT_EQ(at(3, 20, 3), "F10");
    // A default-constructed UtilitySettings holds the delivered values, so the comparison shows
    // that the Up pressed at rest changed none of these fields.
    UtilitySettings delivered;
    EXPECT_EQ(settings().utility.layout, delivered.layout);
    EXPECT_EQ(settings().utility.matches, delivered.matches);
    EXPECT_EQ(settings().utility.beepAtEnd, delivered.beepAtEnd);
}

}  // namespace
}  // namespace tvx
