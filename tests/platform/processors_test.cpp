// The descriptors a process may use: room made in its table at once, never past its limit,
// leaving nothing open.
#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tvx {
namespace {

// The size of this process's table of descriptors, as the host tells it.
long descriptorTableSize() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("FDSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

int openDescriptors() {
    int open = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it)
        ++open;
    return open;
}

TEST(ReserveDescriptors, MakesRoomForSoManyMoreAtOnce) {
    const long before = descriptorTableSize();
    if (before < 0) GTEST_SKIP() << "no /proc/self/status";
    const int open = openDescriptors();
    reserveDescriptors(static_cast<int>(before) + 300);
    EXPECT_GE(descriptorTableSize(), before + 300);
    EXPECT_EQ(openDescriptors(), open);
}

// Under a limit of 40 descriptors, room asked for past it is made up to it, and nothing is
// left open (in a child, whose limit is its own).
TEST(ReserveDescriptors, StaysWithinTheLimit) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{40, 40};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
        const int open = openDescriptors();
        reserveDescriptors(100000);
        const bool none = openDescriptors() == open;
        reserveDescriptors(0);
        _exit(none && openDescriptors() == open && descriptorTableSize() >= 40 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tvx
