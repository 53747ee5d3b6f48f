#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/editor.h"
#include "console/keys.h"
#include "console/console.h"
#include "support/scripted_keys.h"
#include "support/console_state.h"

namespace tvx {

using namespace test;
namespace {

constexpr int Column = 14, Row = 20;

// A field of 5 columns on screen that holds up to 12 characters, first shown with text.
struct ScrollingField {
    std::string text;
    int cursor = 0;
    FieldScroll scroll{};
    explicit ScrollingField(std::string t) : text(std::move(t)) { key(0); }
    void key(int k) { editField(console(), {.column = Column, .row = Row, .columns = 5, .maxLength = 12},
                                text, cursor, scroll, false, k); }
};

std::vector<int> repeat(int key, int times) { return std::vector<int>(static_cast<std::size_t>(times), key); }

// Keys, then the text, the cursor, the five columns shown and the cell the cursor is in
// (1: the first column).
struct Step {
    std::vector<int> keys;
    const char* what;
    std::string text;
    int cursor;
    std::string shown;
    int cell;
};

void runSteps(const std::string& start, const std::vector<Step>& steps) {
    ScrollingField f(start);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (int k : s.keys) f.key(k);
        EXPECT_EQ(f.text, s.text);
        EXPECT_EQ(f.cursor, s.cursor);
        EXPECT_EQ(rowText(Row).substr(Column - 1, 5), s.shown);
        EXPECT_EQ(screen().cursorColumn - Column + 1, s.cell);
        EXPECT_EQ(screen().cursorRow, Row);
        EXPECT_TRUE(screen().cursorVisible);
    }
}

TEST(ScrollingField, TypingPastTheColumnsScrollsUpToTheMaximum) {
    runSteps("", {
        {{}, "empty", "", 1, "     ", 1},
        // As long as the text fits, the field looks as a field of fixed text: the cursor
        // after the text stands in the cell after the columns.
        {keysFromText("ABCDE"), "five fill the columns", "ABCDE", 6, "ABCDE", 6},
        {keysFromText("F"), "the sixth scrolls by one", "ABCDEF", 7, "BCDEF", 6},
        {keysFromText("GHIJKL"), "full at twelve", "ABCDEFGHIJKL", 13, "HIJKL", 6},
        {keysFromText("M"), "a full field takes nothing", "ABCDEFGHIJKL", 13, "HIJKL", 6},
    });
}

TEST(ScrollingField, LeftAndRightPastTheVisiblePart) {
    runSteps("ABCDEFGHIJ", {
        {{}, "shown first with its end", "ABCDEFGHIJ", 11, "FGHIJ", 6},
        {repeat(KeyLeft, 5), "left within the columns", "ABCDEFGHIJ", 6, "FGHIJ", 1},
        {{KeyLeft}, "left past the first column", "ABCDEFGHIJ", 5, "EFGHI", 1},
        {repeat(KeyLeft, 10), "at the start", "ABCDEFGHIJ", 1, "ABCDE", 1},
        {repeat(KeyRight, 4), "right within the columns", "ABCDEFGHIJ", 5, "ABCDE", 5},
        {{KeyRight}, "right past the last column", "ABCDEFGHIJ", 6, "BCDEF", 5},
        {repeat(KeyRight, 10), "at the end", "ABCDEFGHIJ", 11, "FGHIJ", 6},
        {repeat(KeyLeft, 7), "back to the fourth", "ABCDEFGHIJ", 4, "DEFGH", 1},
        {{'x'}, "typing in the middle", "ABCxDEFGHIJ", 5, "xDEFG", 2},
    });
}

TEST(ScrollingField, BackspaceAtTheFieldsStartAndEnd) {
    runSteps("ABCDEFGHIJ", {
        {repeat(KeyLeft, 5), "cursor in the first column", "ABCDEFGHIJ", 6, "FGHIJ", 1},
        {{KeyBackspace}, "the hidden character before it goes", "ABCDFGHIJ", 5, "FGHIJ", 1},
        {repeat(KeyBackspace, 4), "back to the start", "FGHIJ", 1, "FGHIJ", 1},
        {{KeyBackspace}, "nothing before the start", "FGHIJ", 1, "FGHIJ", 1},
    });
    runSteps("ABCDEFGHIJ", {
        {{KeyBackspace}, "at the end the text comes back into view", "ABCDEFGHI", 10, "EFGHI", 6},
        {repeat(KeyBackspace, 5), "short enough to fit again", "ABCD", 5, "ABCD ", 5},
    });
}

TEST(ScrollingField, TextInTheFieldsColoursAndTheRestBlankInTheNormalOnes) {
    std::string text = "AB";
    int cursor = 0;
    FieldScroll scroll{};
    editField(console(), {.column = Column, .row = Row, .columns = 5, .maxLength = 12}, text, cursor, scroll, true, 0);
    EXPECT_EQ(rowText(Row).substr(Column - 1, 5), "AB   ");
    console().setHighlightColours();
    const std::uint8_t highlight = screen().attribute;
    console().setNormalColours();
    EXPECT_EQ(cellAttr(Column, Row), highlight);
    EXPECT_EQ(cellAttr(Column + 1, Row), highlight);
    EXPECT_EQ(cellAttr(Column + 2, Row), screen().attribute);
    EXPECT_EQ(cellAttr(Column + 4, Row), screen().attribute);
    EXPECT_EQ(cellAttr(Column + 5, Row), 0x07);  // the cell after the columns is not the field's
}

TEST(ScrollingField, EveryPositionUpToTheLongestIsACursorNotAMark) {
    // 255 marks a fixed field not yet shown; a field holding 255 characters has a cursor
    // there too.
    std::string text(MaxFieldLength - 1, 'a');
    int cursor = FieldNotShown;
    FieldScroll scroll{};
    auto key = [&](int k) { editField(console(), {.column = Column, .row = Row, .columns = 12, .maxLength = MaxFieldLength},
                                      text, cursor, scroll, false, k); };
    key(0);
    EXPECT_EQ(cursor, MaxFieldLength);
    key(KeyLeft);
    key(KeyRight);
    EXPECT_EQ(cursor, MaxFieldLength);
    key('b');
    key('c');
    EXPECT_EQ(text, std::string(MaxFieldLength - 1, 'a') + "b");
    EXPECT_EQ(cursor, MaxFieldLength + 1);
    EXPECT_EQ(rowText(Row).substr(Column - 1, 12), std::string(11, 'a') + "b");
}

TEST(ScrollingField, CursorBeyondTheMaximumChangesNothing) {
    std::string text = "AB";
    int cursor = 20;
    FieldScroll scroll{1};
    for (int k : {int('X'), int(KeyBackspace), int(KeyLeft), 0})
        editField(console(), {.column = Column, .row = Row, .columns = 5, .maxLength = 12},
                  text, cursor, scroll, false, k);
    EXPECT_EQ(text, "AB");
    EXPECT_EQ(cursor, 20);
    EXPECT_EQ(scroll.first, 1);
}

// A field as wide as it is long, through either form, is the field of fixed text: same
// text, cursor and screen for the same keys.
TEST(ScrollingField, AFieldWithoutRoomToScrollIsTheFixedField) {
    const int keys[] = {0, 'a', 'b', KeyLeft, 'c', KeyRight, 'd', 'e', 'f', ' ', KeyBackspace, ' ', 'g',
                        KeyLeft, KeyLeft, KeyBackspace, KeyRight, KeyRight, KeyRight, 'h', 0};
    std::string fixedText = "xy", generalText = "xy";
    int fixedCursor = FieldNotShown, generalCursor = FieldNotShown;
    FieldScroll scroll{};
    for (int k : keys) {
        console().resetScreen();
        editField(console(), {.column = Column, .row = Row, .columns = 6}, fixedText, fixedCursor, false, k);
        const std::string fixedRow = rowText(Row);
        const int fixedColumn = screen().cursorColumn;
        console().resetScreen();
        editField(console(), {.column = Column, .row = Row, .columns = 6, .maxLength = 6},
                  generalText, generalCursor, scroll, false, k);
        EXPECT_EQ(generalText, fixedText) << k;
        EXPECT_EQ(generalCursor, fixedCursor) << k;
        EXPECT_EQ(rowText(Row), fixedRow) << k;
        EXPECT_EQ(screen().cursorColumn, fixedColumn) << k;
    }
}

TEST(ReadKey, APasteIsOneKeyAndOnlyATextFieldReadsIt) {
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptPaste("q!"), 'x'}, {ScriptPaste("two")}, {'y'}});
    EXPECT_EQ(console().readKey(), KeyOther);  // anywhere else a paste is one key of no meaning
    EXPECT_EQ(console().readTextKey(), KeyPaste);
    EXPECT_EQ(console().pastedText(), "two");
    EXPECT_EQ(console().readTextKey(), 'y');  // "x" was typed ahead with the first paste
    EXPECT_EQ(console().pastedText(), "two");
}

bool isDigit(int key) { return key >= '0' && key <= '9'; }

TEST(PasteIntoField, TypesWhatTheFieldLetsIn) {
    struct Case {
        const char* what;
        std::string pasted;
        bool (*accepts)(int);
        int width;
        std::string text;  // the field afterwards, empty before
        bool utf8 = false;  // on a terminal that shows UTF-8
    };
    const Case cases[] = {
        {"words", "elefant parrade", nullptr, 50, "elefant parrade"},
        {"a line end ends it", "first\nsecond", nullptr, 50, "first"},
        {"CR too", "first\r\nsecond", nullptr, 50, "first"},
        {"non-ASCII dropped", "caf\xc3\xa9 cr\xc3\xa8me", nullptr, 50, "caf crme"},
        {"control codes dropped", "a\tb\x01" "c\x7f\x1b[Ad", nullptr, 50, "abc[Ad"},
        {"no more than the field holds", std::string(60, 'm'), nullptr, 50, std::string(50, 'm')},
        {"refused characters take no room", "1a2b3c4d5e6", isDigit, 5, "12345"},
        {"a full field's final blank makes room", "abcd efgh", nullptr, 5, "abcde"},
        {"empty", "", nullptr, 50, ""},
        {"French on a UTF-8 terminal", "Réunion à l’École normale", nullptr, 50, "Réunion à l’École normale", true},
        {"Russian, counted in characters", "Съешь же ещё этих", nullptr, 8, "Съешь же", true},
        {"a malformed byte left out", "a\xe9" "b\x01" "c\xc3", nullptr, 50, "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!showUtf8(c.utf8)) continue;  // no C.UTF-8 locale
        console().resetScreen();
        useScriptedKeys({ScriptPaste(c.pasted)});
        std::string text;
        int cursor = FieldNotShown;
        auto type = [&](int k) { editField(console(), {.column = Column, .row = Row, .columns = c.width},
                                           text, cursor, false, k); };
        type(0);
        EXPECT_TRUE(pasteIntoField(console(), console().readTextKey(), c.accepts, type));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(cursor, fieldLength(console(), c.text) + 1);
        EXPECT_EQ(console().rowUtf8(Row).substr(Column - 1, c.text.size()), c.text);
    }
    showUtf8(false);
    int typed = 0;
    EXPECT_FALSE(pasteIntoField(console(), 'a', nullptr, [&](int) { ++typed; }));
    EXPECT_EQ(typed, 0);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

int ch(char32_t c) { return characterKey(c); }

// On a terminal that shows UTF-8 a field holds characters: its limits, its cursor, its
// scrolling and Backspace count them, whatever their bytes, and a double-width one takes
// two cells. Each case types into an empty field of 5 columns holding up to maxLength.
TEST(EditField, CountsCharactersOnATerminalThatShowsUtf8) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    struct Case {
        const char* what;
        int maxLength;
        std::vector<int> keys;
        std::string text;   // afterwards, in UTF-8
        int cursor;
        std::string shown;  // the field's 5 columns as the terminal shows them
        int cursorCell;     // 0-based, from the field's first column
    };
    const Case cases[] = {
        {"accented letters", 5, {'c', 'a', 'f', ch(U'é')}, "café", 5, "café ", 4},
        {"the limit counts characters", 5, {ch(U'é'), ch(U'é'), ch(U'é'), ch(U'é'), ch(U'é'), ch(U'é')},
         "ééééé", 6, "ééééé", 5},
        {"Backspace takes a whole character", 5, {'a', ch(U'щ'), ch(U'ъ'), KeyBackspace}, "aщ", 3, "aщ   ", 2},
        {"Left and Right step by characters", 5, {ch(U'Ж'), ch(U'ё'), KeyLeft, 'x'}, "Жxё", 3, "Жxё  ", 2},
        {"a double-width character takes two cells", 5, {ch(U'日'), ch(U'本'), 'a'}, "日本a", 4, "日本a", 5},
        {"no double-width one past the field's last column", 5, {ch(U'日'), ch(U'本'), ch(U'語')}, "日本", 3,
         "日本 ", 4},
        {"a scrolling field scrolls by characters", 8, {ch(U'Ä'), ch(U'Ö'), ch(U'Ü'), 'a', 'b', 'c', ch(U'ß')},
         "ÄÖÜabcß", 8, "Üabcß", 5},
        {"and by cells", 8, {ch(U'日'), ch(U'本'), ch(U'語'), 'x'}, "日本語x", 5, "本語x", 5},
        {"a character the terminal cannot show is no key", 5, {ch(U'\u0301'), ch(U'\u0085'), 'a'}, "a", 2,
         "a    ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console().resetScreen();
        std::string text;
        int cursor = FieldNotShown;
        FieldScroll scroll{};
        auto type = [&](int k) { editField(console(), {.column = Column, .row = Row, .columns = 5, .maxLength = c.maxLength},
                                           text, cursor, scroll, false, k); };
        type(0);
        for (int k : c.keys) type(k);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(cursor, c.cursor);
        const std::string row = console().rowUtf8(Row);
        // The row in UTF-8 from the field's first column: 13 ASCII blanks stand before it.
        EXPECT_EQ(row.substr(Column - 1, c.shown.size()), c.shown);
        EXPECT_EQ(screen().cursorColumn, Column + c.cursorCell);
    }
    showUtf8(false);
}

TEST(EditField, OnATerminalWithoutUtf8EachByteIsACharacter) {
    std::string text = "caf\xc3\xa9";
    int cursor = FieldNotShown;
    EXPECT_EQ(fieldLength(console(), text), 5);
    editField(console(), {.column = Column, .row = Row, .columns = 12}, text, cursor, false, 0);
    EXPECT_EQ(cursor, 6);
    editField(console(), {.column = Column, .row = Row, .columns = 12}, text, cursor, false, KeyBackspace);
    EXPECT_EQ(text, "caf\xc3");  // one byte went, as it always did
    EXPECT_EQ(rowText(Row).substr(Column - 1, 5), "caf\xc3 ");
    // A character key types nothing here, whoever passes it on.
    editField(console(), {.column = Column, .row = Row, .columns = 12}, text, cursor, false, characterKey(U'é'));
    EXPECT_EQ(text, "caf\xc3");
}

// A cursor before the text's start, which no caller keeps, reads and writes nothing
// outside the text (as the fuzz target found).
TEST(EditField, ACursorBeforeTheStartStaysInsideTheText) {
    for (int cursor : {0, -3}) {
        for (int key : {int('x'), int(KeyBackspace), 0}) {
            std::string text;
            int c = cursor;
            FieldScroll scroll{1};
            EXPECT_NO_THROW(editField(console(), {.column = Column, .row = Row, .columns = 5, .maxLength = 12},
                                      text, c, scroll, false, key));
            EXPECT_LE(text.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// A text too long for its cells shows its start and its end, cut between characters.
TEST(FitFieldText, KeepsTheStartAndTheEndWholeCharacters) {
    EXPECT_EQ(fitFieldText(console(), "C:\\SHORT", 10), "C:\\SHORT");
    EXPECT_EQ(fitFieldText(console(), "C:\\A\\LONGER\\PATH", 12), "C:\\...R\\PATH");  // as fitPath
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(fitFieldText(console(), "C:\\ДОКУМЕНТЫ\\ПИСЬМА", 12), "C:\\...ПИСЬМА");
    EXPECT_EQ(fitFieldText(console(), "C:\\日本語\\文書", 10), "C:\\...文書");  // 4 cells of end
    EXPECT_EQ(fitFieldText(console(), "C:\\日本語\\文書x", 10), "C:\\...書x");
    showUtf8(false);
}

}  // namespace
}  // namespace tvx
