/*
 * Reads the file named by TOLVENIX_BINARY and checks that the defaults marker occurs in it once,
 * with fixed bytes at set offsets around it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/settings.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

TEST(ProgramFile, HoldsTheDefaultsMarkerExactlyOnce) {
    std::string file = test::readHostFile(TOLVENIX_BINARY);
    ASSERT_FALSE(file.empty());
    std::string marker = defaultsMarker();
    std::size_t at = file.find(marker);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(file.find(marker, at + 1), std::string::npos);
    const char values[10] = {0, 5, 1, 0, 1, 3, 1, 1, 1, 1};
    // The explicit length keeps the zeros: the first value is 0, so a string built without it
    // would be empty.
    EXPECT_EQ(file.substr(at + 11, 10), std::string(values, 10));
    EXPECT_EQ(static_cast<unsigned char>(file[at - 1]), 40);
}

}  // namespace
}  // namespace tvx
