/*
 * Checks how the defaults block, a byte array with a marker, setting bytes and five text lines, is
 * decoded into Settings and how settings turn back into bytes. Each block test takes its own copy
 * of the delivered block; most then patch bytes at fixed places before decoding with a display
 * choice and comparing the result. The last test covers two string helpers that edit their
 * argument in place and need no block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "console/console.h"
#include "engine/chars.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "support/fixture.h"

namespace tvx {
namespace {

// The search and display mode as the block stores it.
int searchModeOf(const Settings& settings) {
    // Encoding gives the mode as a plain number; index 4 is also its place among the block's
    // setting bytes.
    std::uint8_t bytes[SettingByteCount];
    encodeSettingBytes(settings, bytes);
    return bytes[4];
}

// A fresh copy for each call, so a byte patched in one case can't carry over into the next.
std::vector<unsigned char> deliveredBlock() {
    std::vector<unsigned char> b(DefaultsBlockSize);
    for (int i = 0; i < DefaultsBlockSize; ++i) b[static_cast<std::size_t>(i)] = DefaultsBlock[i];
    return b;
}

// Setting byte k (0 = beepAtEnd ... 9 = flagLevel) of a block.
unsigned char& settingByte(std::vector<unsigned char>& b, int k) {
    // The 1 steps over the count in byte 0, so SettingBytesOffset is measured from the first
    // marker character.
    return b[static_cast<std::size_t>(1 + SettingBytesOffset + k)];
}

TEST(DefaultsBlock, DeliveredLayout) {
    auto b = deliveredBlock();
    // Byte 0 counts the 40 bytes that follow it: 11 of marker, 10 of settings and 19 blanks.
    EXPECT_EQ(b[0], 40);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 12), defaultsMarker());
    const unsigned char values[10] = {0, 5, 1, 0, 1, 3, 1, 1, 1, 1};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(settingByte(b, k), values[k]) << k;
    for (int i = 22; i < 41; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], ' ');
    // The text lines start 82 bytes apart: a 0, an 80, then 80 characters. The first has its text
    // at 43 to 122, so the next starts at 123.
    for (int i : {41, 123, 205, 287, 369}) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0);
    for (int i : {42, 124, 206, 288, 370}) EXPECT_EQ(b[static_cast<std::size_t>(i)], 80);
    const Settings loaded = decodeDefaults(b.data(), DisplayChoice{});
    const SearchSpecs& searchSpecs = loaded.specs;
    const UtilitySettings& utilitySettings = loaded.utility;
    EXPECT_EQ(searchSpecs.startPath, "");
    EXPECT_EQ(searchSpecs.skipList[0], "*.EXE *.COM *.PIC *.TIF *.OBJ *.MAP *.TPU *.SKD *.LIB");
    EXPECT_EQ(searchSpecs.skipList[1], "*.DWG *.MAC *.ARC *.GEM *.PCX *.GIF *.BAK *.ZIP");
    EXPECT_EQ(searchSpecs.scanList[0], "TEST1.TXT");
    EXPECT_EQ(searchSpecs.scanList[1], "TEST20.TXT");
    EXPECT_EQ(searchSpecs.searchArea, SearchArea::WithSubdirectories);
    EXPECT_EQ(searchModeOf(loaded), 1);
    EXPECT_TRUE(utilitySettings.beepOnErrors);
}

TEST(DefaultsBlock, OutOfRangeBytesFallBack) {
    // The fallback is mostly the delivered value, but not for byte 6: a stored 3 decodes to 2,
    // while the block is delivered with 1. Pairs such as 10 and 9 for byte 1 pin the edge: 10
    // falls back to 5, 9 is kept.
    struct Case { int byte; unsigned char stored; int expected; } cases[] = {
        {1, 0, 5}, {1, 10, 5}, {1, 9, 9},      // tabWidth
        {0, 3, 0}, {0, 2, 2},                  // beepAtEnd
        {5, 20, 3},                            // colourScheme
        {9, 4, 1},                             // flagLevel
        {2, 8, 1}, {3, 31, 0}, {3, 30, 30},    // printerPort, printerMargin
        {4, 4, 1}, {6, 3, 2}, {7, 4, 1},       // searchMode, searchArea, fileSelection
        {8, 7, 1}, {8, 0, 0},                  // beepOnErrors
    };
    for (const auto& c : cases) {
        auto b = deliveredBlock();
        settingByte(b, c.byte) = c.stored;
        // The values decoded, as the block writes them again.
        std::uint8_t got[SettingByteCount];
        encodeSettingBytes(decodeDefaults(b.data(), DisplayChoice{}), got);
        EXPECT_EQ(got[c.byte], c.expected) << "byte " << c.byte << " stored " << int(c.stored);
    }
}

TEST(DefaultsBlock, DisplaySwitch) {
    // When mono applies, schemes 3 and 19 become 0 but 2 stays. A C in either case overrides a
    // mono display, so 5 survives there; "CM" on a mono display still ends at 0.
    struct Case { const char* sw; bool mono; int scheme; int expected; } cases[] = {
        {"M", false, 3, 0}, {"m", false, 2, 2}, {"C", true, 3, 3}, {"c", true, 5, 5},
        {"CM", true, 3, 0}, {"/C", false, 3, 3}, {"", true, 19, 0}, {"", false, 3, 3},
    };
    for (const auto& c : cases) {
        auto b = deliveredBlock();
        settingByte(b, 5) = static_cast<unsigned char>(c.scheme);
        const Settings loaded = decodeDefaults(b.data(), DisplayChoice{c.sw, c.mono});
        EXPECT_EQ(loaded.utility.colourScheme, c.expected) << c.sw << " mono " << c.mono;
    }
}

TEST(DefaultsBlock, LinesKeepLeadingBlanks) {
    auto b = deliveredBlock();
    // The first two skip lines have their text at 125 and 207. Blanks are cut from the end only:
    // 80 blanks decode to an empty line, while the two before *.BAK stay.
    std::memset(&b[125], ' ', 80);
    std::memcpy(&b[207], "  *.BAK", 7);
    std::memset(&b[207 + 7], ' ', 73);
    const Settings loaded = decodeDefaults(b.data(), DisplayChoice{});
    EXPECT_EQ(loaded.specs.skipList[0], "");
    EXPECT_EQ(loaded.specs.skipList[1], "  *.BAK");
}

TEST(StringHelpers, TrimAndNormalise) {
    struct Trim { const char* in; const char* out; } trims[] = {{"ab  ", "ab"}, {"   ", ""}, {"", ""}, {" a", " a"}};
    for (const auto& t : trims) {
        std::string s = t.in;
        trimTrailingBlanks(s);
        EXPECT_EQ(s, t.out);
    }
    // A final "\." or backslash is dropped, except that a drive's root keeps its backslash: "C:\."
    // becomes "C:\", not "C:", which would be a different directory.
    struct Norm { const char* in; const char* out; } norms[] = {
        {"C:\\WORK\\.", "C:\\WORK"}, {"C:\\.", "C:\\"}, {"C:\\WORK\\", "C:\\WORK"},
        {"C:", "C:"}, {"A", "A"}, {"C:\\", "C:\\"},
    };
    for (const auto& n : norms) {
        std::string s = n.in;
        normaliseDirectory(s);
        EXPECT_EQ(s, n.out) << n.in;
    }
}

}  // namespace
}  // namespace tvx
