#include "engine/startpath.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "support/fixture.h"

namespace tvx {
namespace {

struct PathCase {
    const char* text;
    bool valid;
};

TEST(StartPath, ValidityOfTypedPaths) {
    const PathCase cases[] = {
        {"", true},
        {"C:\\", true},
        {"c:\\tools", true},          // letter case does not matter
        {"D:\\HARDWARE\\", true},
        {"C:\\DOS\\TOOLS", true},
        {"C:\\ABCDEFGH", true},       // 8 characters is the most
        {"C:\\_#$&~\\{X}", true},
        {"C:", false},
        {"C", false},
        {"C:TOOLS", false},
        {"C:\\\\TOOLS", false},
        {"C:\\TOOLS\\\\", false},
        {"C:\\MY.DIR", false},
        {"C:\\..\\X", false},
        {"C:\\.", false},
        {"1:\\X", false},
        {"\\TOOLS", false},
        {"CC\\X", false},
        {"C:/X", false},
        {"C:\\ABCDEFGHI", false},     // 9-character directory name
        {"C:\\OK\\ABCDEFGHI\\", false},
    };
    for (const PathCase& c : cases) EXPECT_EQ(isValidStartPath(c.text), c.valid) << "\"" << c.text << "\"";
}


TEST(StartPath, FullFormOfAPath) {
    test::TempDir tree;
    tree.dir("Work");
    test::WorkingDirectory at(tree.host("Work"));
    const std::string current = currentDirectory();
    ASSERT_EQ(current.back(), 'k');  // host letter case kept: it names the directory exactly

    EXPECT_EQ(fullPath(""), current + "\\");
    EXPECT_EQ(fullPath("c:\\tools"), "C:\\TOOLS");
    EXPECT_EQ(fullPath("C:\\"), "C:\\");
    EXPECT_EQ(fullPath("d:\\hardware\\"), "D:\\HARDWARE\\");
    // Forms that are never accepted as start paths still resolve to a definite place.
    EXPECT_EQ(fullPath("C:"), current + "\\");
    EXPECT_EQ(fullPath("c:sub"), current + "\\SUB");
    EXPECT_EQ(fullPath("sub"), current + "\\SUB");
    EXPECT_EQ(fullPath("\\x"), "C:\\X");
    EXPECT_EQ(fullPath("D:"), "D:\\");
}

TEST(StartPath, FullFormAtTheRoot) {
    test::WorkingDirectory at("/");
    EXPECT_EQ(fullPath(""), "C:\\");
}

}  // namespace
}  // namespace tvx
