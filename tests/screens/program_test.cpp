#include "screens/program.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/program_state.h"

namespace tvx {
namespace {

using namespace test;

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
    if (saved) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST(Startup, InitialiseSetsStartValues) {
    initialiseProgram(program());
    EXPECT_EQ(screen().attribute, 0x1E);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_EQ(console().display.startAttribute, 0x07);
    EXPECT_EQ(program().programFile, ownProgramPath());  // the file saves go to
}

// tolvenix [DIR] [C|M]: the letters are always the display switch, a directory the start
// path of the run, any other argument holding a "/" an error, the rest ignored.
TEST(Startup, TheCommandLine) {
    test::TempDir tree;
    tree.dir("My Notes");
    tree.dir("C");
    tree.file("file.txt", "x");
    test::Environment home("HOME", tree.path.c_str());
    test::WorkingDirectory at(tree.path);
    const std::string notes = programPathOf(tree.host("My Notes"));
    struct Case {
        std::vector<std::string> arguments;
        std::string displaySwitch, startPath;
        bool error;
    } cases[] = {
        {{}, "", "", false},
        {{"M"}, "M", "", false},
        {{"c"}, "c", "", false},
        {{"C"}, "C", "", false},  // the switch, though a directory C is here
        {{"./C"}, "", programPathOf(tree.host("C")), false},
        {{tree.host("My Notes")}, "", notes, false},
        {{"My Notes", "m"}, "m", notes, false},
        {{"M", "~/My Notes/"}, "M", notes, false},
        {{notes}, "", notes, false},
        {{"CM"}, "", "", false},   // anything else: the display is detected
        {{"/C"}, "", "", false},
        {{"-x", "notes"}, "", "", false},
        {{"file.txt"}, "", "", false},
        {{"/no/such/directory"}, "", "", true},
        {{"./file.txt"}, "", "", true},
        {{"M", "~/missing"}, "M", "", true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"tolvenix"};
        for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        const CommandLine line = readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.displaySwitch, c.displaySwitch);
        EXPECT_EQ(line.startPath, c.startPath);
        EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    }
    // The error names the argument, its control bytes escaped.
    const char* odd[] = {"tolvenix", "/no\x1b[2Jwhere"};
    EXPECT_EQ(readCommandLine(2, odd).error, "no such directory: /no\\x1b[2Jwhere");
}

// A directory whose name ends in a blank is the one searched, not the one without the
// blank beside it, nor, when that is gone, none.
TEST(Startup, ADirectoryOnTheCommandLineIsTakenExactly) {
    test::TempDir tree;
    const std::string blank = tree.dir("dir ");
    tree.dir("dir");
    test::WorkingDirectory at(tree.path);
    for (bool twin : {true, false}) {
        if (!twin) std::filesystem::remove(tree.host("dir"));
        for (const std::string& argument : {std::string("dir "), std::string("./dir "), blank, programPathOf(blank)}) {
            SCOPED_TRACE(argument + (twin ? " beside dir" : " alone"));
            const char* argv[] = {"tolvenix", argument.c_str()};
            const CommandLine line = readCommandLine(2, argv);
            EXPECT_EQ(line.error, "");
            EXPECT_EQ(startDirectoryOf(line.startPath), blank);
            EXPECT_TRUE(isValidStartPath(line.startPath));
        }
    }
}

TEST(Startup, TheDisplayChoiceAdjustsTheSettingsLoaded) {
    program().display = DisplayChoice{"M", false};
    initialiseProgram(program());
    EXPECT_EQ(settings().utility.colourScheme, 0);
    EXPECT_EQ(screen().attribute, 0x0F);  // scheme 0's normal colours
}

}  // namespace
}  // namespace tvx
