#include "engine/startpath.h"

#include <gtest/gtest.h>

#include <clocale>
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
        {"   ", true},
        {"C:\\", true},
        {"c:\\tools", true},          // letter case does not matter
        {"D:\\HARDWARE\\", true},
        {"C:\\DOS\\TOOLS", true},
        {"C:\\ABCDEFGH", true},
        {"C:\\_#$&~\\{X}", true},
        // Names a host directory holds: long, with periods, blanks and any other character.
        {"C:\\ABCDEFGHI", true},
        {"C:\\OK\\ABCDEFGHI\\", true},
        {"C:\\MY.DIR", true},
        {"C:\\tmp\\My Notes", true},
        {"  C:\\tmp\\My Notes  ", true},   // blanks at the ends are not part of it
        {"C:\\home\\ann\\Documents", true},
        {"C:\\a*b?\\[x]+=,;|<>\"", true},
        {"C:\\.config", true},
        // Host paths.
        {"/", true},
        {"/usr/share/doc", true},
        {"/tmp/My Notes/", true},
        {"~", true},
        {"~/notes", true},
        {".", true},
        {"..", true},
        {"./sub", true},
        {"../sub/x.d", true},
        {"/a:b/c", true},
        // Still refused.
        {"C:", false},
        {"C", false},
        {"C:TOOLS", false},
        {"C:\\\\TOOLS", false},
        {"C:\\TOOLS\\\\", false},
        {"C:\\..\\X", false},
        {"C:\\.", false},
        {"C:\\A\\.\\B", false},
        {"1:\\X", false},
        {"\\TOOLS", false},
        {"CC\\X", false},
        {"C:/X", false},
        {"C:\\usr/share", false},
        {"C:\\A:B", false},
        {"sub", false},
        {"sub/dir", false},
        {"~ann/notes", false},
        {".sub", false},
        {"/a\\b", false},
        {"C:\\tab\there", false},
        {"/new\nline", false},
    };
    for (const PathCase& c : cases) EXPECT_EQ(isValidStartPath(c.text), c.valid) << "\"" << c.text << "\"";
    EXPECT_TRUE(isValidStartPath("C:\\" + std::string(252, 'd')));
}

// The directory a start path names: host paths exactly (their letter case kept), program
// paths name by name, anything that is not an existing directory none.
TEST(StartPath, TheDirectoryAPathNames) {
    test::TempDir tree;
    tree.dir("Notes");
    tree.dir("notes/My Notes");
    tree.file("file.txt", "x");
    test::Environment home("HOME", tree.path.c_str());
    test::WorkingDirectory at(tree.host("notes"));
    const std::string programTree = test::programPathText(tree.path);
    struct Case {
        std::string startPath, host;
    } cases[] = {
        {"", tree.host("notes")},
        {"~", tree.path},
        {"~/notes", tree.host("notes")},
        {"~/Notes", tree.host("Notes")},
        {"~/notes/My Notes/", tree.host("notes/My Notes")},
        {"  ~/notes/My Notes  ", tree.host("notes/My Notes")},
        {"./My Notes", tree.host("notes/My Notes")},
        {".", tree.host("notes")},
        {"..", tree.path},
        {"../Notes", tree.host("Notes")},
        {tree.host("notes") + "/../Notes", tree.host("Notes")},
        {programTree + "\\notes", tree.host("notes")},
        {programTree + "\\Notes", tree.host("Notes")},
        {programTree + "\\notes\\my notes", tree.host("notes/My Notes")},  // by letter case only when needed
        {"~/NOTES", ""},  // a host path is exact
        {"~/missing", ""},
        {"~/file.txt", ""},
        {programTree + "\\file.txt", ""},
        {programTree + "\\missing", ""},
        {"D:\\", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(startDirectoryOf(c.startPath).text(), c.host) << "[" << c.startPath << "]";
}

TEST(StartPath, AcceptedPathsAreShownInTheProgramsForm) {
    test::TempDir tree;
    tree.dir("Work/My Notes");
    test::Environment home("HOME", tree.path.c_str());
    test::WorkingDirectory at(tree.host("Work"));
    const std::string programTree = test::programPathText(tree.path);
    struct Case {
        std::string typed, accepted;
    } cases[] = {
        {"~/Work/My Notes", programTree + "\\Work\\My Notes"},
        {"  ./My Notes ", programTree + "\\Work\\My Notes"},
        {"..", programTree},
        {"/", "C:\\"},
        {"/usr//share/./doc/", "C:\\usr\\share\\doc"},
        {" c:\\work\\x ", "c:\\work\\x"},  // a C:\ path as typed
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(acceptedPath(c.typed).text(), c.accepted) << "[" << c.typed << "]";
    tree.dir("a\\b");
    EXPECT_TRUE(acceptedPath("~/a\\b").empty());
}

TEST(StartPath, FullFormOfAPath) {
    test::TempDir tree;
    tree.dir("Work");
    test::WorkingDirectory at(tree.host("Work"));
    const std::string current = programPathOf(currentDirectory()).text();
    ASSERT_EQ(current.back(), 'k');  // host letter case kept: it names the directory exactly

    EXPECT_EQ(fullPath("").text(), current + "\\");
    EXPECT_EQ(fullPath("c:\\tools").text(), "C:\\TOOLS");
    EXPECT_EQ(fullPath("C:\\").text(), "C:\\");
    EXPECT_EQ(fullPath("d:\\hardware\\").text(), "D:\\HARDWARE\\");
    // Forms that are never accepted as start paths still resolve to a definite place.
    EXPECT_EQ(fullPath("C:").text(), current + "\\");
    EXPECT_EQ(fullPath("c:sub").text(), current + "\\SUB");
    EXPECT_EQ(fullPath("sub").text(), current + "\\SUB");
    EXPECT_EQ(fullPath("\\x").text(), "C:\\X");
    EXPECT_EQ(fullPath("D:").text(), "D:\\");
}

TEST(StartPath, FullFormAtTheRoot) {
    test::WorkingDirectory at("/");
    EXPECT_EQ(fullPath("").text(), "C:\\");
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// A path too wide for its room keeps its first three cells and as much of its end as fits,
// counted in bytes on a display without UTF-8 and in the cells of whole characters on one
// with it (é and Ж one cell, 日 two; a malformed byte one).
TEST(FitPath, CutsByTheCellsOfWholeCharacters) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    struct Case {
        const char* name;
        std::string path;
        std::size_t room;
        PathCells cells;
        std::string fitted;
    };
    const std::string ete = "\xC3\xA9t\xC3\xA9", zhuk = "\xD0\x96\xD0\xA3\xD0\x9A", nihon = "\xE6\x97\xA5\xE6\x9C\xAC";
    const Case cases[] = {
        {"ASCII fits", "C:\\DATA\\X.TXT", 13, PathCells::Characters, "C:\\DATA\\X.TXT"},
        {"ASCII cut", "C:\\DATA\\LONGER\\X.TXT", 12, PathCells::Characters, "C:\\...\\X.TXT"},
        {"ASCII, a narrow room", "C:\\DATA\\X.TXT", 5, PathCells::Characters, "C:\\DA"},
        {"bytes: as many bytes as the room", "C:\\" + ete + "\\X", 9, PathCells::Bytes, "C:\\..." + ete.substr(4) + "\\X"},
        {"characters: whole, fitting", "C:\\" + ete + "\\X", 8, PathCells::Characters, "C:\\" + ete + "\\X"},
        {"characters: the end by cells", "C:\\" + ete + "\\" + zhuk + "\\X", 11, PathCells::Characters,
         "C:\\..." + zhuk + "\\X"},
        {"a first name beyond ASCII", ete + "\\" + zhuk + "\\X", 8, PathCells::Characters, ete + "...\\X"},
        {"a wide character that would cross the room", "C:\\" + nihon + "\xE8\xAA\x9E\\X", 9, PathCells::Characters,
         "C:\\...\\X"},
        {"a wide character in the head", nihon + nihon + "\\X.TXT", 12, PathCells::Characters, nihon.substr(0, 3) + "...\\X.TXT"},
        {"a narrow room, whole characters", zhuk + "\\" + nihon, 5, PathCells::Characters, zhuk + "\\"},
        {"a malformed byte is one cell", "C:\\LONG\\\xE9T\xE9", 9, PathCells::Characters, "C:\\...\xE9T\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fitted = fitPath(c.path, c.room, c.cells);
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_LE(shownCells(fitted, c.cells), c.room);
    }
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace tvx
