#include <gtest/gtest.h>

#include "console/editor.h"
#include "console/keys.h"
#include "console/console.h"
#include "support/scripted_keys.h"
#include "support/console_state.h"

namespace tvx {

using namespace test;
namespace {

TEST(ReadKey, DiscardsTypeAhead) {
    useScriptedKeys(std::vector<std::vector<int>>{{'a', 'b'}, {'c'}});
    EXPECT_EQ(console().readKey(), 'a');  // "b" was typed ahead with it
    EXPECT_EQ(console().readKey(), 'c');
    EXPECT_THROW(console().readKey(), KeyScriptEnded);
}

TEST(ReadTextKey, KeepsEveryCharacterOfABurstThatArrivesWhileTheFieldWaits) {
    const std::string typed = "elefant parrade, 40 characters in a row!";
    ASSERT_EQ(typed.size(), 40u);
    useScriptedKeys(std::vector<std::vector<int>>{burstOf(typed)});
    std::string got;
    for (std::size_t k = 0; k < typed.size(); ++k) got += static_cast<char>(console().readTextKey());
    EXPECT_EQ(got, typed);
    EXPECT_EQ(scriptedKeysLeft(), 0u);
}

TEST(ReadLiveKey, DiscardsNothingTypedAhead) {
    // Every key of each burst, keys that type nothing among them, in the order typed.
    const std::vector<std::vector<int>> strokes = {{'a', 'b', 'c'}, burstOf("qu", {KeyBackspace, KeyEnter, 'x'}),
                                                   {KeyDown, KeyDown, ScriptPaste("p"), 'z'}};
    useScriptedKeys(strokes);
    std::vector<int> read;
    try {
        for (;;) read.push_back(console().readLiveKey());
    } catch (const KeyScriptEnded&) {
    }
    EXPECT_EQ(read, (std::vector<int>{'a', 'b', 'c', 'q', 'u', KeyBackspace, KeyEnter, 'x', KeyDown, KeyDown,
                                      KeyPaste, 'z'}));
}

TEST(ReadTextKey, DiscardsAsBeforeWhatIsNotTypingOrWasTypedWhileBusy) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> strokes;
        std::vector<int> read;  // by readTextKey, until the script ends
    };
    const Case cases[] = {
        // Keys already waiting when the field began to wait were typed while it was busy.
        {"typed while busy", {{'a', 'b', 'c'}, {'d'}}, {'a', 'd'}},
        // A key that is no character acts, and what came after it is discarded.
        {"Enter in a burst", {burstOf("ab", {KeyEnter, 'c'}), {'d'}}, {'a', 'b', KeyEnter, 'd'}},
        {"F10 in a burst", {burstOf("x", {KeyF10, 'y'}), {'n'}}, {'x', KeyF10, 'n'}},
        // A paste is typing: what came with it stays too.
        {"a paste and a letter", {{ScriptIdle(1), ScriptPaste("pasted"), 'z'}}, {KeyPaste, 'z'}},
        {"bursts after one another", {burstOf("ab"), burstOf("cd")}, {'a', 'b', 'c', 'd'}},
        // A resize is typed by no one: it neither ends a typing run nor starts one.
        {"a resize in a burst", {burstOf("a", {KeyResize, 'b'})}, {'a', KeyResize, 'b'}},
        {"a resize while busy", {{KeyResize, 'a', 'b'}}, {KeyResize, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useScriptedKeys(c.strokes);
        std::vector<int> read;
        try {
            for (;;) read.push_back(console().readTextKey());
        } catch (const KeyScriptEnded&) {
        }
        EXPECT_EQ(read, c.read);
    }
}

TEST(ReadTextKey, EveryOtherReadAndWaitDiscardsWhatATypingRunLeft) {
    useScriptedKeys(std::vector<std::vector<int>>{burstOf("abc"), {'d'}});
    EXPECT_EQ(console().readTextKey(), 'a');
    EXPECT_EQ(console().readKey(), 'd');  // a question, say: "b" and "c" are gone
    useScriptedKeys(std::vector<std::vector<int>>{burstOf("abc"), {'d'}});
    EXPECT_EQ(console().readTextKey(), 'a');
    console().showMessage("A message waits for a key typed after it was shown");
    EXPECT_EQ(console().readKey(), 'd');
    useScriptedKeys(std::vector<std::vector<int>>{burstOf("abc"), {'d'}});
    EXPECT_EQ(console().readTextKey(), 'a');
    console().flushKeyboard();
    EXPECT_EQ(console().readTextKey(), 'd');
}

TEST(ReadTextKey, CharactersBeyondAsciiOnlyOnATerminalThatShowsThem) {
    const int e = characterKey(U'\u00e9');
    useScriptedKeys(std::vector<std::vector<int>>{burstOf("", {e, 'x'}), {e}, {e}});
    EXPECT_EQ(console().readTextKey(), KeyOther);  // the reset console shows no UTF-8
    EXPECT_EQ(console().readTextKey(), 'x');       // what came with it is typed still
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(console().readTextKey(), e);
    EXPECT_EQ(console().readKey(), KeyOther);  // nowhere else is it a key
    showUtf8(false);
}

TEST(ReadKey, AResizeDiscardsNoTypeAheadButAMouseKeyDoes) {
    useScriptedKeys(std::vector<std::vector<int>>{{KeyResize, 'a'}});
    EXPECT_EQ(console().readKey(), KeyResize);
    EXPECT_EQ(console().readKey(), 'a');
    useScriptedKeys(std::vector<std::vector<int>>{{KeyClick, 'b'}, {'c'}});
    EXPECT_EQ(console().readKey(), KeyClick);
    EXPECT_EQ(console().readKey(), 'c');
}

TEST(ReadKey, ChoiceKeysSkipOthers) {
    useScriptedKeys({'x', KeyF5, KeyDown, KeyEsc});
    EXPECT_EQ(console().readChoiceKey(), KeyDown);
    EXPECT_EQ(console().readChoiceKey(), KeyEsc);
}

TEST(ReadKey, IdleKeepsTheKeyboardEmptyForSomeChecks) {
    useScriptedKeys({ScriptIdle(2), KeyF9});
    EXPECT_FALSE(console().keyPending());
    EXPECT_FALSE(console().keyPending());
    EXPECT_TRUE(console().keyPending());
    EXPECT_EQ(console().readKey(), KeyF9);
}

TEST(ReadPendingKeys, TakesWhatWasTypedWithoutWaiting) {
    useScriptedKeys({KeyF9, KeyF3, KeyF5, 'x'});
    std::vector<int> keys;
    console().readPendingKeys([&keys](int k) { keys.push_back(k); });
    EXPECT_EQ(keys, (std::vector<int>{KeyF9, KeyF3, KeyF5, 'x'}));
    console().setKeySource(nullptr);
    console().readPendingKeys([](int) { ADD_FAILURE() << "no key is pending"; });  // nothing pending: no wait
}

struct Field {
    std::string text;
    int cursor = 255;
    int width;
    void key(int k) { editField(console(), {.column = 14, .row = 20, .columns = width}, text, cursor, false, k); }
    std::string shown() const { return rowText(20).substr(13, static_cast<std::size_t>(width)); }
};

TEST(EditField, FirstDisplayPutsTheCursorAfterTheText) {
    Field f{"ABC", 255, 50};
    f.key(0);
    EXPECT_EQ(f.cursor, 4);
    EXPECT_EQ(f.shown().substr(0, 4), "ABC ");
    EXPECT_EQ(screen().cursorColumn, 14 + 3);
    EXPECT_TRUE(screen().cursorVisible);
}

TEST(EditField, FullFieldAcceptsNothingAndBackspaceBlanksTheLast) {
    Field f{"ABCDEFGHIJKL", 13, 12};
    f.key(0);
    f.key('X');
    EXPECT_EQ(f.text, "ABCDEFGHIJKL");
    f.key(KeyBackspace);
    EXPECT_EQ(f.text, "ABCDEFGHIJK");
    EXPECT_EQ(f.cursor, 12);
    EXPECT_EQ(f.shown(), "ABCDEFGHIJK ");
}

TEST(EditField, FullFieldEndingInBlankDropsTheBlank) {
    Field f{std::string(49, 'a') + " ", 51, 50};
    f.key('X');
    EXPECT_EQ(f.text, std::string(49, 'a') + "X");
    EXPECT_EQ(f.cursor, 51);
}

TEST(EditField, InsertsAndMovesWithinBounds) {
    Field f{"AC", 2, 50};
    f.key('B');
    EXPECT_EQ(f.text, "ABC");
    EXPECT_EQ(f.cursor, 3);
    f.key(KeyRight);
    f.key(KeyRight);  // at length + 1 already: no move
    EXPECT_EQ(f.cursor, 4);
    Field g{"AB", 1, 50};
    g.key(KeyLeft);
    g.key(KeyBackspace);
    EXPECT_EQ(g.text, "AB");
    EXPECT_EQ(g.cursor, 1);
}

// A cursor left past the end of a shorter text (but within the field) has no character
// before it to delete; the keys that move or insert still act.
TEST(EditField, BackspacePastTheEndOfTheTextDeletesNothing) {
    Field f{"AB", 6, 12};
    EXPECT_NO_THROW(f.key(KeyBackspace));
    EXPECT_EQ(f.text, "AB");
    EXPECT_EQ(f.cursor, 6);
    f.key('C');
    EXPECT_EQ(f.text, "ABC");
}

TEST(EditField, CursorBeyondWidthChangesNothing) {
    Field f{"AB", 60, 50};
    f.key('X');
    f.key(KeyBackspace);
    EXPECT_EQ(f.text, "AB");
    EXPECT_EQ(f.cursor, 60);
}

std::string shownWhileWaiting;
void recordRow25(const CellView&, bool) { shownWhileWaiting = rowText(25); }

TEST(ShowMessage, WaitsAndLeavesTheKeyForTheCaller) {
    console().gotoCell(7, 9);
    useScriptedKeys({KeyF2});
    console().setPresenter(recordRow25);
    console().showMessage("Invalid key for use in a filename");
    EXPECT_EQ(shownWhileWaiting.substr(0, 34), "Invalid key for use in a filename ");
    EXPECT_EQ(rowText(25), std::string(79, ' ') + " ");
    EXPECT_EQ(screen().cursorColumn, 7);
    EXPECT_EQ(screen().cursorRow, 9);
    EXPECT_EQ(console().readKey(), KeyF2);  // the dismissing key is still pending
}

// The row's rest (the viewer's line and path) goes while a shorter message stands, and
// comes back after it.
TEST(ShowMessage, StandsAloneOnItsRowAndTheRestComesBack) {
    const std::string rest = "Line 1  /home/user/a rather long directory/and a file in it.txt";
    console().setMessageLineRest(rest);
    useScriptedKeys({KeyEsc});
    console().setPresenter(recordRow25);
    console().showMessage("Couldn't start the editor.");
    std::string alone = "Couldn't start the editor.";
    alone.resize(80, ' ');
    EXPECT_EQ(shownWhileWaiting, alone);
    EXPECT_EQ(rowText(25).substr(0, rest.size()), rest);
    console().setMessageLineRest("");
}

// On a wider screen the rest takes the row's bytes up to its last column but one, composed
// in parts that cut no UTF-8 character.
TEST(ShowMessage, TheRestTakesAWiderRow) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    console().resize(200, 50);
    const std::string head = "Line 1  /home/user/", part = "\xC3\xA9t\xC3\xA9/";  // "été/": 4 columns, 6 bytes
    std::string rest = head;
    while (rest.size() < 400) rest += part;
    console().setMessageLineRest(rest);
    std::string expected = head;  // 199 cells, as 79 at 80 columns: 19, then 45 parts
    for (int k = 0; k < 45; ++k) expected += part;
    EXPECT_EQ(console().rowUtf8(50), expected + " ");
    console().setMessageLineRest("");
    showUtf8(false);
}

TEST(ShowMessage, TooLongShowsNothingAndDoesNotWait) {
    console().setKeySource(nullptr);  // a wait would throw
    console().showMessage(std::string(79, 'm'));
    EXPECT_EQ(rowText(25), std::string(80, ' '));
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

TEST(ReadKey, EachStrokeArrivesAfterTheOneBefore) {
    useScriptedKeys({KeyDown, KeyDown, KeyEsc});
    EXPECT_EQ(console().readKey(), KeyDown);
    EXPECT_EQ(console().readKey(), KeyDown);
    EXPECT_EQ(console().readKey(), KeyEsc);
}

}  // namespace
}  // namespace tvx
