#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
