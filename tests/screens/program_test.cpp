#include "screens/program.h"

#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(Startup, InitialiseSetsStartValues) {
    initialiseProgram(program());
    EXPECT_EQ(screen.attribute, 0x1E);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    EXPECT_EQ(displayState.startAttribute, 0x07);
}

TEST(Startup, TheDisplayChoiceAdjustsTheSettingsLoaded) {
    program().display = DisplayChoice{"M", false};
    initialiseProgram(program());
    EXPECT_EQ(settings().utility.colourScheme, 0);
    EXPECT_EQ(screen.attribute, 0x0F);  // scheme 0's normal colours
}

}  // namespace
}  // namespace tvx
