/*
 * Pins down how a code page 437 byte and a PC colour attribute become something a terminal can
 * show. The glyph tests first run through all 256 byte values to check that the results stay in a
 * printable range, then compare chosen bytes with exact results. The colour tests check the
 * reordering of the eight base colours, then whole attributes, where one attribute gives different
 * looks at different colour depths.
 */
#include "platform/term_map.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(TermMap, NoGlyphIsAControlCharacter) {
    // Whatever bytes a file holds, only these characters reach the terminal.
    for (int b = 0; b < 256; ++b) {
        char32_t u = cp437Unicode(static_cast<std::uint8_t>(b));
        EXPECT_GE(u, 0x20u) << b;
        // 0x7F is DEL and 0x80 to 0x9F are the C1 controls; 0x9B, for one, is CSI and can begin a
        // control sequence.
        EXPECT_FALSE(u >= 0x7F && u < 0xA0) << b;
        AsciiGlyph a = cp437Ascii(static_cast<std::uint8_t>(b));
        EXPECT_GE(a.ascii, 0x20) << b;
        EXPECT_LE(a.ascii, 0x7E) << b;
    }
}

TEST(TermMap, GlyphsOfTheControlBytesAndFrames) {
    struct Case {
        std::uint8_t byte;
        char32_t unicode;
        // The letter that selects the glyph in the terminal's line-drawing set, or 0 where the set
        // is not used; double and single frames share letters, so 0xCD and 0xC4 both give 'q'.
        char acs;
    } cases[] = {
        {0x00, U' ', 0},     {0x01, U'☺', 0},     {0x07, U'•', '~'},   {0x09, U'○', 0},
        {0x0A, U'◙', 0},     {0x0D, U'♪', 0},     {0x1B, U'←', ','},   {0x7F, U'⌂', 0},
        {0xC9, U'╔', 'l'},   {0xCD, U'═', 'q'},   {0xBA, U'║', 'x'},   {0xBC, U'╝', 'j'},
        {0xC7, U'╟', 't'},   {0xB6, U'╢', 'u'},   {0xCA, U'╩', 'v'},   {0xD1, U'╤', 'w'},
        {0xC5, U'┼', 'n'},   {0xC4, U'─', 'q'},   {0xDB, U'█', '0'},   {0xB0, U'░', 'a'},
        {0x41, U'A', 0},     {0x82, U'é', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437Unicode(c.byte), c.unicode) << int(c.byte);
        EXPECT_EQ(cp437Ascii(c.byte).acs, c.acs) << int(c.byte);
    }
    EXPECT_EQ(cp437Ascii(0x82).ascii, 'e');
    EXPECT_EQ(cp437Ascii(0xCD).ascii, '-');
    EXPECT_EQ(cp437Ascii(0xBA).ascii, '|');
}

TEST(TermMap, PcColoursInTheTerminalsOrder) {
    // The two orders exchange bit 0 and bit 2: PC colour 3 (binary 011) becomes 6 (110), while 2,
    // 5, 0 and 7 stay put.
    const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // blue and red, cyan and brown swap
    for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(terminalColourOfPc(pc), expected[pc]) << pc;
}

TEST(TermMap, AttributesOnEachKindOfTerminal) {
    struct Case {
        std::uint8_t attr;
        ColourDepth depth;
        // Both are -1 on a monochrome terminal, where no colour is chosen.
        int fg, bg;
        bool bold, reverse;
    } cases[] = {
        {0x1E, ColourDepth::Sixteen, 11, 4, false, false},  // yellow on blue
        {0x1E, ColourDepth::Eight, 3, 4, true, false},      // yellow as bold brown
        {0x71, ColourDepth::Sixteen, 4, 7, false, false},   // blue on grey
        {0x47, ColourDepth::Eight, 7, 1, false, false},     // grey on red
        {0x0F, ColourDepth::Sixteen, 15, 0, false, false},
        {0x07, ColourDepth::Monochrome, -1, -1, false, false},
        {0x70, ColourDepth::Monochrome, -1, -1, false, true},  // light background: reverse
        {0x71, ColourDepth::Monochrome, -1, -1, false, true},
        {0x1E, ColourDepth::Monochrome, -1, -1, false, false},
        {0xF0, ColourDepth::Eight, 0, 7, false, false},  // blink bit ignored
    };
    // Attribute 0x1E has foreground 14, which is 6 plus the bright bit. 6 maps to 3, so sixteen
    // colours give 3 + 8 = 11 and eight colours give 3 with bold; the background 1 maps to 4. For
    // 0xF0 the top bit is dropped, leaving background 7.
    for (const Case& c : cases) {
        CellLook look = cellLook(c.attr, c.depth);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attr) << " depth " << int(c.depth));
        EXPECT_EQ(look.foreground, c.fg);
        EXPECT_EQ(look.background, c.bg);
        EXPECT_EQ(look.bold, c.bold);
        EXPECT_EQ(look.reverse, c.reverse);
    }
}

}  // namespace
}  // namespace tvx
