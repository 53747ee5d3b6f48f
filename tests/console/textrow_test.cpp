/*
 * Checks how a row of 80 bytes is composed into characters to draw, with and without UTF-8, and
 * how such characters land in the console's cells. Cells prepares both byte arrays composeRow
 * reads, and the resulting DrawnRow is inspected directly and then drawn. The last test writes a
 * double-width character at the right edge without composing a row.
 */
#include "console/textrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/console_state.h"

namespace tvx {
namespace {

using namespace test;

// A row's source bytes (blank-padded to 80) and the cells the layout made of them.
struct Cells {
    std::uint8_t source[80];
    std::uint8_t shown[80];
    explicit Cells(const std::string& bytes) {
        for (int k = 0; k < 80; ++k) {
            const std::uint8_t b = k < static_cast<int>(bytes.size()) ? static_cast<std::uint8_t>(bytes[std::size_t(k)]) : ' ';
            source[k] = b;
            // The shown byte loses its high bit, and control codes turn blank: 0xC3 becomes 0x43,
            // 'C', and 0x1B a blank. The source keeps all eight bits, which UTF-8 decoding needs.
            const std::uint8_t c = b & 0x7F;
            shown[k] = c < 0x20 || c == 0x7F ? ' ' : c;
        }
    }
};

std::u32string charsOf(const DrawnRow& row) {
    std::u32string s;
    for (int k = 0; k < row.count; ++k) s += row.chars[k].ch;
    return s;
}

// The two bytes of é stay two cells, 'C' and ')'. The UTF-8 text of the row leaves out the padding
// blanks at its end.
TEST(TextRow, WithoutUtf8EveryCellIsACharacter) {
    Cells c("caf\xc3\xa9 \x1b[1m");
    DrawnRow row;
    composeRow(c.shown, c.source, nullptr, false, row);
    EXPECT_EQ(row.count, 80);
    EXPECT_EQ(row.columns, 80);
    EXPECT_EQ(charsOf(row).substr(0, 10), U"cafC)  [1m");
    EXPECT_EQ(rowUtf8Text(row), "cafC)  [1m");
}

TEST(TextRow, ASequenceTakesTheCellOfItsFirstByteAndTheRowClosesUp) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    Cells c("caf\xc3\xa9|\xe6\x97\xa5|x");
    bool lit[80] = {};
    lit[4] = true;  // the second byte of é
    lit[8] = true;  // the last byte of 日
    DrawnRow row;
    composeRow(c.shown, c.source, lit, true, row);
    ASSERT_EQ(charsOf(row).substr(0, 8), U"café|日|x");
    // The two bytes of é close up by one cell and the three of 日 by two, leaving 77 characters.
    EXPECT_EQ(row.count, 80 - 1 - 2);
    EXPECT_EQ(row.columns, 80 - 1 - 2 + 1);  // 日 takes two columns
    // A character is lit if a byte of its sequence is, even one after the first: source bytes 4
    // and 8 light characters 3 and 5.
    const bool want[8] = {false, false, false, true, false, true, false, false};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(row.chars[k].lit, want[k]) << k;
    EXPECT_EQ(row.chars[5].columns, 2);
    EXPECT_EQ(rowUtf8Text(row), "caf\xc3\xa9|\xe6\x97\xa5|x");

    // Drawn at column 1: the characters, then blanks in the fill colours to column 80.
    console().resetScreen();
    console().gotoCell(1, 5);
    console().drawRow(row, false);
    EXPECT_EQ(console().rowUtf8(5), "caf\xc3\xa9|\xe6\x97\xa5|x" + std::string(80 - 9, ' '));
    // 日 starts in column 6, after "café|", so column 7 holds only the marker for its second half
    // and x lands in column 9.
    EXPECT_EQ(screen().cell(7, 5).text, SecondColumn);
    EXPECT_EQ(screen().cell(9, 5).ch, 'x');
    EXPECT_EQ(screen().cursorRow, 6);
    EXPECT_EQ(screen().cursorColumn, 1);
    showUtf8(false);
}

TEST(ScreenWriter, ADoubleWidthCharacterThatDoesNotFitIsABlank) {
    console().gotoCell(80, 3);
    console().writeCharacter(U'日', 2, '?');
    EXPECT_EQ(rowText(3)[79], ' ');
    EXPECT_EQ(screen().cell(80, 3).text, 0u);
    console().gotoCell(79, 3);
    console().writeCharacter(U'日', 2, '?');
    EXPECT_EQ(screen().cell(79, 3).text, U'日');
    EXPECT_EQ(screen().cell(80, 3).text, SecondColumn);
    // The plain byte of the cell holds the fallback passed in, so rowText reads '?' where the
    // cell's text is 日.
    EXPECT_EQ(rowText(3)[78], '?');
}

}  // namespace
}  // namespace tvx
