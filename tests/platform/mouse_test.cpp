// Mouse reports as the terminal sends them: decoded whole, whatever the read boundaries,
// never as Esc and characters; two clicks on one cell soon after each other are a double
// click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/keys.h"
#include "platform/mouse.h"

namespace tvx {
namespace {

const std::string E = "\x1b";

void append(KeyInput& input, const std::string& bytes) {
    keyInputAppend(input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string key(int code) {
    std::string k(1, '<');
    k += std::to_string(code);
    k += '>';
    return k;
}
std::string key(int code, int column, int row) {
    std::string k(1, '<');
    k += std::to_string(code);
    k += '@';
    k += std::to_string(column);
    k += ',';
    k += std::to_string(row);
    k += '>';
    return k;
}

// Every key that can be taken, "<code@column,row>" for mouse keys, "<code>" for others.
std::string takeAll(KeyInput& input, bool timedOut) {
    std::string keys;
    int code = 0;
    MouseCell cell;
    while (keyInputTake(input, nullptr, timedOut, code, nullptr, &cell)) {
        const bool mouse = code >= KeyWheelUp && code <= KeyDoubleClick;
        keys += mouse ? key(code, cell.column, cell.row) : key(code);
    }
    return keys;
}


TEST(MouseDecode, ReportsAndWhatTheyGive) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string keys;  // what the reader takes from them, the wait for a lone Esc over
    } cases[] = {
        {"left press at the top left", E + "[<0;1;1M", key(KeyClick, 0, 0)},
        {"left press", E + "[<0;12;7M", key(KeyClick, 11, 6)},
        {"left release is no key", E + "[<0;12;7m", ""},
        {"wheel up", E + "[<64;40;10M", key(KeyWheelUp, 39, 9)},
        {"wheel down", E + "[<65;40;10M", key(KeyWheelDown, 39, 9)},
        {"Ctrl with the wheel is the wheel", E + "[<81;3;4M", key(KeyWheelDown, 2, 3)},
        {"Alt-click is a click", E + "[<8;3;4M", key(KeyClick, 2, 3)},
        {"beyond column 223", E + "[<0;300;200M", key(KeyClick, 299, 199)},
        {"middle button is no key", E + "[<1;5;5M", ""},
        {"right button is no key", E + "[<2;5;5M", ""},
        {"motion is no key", E + "[<32;5;5M", ""},
        {"horizontal wheel is no key", E + "[<66;5;5M", ""},
        {"extra buttons are no key", E + "[<128;5;5M", ""},
        {"then a letter", E + "[<0;2;3Mx", key(KeyClick, 1, 2) + key('x')},
        {"two reports", E + "[<64;1;1M" + E + "[<65;2;2M", key(KeyWheelUp, 0, 0) + key(KeyWheelDown, 1, 1)},
        {"a release between keys", "a" + E + "[<0;2;3mb", key('a') + key('b')},
        // The older form of terminals without 1006: 32 + button, column, row.
        {"older form: left press", E + "[M %#", key(KeyClick, 4, 2)},
        {"older form: release", E + "[M#%#", ""},
        {"older form: wheel up", E + "[M`!!", key(KeyWheelUp, 0, 0)},
        {"older form: beyond column 95", E + "[M \xff\x21", key(KeyClick, 222, 0)},
        {"older form: then a letter", E + "[Ma%#x", key(KeyWheelDown, 4, 2) + key('x')},
        {"older form: a cell below 1", E + "[M  #", ""},
        // Malformed: consumed whole, no key, nothing typed.
        {"two numbers", E + "[<0;5M", ""},
        {"four numbers", E + "[<0;5;5;5M", ""},
        {"empty number", E + "[<0;;5M", ""},
        {"column 0", E + "[<0;0;5M", ""},
        {"another final byte", E + "[<0;5;5x", ""},
        {"another parameter byte", E + "[<0;5:1;5M", ""},
        {"broken off by a control byte", E + "[<0;5\r", key(KeyEnter)},
        // Overlong: its first MouseReportMax bytes are passed over, the rest stands alone.
        {"overlong", E + "[<" + std::string(MouseReportMax - 3, '1') + "2M", key('2') + key('M')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyInput input;
        append(input, c.bytes);
        EXPECT_EQ(takeAll(input, true), c.keys);
        EXPECT_EQ(input.count, 0u);
    }
}

// The reports of a wheel turn, a click and a release with keys between, cut into reads
// at every boundary: the same keys, with no wait for a lone Esc ever over.
TEST(MouseDecode, SplitAnywhereAcrossReadsStillWhole) {
    const std::string bytes = "a" + E + "[<64;10;5M" + E + "[<0;3;4M" + E + "[<0;3;4mb";
    const std::string keys = key('a') + key(KeyWheelUp, 9, 4) + key(KeyClick, 2, 3) + key('b');
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        for (std::size_t second = cut; second <= bytes.size(); second += 2) {
            SCOPED_TRACE(std::to_string(cut) + "/" + std::to_string(second));
            KeyInput input;
            std::string taken;
            append(input, bytes.substr(0, cut));
            taken += takeAll(input, false);
            append(input, bytes.substr(cut, second - cut));
            taken += takeAll(input, false);
            append(input, bytes.substr(second));
            taken += takeAll(input, false);
            EXPECT_EQ(taken, keys);
            EXPECT_EQ(input.count, 0u);
        }
    }
    // Byte by byte, each key taken as soon as it is complete.
    KeyInput input;
    std::string taken;
    for (char b : bytes) {
        append(input, std::string(1, b));
        taken += takeAll(input, false);
    }
    EXPECT_EQ(taken, keys);
}

TEST(MouseDecode, OlderFormWaitsForItsThreeBytes) {
    for (const std::string& start : {E + "[M", E + "[M ", E + "[M %"}) {
        KeyInput input;
        append(input, start);
        EXPECT_EQ(takeAll(input, false), "");
        append(input, std::string(E + "[M %#").substr(start.size()));
        EXPECT_EQ(takeAll(input, false), key(KeyClick, 4, 2));
    }
    // Where the terminal's description gives ESC [ M for a key, that key it is.
    KeyTable table;
    addKeySequence(table, "\x1b[M", KeyF1);
    KeyDecode d = decodeKey(reinterpret_cast<const std::uint8_t*>("\x1b[M"), 3, &table, false);
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(d.code, KeyF1);
}

// The wait for a lone Esc may pass in the middle of a report (a slow link): the part
// before is passed over, and the rest, when it comes, is the report's, not typed text.
TEST(MouseDecode, CutOffByTheWaitItsRestIsNoText) {
    struct Case {
        const char* name;
        std::string first, rest;
        std::string keysFirst, keysRest;
    } cases[] = {
        {"inside the numbers", E + "[<0;12", ";7M", "", key(KeyClick, 11, 6)},
        {"after the introducer", E + "[<", "65;2;3M", "", key(KeyWheelDown, 1, 2)},
        {"twice", E + "[<0;1", ";2", "", ""},  // the rest comes below
        {"before the final byte", E + "[<0;1;2", "mq", "", key('q')},
        {"after ESC [", E + "[", "<64;5;6M", key(KeyOther), key(KeyWheelUp, 4, 5)},
        {"after a lone Esc", E, "[<64;5;6M", key(KeyEsc), key(KeyWheelUp, 4, 5)},
        {"a lone Esc, then typed keys", E, "[x", key(KeyEsc), key('[') + key('x')},
        {"then a final byte out of place", E + "[<0;1", "xy", "", key('y')},
        {"then a control byte", E + "[<0;1", "\ry", "", key(KeyEnter) + key('y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyInput input;
        append(input, c.first);
        EXPECT_EQ(takeAll(input, false), "");
        EXPECT_EQ(takeAll(input, true), c.keysFirst);
        append(input, c.rest);
        EXPECT_EQ(takeAll(input, false) + takeAll(input, true), c.keysRest);
        if (std::string(c.name) == "twice") {
            append(input, "M");
            EXPECT_EQ(takeAll(input, false), key(KeyClick, 0, 1));
        }
        EXPECT_EQ(input.count, 0u);
    }
    // Discarded with type-ahead while it arrives, before or after a cut: its rest, when
    // it comes, is no text.
    struct Discarded {
        const char* name;
        std::vector<std::string> pieces;  // each taken at the wait's end, then all discarded
        std::string rest;
        std::string keys;  // read from the rest
    } discarded[] = {
        {"after a cut", {E + "[<0;4"}, ";4M", key(KeyClick, 3, 3)},
        {"while arriving", {"k" + E + "[<0;4"}, ";4M", key(KeyClick, 3, 3)},
        {"its middle too", {E + "[<0;4", ";4"}, "Mz", key(KeyClick, 3, 3) + key('z')},
        {"a whole report", {E + "[<0;4;4M"}, "z", key('z')},
    };
    for (const Discarded& c : discarded) {
        SCOPED_TRACE(c.name);
        KeyInput input;
        for (const std::string& piece : c.pieces) {
            append(input, piece);
            takeAll(input, false);
            keyInputDiscard(input);
        }
        append(input, c.rest);
        EXPECT_EQ(takeAll(input, true), c.keys);
        EXPECT_EQ(input.count, 0u);
    }
}

TEST(MouseDecode, ReportsWaitLikeAnySequenceAndAreDiscardedWithTypeAhead) {
    KeyInput input;
    append(input, E + "[<0;1");
    EXPECT_FALSE(keyInputHasKey(input, nullptr, false));
    EXPECT_TRUE(keyInputUnfinished(input, nullptr));
    // Only reports of no key held: none is pending.
    KeyInput silent;
    append(silent, E + "[<0;1;1m" + E + "[<2;1;1M");
    EXPECT_FALSE(keyInputHasKey(silent, nullptr, true));
    append(silent, "z");
    EXPECT_TRUE(keyInputHasKey(silent, nullptr, true));
    // A key read discards the mouse keys typed ahead, as it does keys.
    KeyInput ahead;
    append(ahead, "k" + E + "[<64;1;1M" + E + "[<0;1;1M");
    int code = 0;
    ASSERT_TRUE(keyInputTake(ahead, nullptr, false, code));
    EXPECT_EQ(code, 'k');
    keyInputDiscard(ahead);
    EXPECT_EQ(takeAll(ahead, true), "");
}

TEST(MouseClicks, TwoPressesOnOneCellSoonAfterAreADoubleClick) {
    struct Press {
        std::int64_t at;
        MouseCell cell;
        int key;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    } cases[] = {
        {"one click", {{1000, {4, 5}, KeyClick}}},
        {"double click", {{1000, {4, 5}, KeyClick}, {1250, {4, 5}, KeyDoubleClick}}},
        {"at the limit", {{1000, {4, 5}, KeyClick}, {1000 + DoubleClickMs, {4, 5}, KeyDoubleClick}}},
        {"too slow", {{1000, {4, 5}, KeyClick}, {1001 + DoubleClickMs, {4, 5}, KeyClick}}},
        {"another cell", {{1000, {4, 5}, KeyClick}, {1100, {5, 5}, KeyClick}}},
        {"another row", {{1000, {4, 5}, KeyClick}, {1100, {4, 6}, KeyClick}}},
        {"a third press starts anew",
         {{1000, {4, 5}, KeyClick}, {1100, {4, 5}, KeyDoubleClick}, {1200, {4, 5}, KeyClick}}},
        {"slow, then quick",
         {{1000, {4, 5}, KeyClick}, {2000, {4, 5}, KeyClick}, {2300, {4, 5}, KeyDoubleClick}}},
        {"the clock going back", {{1000, {4, 5}, KeyClick}, {900, {4, 5}, KeyClick}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickTracker tracker;
        for (const Press& p : c.presses) EXPECT_EQ(clickKey(tracker, p.cell, p.at), p.key) << p.at;
    }
    // Another key between the clicks keeps them apart.
    ClickTracker tracker;
    EXPECT_EQ(clickKey(tracker, {1, 1}, 0), KeyClick);
    forgetClick(tracker);
    EXPECT_EQ(clickKey(tracker, {1, 1}, 100), KeyClick);
}

}  // namespace
}  // namespace tvx
