/*
 * Checks UTF-8 decoding and encoding, and two ways of finding how many columns a character takes.
 * Decoding is tried on good and malformed bytes, and encoding is checked by decoding its output
 * again. characterColumns depends on the process-wide LC_CTYPE locale, so its test sets that
 * locale before asking, while layoutColumns must give one answer to all threads that ask at once.
 */
#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tvx {
namespace {

// Gives a view into the string's own storage, not a copy, so it holds only until the string is
// changed or destroyed.
std::uint8_t* bytesOf(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

TEST(Utf8, DecodesWellFormedSequencesOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        int length;  // 0: not a sequence
        char32_t c;
    };
    // The overlong forms spell a character in more bytes than it needs: C0 AF and E0 80 AF both
    // carry 0x2F, the slash, which must be one byte. ED A0 80 would be the surrogate 0xD800, and
    // F4 90 80 80 would be 0x110000, one past the last code point. A plain ASCII byte also gives
    // 0, so a length of 0 does not by itself mean bad input.
    const Case cases[] = {
        {"two bytes", "\xc3\xa9", 2, U'é'},
        {"three bytes", "\xe2\x82\xac", 3, U'€'},
        {"four bytes", "\xf0\x9f\x98\x80", 4, U'\U0001F600'},
        {"lowest two-byte", "\xc2\x80", 2, 0x80},
        {"highest code point", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"followed by more", "\xc3\xa9xyz", 2, U'é'},
        {"ASCII", "a", 0, 0},
        {"overlong two bytes", "\xc0\xaf", 0, 0},
        {"overlong two bytes, 0xC1", "\xc1\xbf", 0, 0},
        {"overlong three bytes", "\xe0\x80\xaf", 0, 0},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", 0, 0},
        {"surrogate", "\xed\xa0\x80", 0, 0},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        {"lead byte 0xF5", "\xf5\x80\x80\x80", 0, 0},
        {"lone continuation", "\x80", 0, 0},
        {"continuation missing", "\xc3x", 0, 0},
        {"escape inside", "\xe2\x1b\xac", 0, 0},
    };
    for (const Case& c : cases) {
        // The cases are const, and bytesOf needs a string it may hand out for writing.
        std::string s = c.bytes;
        char32_t got = 0;
        EXPECT_EQ(decodeUtf8(bytesOf(s), static_cast<int>(s.size()), got), c.length) << c.name;
        // The character is compared only on success; its value after a refusal is not part of what
        // is checked.
        if (c.length > 0) {
            EXPECT_EQ(got, c.c) << c.name;
        }
    }
    // A sequence cut by the end of the bytes given.
    std::string euro = "\xe2\x82\xac";
    char32_t got = 0;
    // The third byte is there in memory, but the length of 2 must keep the decoder from using it.
    EXPECT_EQ(decodeUtf8(bytesOf(euro), 2, got), 0);
    EXPECT_EQ(decodeUtf8(bytesOf(euro), 3, got), 3);
}

TEST(Utf8, EncodesWhatItDecodes) {
    // The numeric values stand on the borders between lengths: 0x7FF is the last character of two
    // bytes, 0x800 the first of three, 0xFFFF the last of three and 0x10000 the first of four.
    for (char32_t c : {U'A', U'é', U'ß', U'€', U'日', U'\U0001F600', char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF},
                       char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string s;
        appendUtf8(s, c);
        // ASCII cannot make the round trip, since decodeUtf8 answers 0 for a single byte, so its
        // one byte is compared directly.
        if (c < 0x80) {
            EXPECT_EQ(s, std::string(1, static_cast<char>(c)));
            continue;
        }
        char32_t back = 0;
        EXPECT_EQ(decodeUtf8(bytesOf(s), static_cast<int>(s.size()), back), static_cast<int>(s.size())) << +c;
        EXPECT_EQ(back, c);
    }
}

TEST(Utf8, ColumnsUnderAUtf8Locale) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    struct Case {
        char32_t c;
        int columns;
    };
    // Width 0 covers combining and zero-width characters as well as controls, surrogates and
    // values above 0x10FFFF.
    const Case cases[] = {
        {U'a', 1},       {U'é', 1},     {U'€', 1},     {U'×', 1},  {U'日', 2}, {U'\U0001F600', 2},
        {0x0301, 0},     {0x200B, 0},   {0x0085, 0},   {0x009B, 0}, {0x001B, 0}, {0x007F, 0},
        {0x0000, 0},     {0xD800, 0},   {0x110000, 0}, {0x2028, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(characterColumns(c.c), c.columns) << std::hex << +c.c;
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(characterColumns(U'é'), 0);  // without UTF-8 nothing beyond ASCII shows
}

// The layout's widths are found a block of characters at a time, from whichever thread
// meets a block first: the same from four threads at once, in both orders, and by
// Unicode's width in every locale.
TEST(Utf8, LayoutColumnsFromEveryThread) {
    constexpr char32_t end = 0x40000;
    // Each thread fills a table of its own, so the only state the threads can share is inside
    // layoutColumns.
    std::vector<std::vector<std::uint8_t>> widths(4, std::vector<std::uint8_t>(end));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&widths, t] {
            for (char32_t k = 0; k < end; ++k) {
                // Odd threads walk downwards: for k = 0 they ask for 0x3FFFF while the even ones
                // ask for 0. Threads of the same parity go the same way and so compete for the
                // same blocks.
                const char32_t c = t % 2 ? end - 1 - k : k;
                widths[t][c] = static_cast<std::uint8_t>(layoutColumns(c));
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < 4; ++t) ASSERT_TRUE(widths[t] == widths[0]) << t;
    std::setlocale(LC_CTYPE, "C");
    // 0x10FF and 0x1100 are neighbours of different width, which would show a result taken from
    // the wrong place by one.
    const std::pair<char32_t, int> cases[] = {{U'a', 1}, {U'é', 1}, {0x10FF, 1}, {0x1100, 2}, {U'日', 2},
                                              {0xFF21, 2}, {0xFFFD, 1}, {0x20000, 2}};
    for (const auto& [c, columns] : cases) EXPECT_EQ(widths[0][c], columns) << std::hex << +c;
}

}  // namespace
}  // namespace tvx
