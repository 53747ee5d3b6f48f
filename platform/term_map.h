// How the terminal shows a cell: the glyph of each code page 437 byte and the terminal
// colours of each PC attribute.
#pragma once
#include <cstdint>

namespace tvx {

// The Unicode character of a code page 437 byte (0 shows as a blank). Never a control
// character, so a cell's content cannot act on the terminal.
char32_t cp437Unicode(std::uint8_t byte);

struct AsciiGlyph {
    char acs;    // ncurses' alternate-set letter (ACS_HLINE is 'q'), 0 for none
    char ascii;  // printable ASCII look-alike, always 32-126
};
AsciiGlyph cp437Ascii(std::uint8_t byte);

// The terminal's colour number (curses order) of a PC colour 0-7.
int terminalColourOfPc(int pcColour);

enum class ColourDepth {
    Monochrome,  // no colours: a light background shows as reverse video
    Eight,       // bright foregrounds show as bold
    Sixteen,     // bright foregrounds as the colours 8-15
};

struct CellLook {
    int foreground = -1;  // terminal colour numbers; -1 on monochrome
    int background = -1;
    bool bold = false;
    bool reverse = false;
};
CellLook cellLook(std::uint8_t attr, ColourDepth depth);

}  // namespace tvx
