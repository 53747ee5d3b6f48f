#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fixture.h"

#ifdef TOLVENIX_SEARCH_BINARY

namespace tvx {
namespace {

using test::TempDir;

struct ToolResult {
    int status;
    std::string out, err;
};

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class SearchToolTest : public ::testing::Test {
protected:
    TempDir tmp, io;

    ToolResult run(const std::string& args) {
        std::string out = io.host("out"), err = io.host("err");
        std::string command = "cd " + shellQuoted(tmp.path) + " && " + shellQuoted(TOLVENIX_SEARCH_BINARY) + " " +
                              args + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readHostFile(out), test::readHostFile(err)};
    }

    void SetUp() override {
        tmp.file("a.txt", "The elephants on parade were big.\r\n");
        tmp.file("notes.TXT", "elefant parrade here\n");
        tmp.file("sub/b.txt", std::string(2000, ' ') + "elephants parade\n");
        tmp.file("c.doc", "elephants on parade\n");
    }
};

TEST_F(SearchToolTest, PrintsScorePositionAndHostPathBestFirst) {
    ToolResult r = run("--area 1 --select 0 --mode 0 'elephants on parade' '*.txt'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "109\t0\t" + tmp.host("a.txt") + "\n" +
                         "94\t1760\t" + tmp.host("sub/b.txt") + "\n" +
                         "17\t0\t" + tmp.host("notes.TXT") + "\n");
}

TEST_F(SearchToolTest, OptionsSetAreaSelectionListsAndMode) {
    struct Case {
        std::string args, expected;
    } cases[] = {
        // Directory only: sub/b.txt is not reached.
        {"--area 0 --select 0 --mode 2 'elephants on parade' '*.TXT'",
         "109\t0\t" + tmp.host("a.txt") + "\n17\t0\t" + tmp.host("notes.TXT") + "\n"},
        // The skip list blocks notes.txt; the scan list adds c.doc.
        {"--area 0 --select 3 --skip 'NOTES.*' --scan '*.DOC' 'elephants on parade' '*.TXT'",
         "109\t0\t" + tmp.host("a.txt") + "\n109\t0\t" + tmp.host("c.doc") + "\n"},
        // No file spec: nothing is selected with selection 0.
        {"--area 1 --select 0 'elephants on parade'", ""},
        {"--start sub --area 0 --select 0 --mode 1 parade '*.*'", "44\t1760\t" + tmp.host("sub/b.txt") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ToolResult r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.expected);
    }
}

TEST_F(SearchToolTest, BadArgumentsExitWithStatusTwoAndOneLine) {
    const char* cases[] = {
        "--area 3 x",          "--select -1 x",      "--mode 4 x",       "--tab 0 x",
        "--tab 10 x",          "x A.B.C",            "x ABCDEFGHI.TXT",  "--start nowhere x",
        "--bogus 1 x",         "",                   "x y z",            "--area",
        "--skip 'A.B.C' x",    "'' '*.*'",           "'   ' '*.*'",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        ToolResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
    ToolResult tooLong = run(std::string(81, 'a'));
    EXPECT_EQ(tooLong.status, 2);
    ToolResult longest = run("--area 0 --select 0 " + std::string(80, 'a') + " '*.TXT'");
    EXPECT_EQ(longest.status, 0);
}

TEST_F(SearchToolTest, HelpPrintsTheUsage) {
    ToolResult r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: tolvenix-search", 0), 0u);
}

}  // namespace
}  // namespace tvx

#endif
