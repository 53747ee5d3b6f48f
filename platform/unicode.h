// UTF-8 as file text holds it, and how the terminal's locale shows a character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tvx {

// The well-formed UTF-8 sequence of two to four bytes that starts at bytes[0], within
// bytes[0..available-1]: its length, with its character in c. 0 when there is none there:
// a single byte, a lone or missing continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF, or a sequence cut by the end of the bytes.
int decodeUtf8(const std::uint8_t* bytes, int available, char32_t& c);

// Above every character: marks the second cell of a double-width one.
constexpr char32_t SecondCell = 0x110000;

// c written in UTF-8 at the end of out.
void appendUtf8(std::string& out, char32_t c);

// The columns the terminal gives c under the program's locale: 1 or 2, or 0 when c
// cannot be shown as a character of its own (a control, C1 ones included, a combining or
// other zero-width mark, or one the locale does not know as printable).
int characterColumns(char32_t c);

// The cells c takes where text is shown as characters: its columns, or one blank cell for
// a character that cannot be shown as one of its own.
inline std::size_t shownColumns(char32_t c) {
    const int shown = characterColumns(c);  // not "columns": a macro of term.h
    return shown > 0 ? static_cast<std::size_t>(shown) : 1u;
}

// The cells c takes in the file layout, the same in every locale: 2 for a wide or
// full-width character by Unicode's East Asian width, 1 for every other (a combining mark
// or another that has no width of its own takes one cell too, drawn as a blank).
int layoutColumns(char32_t c);

// What matching makes of c: its letters after Unicode's case folding and compatibility
// decomposition with the marks stripped (É gives e, ß gives ss, ﬁ gives fi), at most max
// of them, written to out; 0 when c is not a letter or a digit (punctuation, symbols,
// spaces and marks count as separators), or when its folded form holds anything else.
int foldedLetters(char32_t c, char32_t* out, int max);

}  // namespace tvx
