#include "screens/program.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/screen.h"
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
    EXPECT_EQ(screen.attribute, 0x1E);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_EQ(displayState.startAttribute, 0x07);
    EXPECT_EQ(program().programFile, ownProgramPath());  // the file saves go to
}

TEST(Startup, TheDisplayChoiceAdjustsTheSettingsLoaded) {
    program().display = DisplayChoice{"M", false};
    initialiseProgram(program());
    EXPECT_EQ(settings().utility.colourScheme, 0);
    EXPECT_EQ(screen.attribute, 0x0F);  // scheme 0's normal colours
}

}  // namespace
}  // namespace tvx
