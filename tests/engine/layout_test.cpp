#include "engine/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tvx {
namespace {

// The two forms of the rule on the same bytes: a row of 77 letters, then a TAB of 5 at
// column 78. Placing carries the TAB's blanks past column 80 onto the next row, so the
// byte after it lands in column 3; line stepping ends the line with the TAB.
TEST(Layout, PlacingCarriesATabOnLineSteppingEndsTheLineWithIt) {
    const std::string text = std::string(77, 'a') + "\tb" + std::string(200, 'c');
    int column = 1, rows = 0;
    for (std::size_t k = 0; k < 78; ++k) rows += placeStep(static_cast<std::uint8_t>(text[k]), 5, column) ? 1 : 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(column, 3);

    LayoutText layout{reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<FilePos>(text.size()), 5};
    EXPECT_EQ(nextLineLength(layout, 0, 0), 78);  // the 77 letters and the TAB
    EXPECT_EQ(nextLineLength(layout, 78, 78), 80);
}

TEST(Layout, PlacingPutsEachByteInItsCell) {
    struct Case {
        const char* name;
        std::string bytes;
        int tab;
        int pos, column;  // after the bytes
    } cases[] = {
        {"plain", "abc", 5, 3, 4},
        {"tab", "a\t", 4, 5, 6},
        {"CR ends the row", "ab\r", 5, 80, 1},
        {"80 letters wrap", std::string(80, 'x'), 5, 80, 1},
        {"tab past 80", std::string(78, 'x') + "\t", 9, 87, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[200];
        std::memset(out, ' ', sizeof out);
        int pos = 0, column = 1;
        for (char b : c.bytes) placeCell(static_cast<std::uint8_t>(b), c.tab, pos, column, out);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(out[0], static_cast<std::uint8_t>(c.bytes[0] == '\t' ? ' ' : c.bytes[0]));
    }
    EXPECT_EQ(layoutTabWidth(0), 1);
    EXPECT_EQ(layoutTabWidth(12), 9);
    EXPECT_EQ(layoutTabWidth(4), 4);
}

}  // namespace
}  // namespace tvx
