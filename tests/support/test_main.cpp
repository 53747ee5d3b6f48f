#include <gtest/gtest.h>

#include <cstdlib>

#include "support/fixture.h"

namespace {
// Every test starts from the same program state.
class ResetState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { tvx::test::resetProgramState(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetState);
    // The user's defaults file is looked for here, never in the real home, also by the
    // programs the tests start.
    tvx::test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    return RUN_ALL_TESTS();
}
