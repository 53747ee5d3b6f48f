/*
 * Checks how a fixed-layout block of stored defaults becomes live settings, how strings and
 * directories are tidied, and what start-up leaves behind. The block tests copy the built-in
 * block, change bytes in the copy, pass it to loadDefaults and then read the globals searchSpecs
 * and utilitySettings. Because programState, the working directory and HOME are shared by the
 * whole process, values set by one test can reach the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "console/screen.h"
#include "platform/host.h"
#include "shell/settings.h"
#include "support/fixture.h"

namespace tvx {
namespace {

// Returns a fresh copy, so a test can overwrite bytes without touching DefaultsBlock itself.
std::vector<unsigned char> deliveredBlock() {
    std::vector<unsigned char> b(DefaultsBlockSize);
    for (int i = 0; i < DefaultsBlockSize; ++i) b[static_cast<std::size_t>(i)] = DefaultsBlock[i];
    return b;
}

// Setting byte k (0 = beepAtEnd ... 9 = flagLevel) of a block.
unsigned char& settingByte(std::vector<unsigned char>& b, int k) {
    // The 1 steps over the count byte at b[0]. The result is a reference into the vector, so
    // assigning to it edits the block.
    return b[static_cast<std::size_t>(1 + SettingBytesOffset + k)];
}

TEST(DefaultsBlock, DeliveredLayout) {
    auto b = deliveredBlock();
    EXPECT_EQ(b[0], 40);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 12), defaultsMarker());
    const unsigned char values[10] = {0, 5, 1, 0, 1, 3, 1, 1, 1, 1};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(settingByte(b, k), values[k]) << k;
    for (int i = 22; i < 41; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], ' ');
    // Each text line takes 82 bytes: a count of 80, 80 characters and a zero. The count at 42 is
    // followed by text in 43 to 122, the zero at 123 and the next count at 124.
    for (int i : {41, 123, 205, 287, 369}) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0);
    for (int i : {42, 124, 206, 288, 370}) EXPECT_EQ(b[static_cast<std::size_t>(i)], 80);
    loadDefaults(b.data());
    EXPECT_EQ(searchSpecs.startPath, "");
    EXPECT_EQ(searchSpecs.skipList[0], "*.EXE *.COM *.PIC *.TIF *.OBJ *.MAP *.TPU *.SKD *.LIB");
    EXPECT_EQ(searchSpecs.skipList[1], "*.DWG *.MAC *.ARC *.GEM *.PCX *.GIF *.BAK *.ZIP");
    EXPECT_EQ(searchSpecs.scanList[0], "TEST1.TXT");
    EXPECT_EQ(searchSpecs.scanList[1], "TEST20.TXT");
    EXPECT_EQ(searchSpecs.searchArea, 1);
    EXPECT_EQ(utilitySettings.searchMode, 1);
    EXPECT_TRUE(utilitySettings.beepOnErrors);
}

// A rejected byte usually gives the delivered value, but searchArea differs: a stored 3 becomes 2,
// although the block ships with 1. Rows such as tabWidth 9 and printerMargin 30 pin the highest
// accepted value.
TEST(DefaultsBlock, OutOfRangeBytesFallBack) {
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
        loadDefaults(b.data());
        // The order must match the byte numbers in settingByte, since c.byte indexes this array.
        int got[10] = {utilitySettings.beepAtEnd, utilitySettings.tabWidth, utilitySettings.printerPort,
                       utilitySettings.printerMargin, utilitySettings.searchMode, utilitySettings.colourScheme,
                       searchSpecs.searchArea, searchSpecs.fileSelection, utilitySettings.beepOnErrors ? 1 : 0,
                       utilitySettings.flagLevel};
        EXPECT_EQ(got[c.byte], c.expected) << "byte " << c.byte << " stored " << int(c.stored);
    }
}

// An uppercase M gives scheme 0 even after a C, while a lowercase m leaves the stored 2 alone.
// Either case of C keeps the stored scheme on a monochrome display, which otherwise forces 0.
TEST(DefaultsBlock, DisplaySwitch) {
    struct Case { const char* sw; bool mono; int scheme; int expected; } cases[] = {
        {"M", false, 3, 0}, {"m", false, 2, 2}, {"C", true, 3, 3}, {"c", true, 5, 5},
        {"CM", true, 3, 0}, {"/C", false, 3, 3}, {"", true, 19, 0}, {"", false, 3, 3},
    };
    for (const auto& c : cases) {
        auto b = deliveredBlock();
        settingByte(b, 5) = static_cast<unsigned char>(c.scheme);
        // Both fields must be set before loadDefaults, which settles the scheme. The last row
        // leaves an empty switch and a colour display for later tests.
        programState.displaySwitch = c.sw;
        programState.monochromeDisplay = c.mono;
        loadDefaults(b.data());
        EXPECT_EQ(utilitySettings.colourScheme, c.expected) << c.sw << " mono " << c.mono;
    }
}

TEST(DefaultsBlock, LinesKeepLeadingBlanks) {
    auto b = deliveredBlock();
    // Only the text is replaced; the count at 124 stays 80, so the empty result comes from
    // trimming.
    std::memset(&b[125], ' ', 80);
    std::memcpy(&b[207], "  *.BAK", 7);
    // Pads the 7 characters to the full 80, overwriting the old text.
    std::memset(&b[207 + 7], ' ', 73);
    loadDefaults(b.data());
    EXPECT_EQ(searchSpecs.skipList[0], "");
    EXPECT_EQ(searchSpecs.skipList[1], "  *.BAK");
}

TEST(StringHelpers, TrimAndNormalise) {
    struct Trim { const char* in; const char* out; } trims[] = {{"ab  ", "ab"}, {"   ", ""}, {"", ""}, {" a", " a"}};
    for (const auto& t : trims) {
        std::string s = t.in;
        trimTrailingBlanks(s);
        EXPECT_EQ(s, t.out);
    }
    // The root keeps its backslash: "C:\\." loses only the dot, whereas "C:\\WORK\\." loses both.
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

TEST(Startup, BlockFileNameFollowsTheCurrentDirectory) {
    test::TempDir dir;
    std::string here = currentDirectory();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(computeBlockFileName(), "C:\\TOLVENIX.OUT");
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EXPECT_EQ(computeBlockFileName(), programPathOf(dir.path) + "\\TOLVENIX.OUT");
    ASSERT_EQ(chdir(hostPathOf(here).c_str()), 0);
}

// A current directory that has no program path (a "\\" in a name) leaves the block file
// in the user's home; never in the root of the drive.
TEST(Startup, BlockFileNameFallsBackToTheHomeDirectory) {
    test::TempDir dir;
    std::string home = dir.dir("home");
    std::string oddHome = dir.dir("odd\\home");
    const char* saved = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards saved serves only
    // as a null test.
    std::string savedHome = saved ? saved : "";
    struct Case {
        std::string home, expected;
    } cases[] = {
        {home, programPathOf(home) + "\\TOLVENIX.OUT"},
        {"/", ""},
        {oddHome, ""},
    };
    {
        test::WorkingDirectory in(dir.dir("a\\b"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.home);
            setenv("HOME", c.home.c_str(), 1);
            EXPECT_EQ(computeBlockFileName(), c.expected);
        }
    }
    // An unset HOME is removed again rather than left as an empty string.
    if (saved) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST(Startup, InitialiseSetsStartValues) {
    initialiseProgram();
    EXPECT_EQ(screen.attribute, 0x1E);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_EQ(displayState.startAttribute, 0x07);
    EXPECT_EQ(programState.programFile, ownProgramPath());  // the file saves go to
}

}  // namespace
}  // namespace tvx
