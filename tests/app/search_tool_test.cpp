#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/fixture.h"
#include "support/random_corpus.h"

#ifdef TOLVENIX_SEARCH_BINARY

namespace tvx {
namespace {

using test::TempDir;

struct ToolResult {
    int status;
    std::string out, err;
};

using test::shellQuoted;

// Whether the host has the named program on its PATH.
bool haveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class SearchToolTest : public ::testing::Test {
protected:
    TempDir tmp, io;

    ToolResult run(const std::string& args, const std::string& binary = TOLVENIX_SEARCH_BINARY) {
        return runIn(tmp.path, args, false, binary);
    }

    // In directory dir; args as a shell reads them. Standard input is a device (as a job
    // started by cron has /dev/null) unless input redirects it ("<FILE"), or prefix pipes
    // into the tool ("cat FILE |"). /dev/zero: other programs on a shared machine have been
    // seen to replace /dev/null for a moment.
    ToolResult runIn(const std::string& dir, const std::string& args, bool bash = false,
                     const std::string& binary = TOLVENIX_SEARCH_BINARY, const std::string& prefix = "",
                     const std::string& input = "</dev/zero") {
        std::string out = io.host("out"), err = io.host("err");
        std::string command = "cd " + shellQuoted(dir) + " && " + prefix + " " + shellQuoted(binary) + " " + args +
                              " " + input + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
        if (bash) command = "bash -c " + shellQuoted(command);
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readHostFile(out), test::readHostFile(err)};
    }
    // args may use bash's $'...' for control bytes.
    ToolResult runBash(const std::string& args) { return runIn(tmp.path, args, true); }

    void SetUp() override {
        tmp.file("a.txt", "The elephants on parade were big.\r\n");
        tmp.file("notes.TXT", "elefant parrade here\n");
        tmp.file("sub/b.txt", std::string(2000, ' ') + "elephants parade\n");
        tmp.file("c.doc", "elephants on parade\n");
    }
};

TEST_F(SearchToolTest, PrintsScorePositionHostPathAndLinesBestFirst) {
    for (const char* format : {"", "--format tsv "}) {
        ToolResult r = run(std::string(format) + "--area 1 --select 0 --mode 0 'elephants on parade' '*.txt'");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "109\t0\t" + tmp.host("a.txt") + "\t1\t4\t1\t1\n" +
                             "94\t1760\t" + tmp.host("sub/b.txt") + "\t1\t2000\t1\t1\n" +
                             "17\t0\t" + tmp.host("notes.TXT") + "\t1\t0\t1\t1\n");
    }
}

TEST_F(SearchToolTest, OptionsSetAreaSelectionListsAndMode) {
    struct Case {
        std::string args, expected;
    } cases[] = {
        // Directory only: sub/b.txt is not reached.
        {"--area 0 --select 0 --mode 2 'elephants on parade' '*.TXT'",
         "109\t0\t" + tmp.host("a.txt") + "\t1\t4\t1\t1\n17\t0\t" + tmp.host("notes.TXT") + "\t1\t0\t1\t1\n"},
        // The skip list blocks notes.txt; the scan list adds c.doc.
        {"--area 0 --select 3 --skip 'NOTES.*' --scan '*.DOC' 'elephants on parade' '*.TXT'",
         "109\t0\t" + tmp.host("a.txt") + "\t1\t4\t1\t1\n109\t0\t" + tmp.host("c.doc") + "\t1\t0\t1\t1\n"},
        // No file spec: the scan list alone names the files.
        {"--area 0 --select 2 --scan '*.DOC' 'elephants on parade'", "109\t0\t" + tmp.host("c.doc") + "\t1\t0\t1\t1\n"},
        {"--start sub --area 0 --select 0 --mode 1 parade '*.*'",
         "44\t1760\t" + tmp.host("sub/b.txt") + "\t1\t2010\t1\t1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ToolResult r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.expected);
    }
}

// Each rule's flag brings back what the rule leaves out; what is left out is counted on
// standard error. The defaults file's rules are those the flags start from.
TEST_F(SearchToolTest, FlagsBringBackWhatTheRulesLeaveOut) {
    tmp.file("bin.txt", std::string("\0", 1) + "elephants on parade\n");
    tmp.file(".hidden.txt", "elephants on parade\n");
    tmp.file("ignored.txt", "elephants on parade\n");
    tmp.file(".ignore", "ignored.txt\n");
    tmp.file("z.txt", "elephants on parade\n");
    ASSERT_EQ(std::system(("gzip -n " + shellQuoted(tmp.host("z.txt"))).c_str()), 0);
    std::filesystem::create_symlink("a.txt", tmp.host("link.txt"));
    auto hitFiles = [](const std::string& out) {
        std::vector<std::string> names;
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t end = out.find('\n', at);
            std::string line = out.substr(at, end - at);
            const std::size_t from = line.find('\t', line.find('\t') + 1) + 1;
            std::string path = line.substr(from, line.find('\t', from) - from);
            names.push_back(path.substr(path.rfind('/') + 1));
            at = end + 1;
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> base = {"a.txt", "c.doc", "notes.TXT", "z.txt.gz"};
    auto plus = [&](std::vector<std::string> more) {
        more.insert(more.end(), base.begin(), base.end());
        std::sort(more.begin(), more.end());
        return more;
    };
    struct Case {
        std::string flags;
        std::vector<std::string> hits;
        std::string err;
    } cases[] = {
        {"", base, "1 binary, 1 ignored, 2 hidden, 1 link"},
        {"--binary", plus({"bin.txt"}), "1 ignored, 2 hidden, 1 link"},
        {"--no-ignore", plus({"ignored.txt"}), "1 binary, 2 hidden, 1 link"},
        {"--follow", plus({"link.txt"}), "1 binary, 1 ignored, 2 hidden"},
        {"--hidden", plus({".hidden.txt"}), "1 binary, 1 ignored, 1 link"},
        {"--no-decompress", {"a.txt", "c.doc", "notes.TXT"}, "2 binary, 1 ignored, 2 hidden, 1 link"},
        {"--binary --no-ignore --follow --hidden --no-decompress",
         {".hidden.txt", "a.txt", "bin.txt", "c.doc", "ignored.txt", "link.txt", "notes.TXT"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ToolResult r = run(c.flags + " --area 0 --select 0 --mode 2 'elephants on parade' '*'");
        EXPECT_EQ(hitFiles(r.out), c.hits);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "tolvenix-search: left out: " + c.err + "\n");
    }
}

// A damaged stream was opened and read up to the damage: it is told as damaged, never as
// a file that was gone or could not be opened.
TEST_F(SearchToolTest, ADamagedStreamIsToldAsDamagedNotAsUnopened) {
    tmp.file("whole.txt", "elephants on parade\n");
    ASSERT_EQ(std::system(("gzip -n " + shellQuoted(tmp.host("whole.txt"))).c_str()), 0);
    tmp.file("plain.gz", "elephants on parade, not compressed\n");
    struct Case {
        std::string spec;
        std::string err;
    } cases[] = {
        {"'*.gz'", "tolvenix-search: left out: 1 damaged\n"},
        {"'plain.gz;whole.txt.gz'", "tolvenix-search: left out: 1 damaged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const ToolResult r = run("--area 0 --mode 2 'elephants on parade' " + c.spec);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(SearchToolTest, BlankSeparatedPatternsThatMatchNothingAreToldOfTheSemicolon) {
    tmp.file("x.c", "elephants on parade\n");
    tmp.file("y.h", "elephants on parade\n");
    tmp.file("a b.txt", "elephants on parade\n");
    struct Case {
        std::string spec;
        int status;
        std::string err;
    } cases[] = {
        {"'*.c *.h'", 1, "tolvenix-search: no file matched \"*.c *.h\"; patterns are separated by ';'\n"},
        {"'*.c;*.h'", 0, ""},
        {"'a b.txt'", 0, ""},  // a name with a blank is one pattern still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const ToolResult r = run("--area 0 'elephants on parade' " + c.spec);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(SearchToolTest, AStartThatIsNoDirectorySaysWhich) {
    tmp.file("a.txt", "elephants on parade\n");
    EXPECT_EQ(run("--start nowhere x '*.*'").err, "tolvenix-search: no such directory: nowhere (try --help)\n");
    EXPECT_EQ(run("--start a.txt x '*.*'").err, "tolvenix-search: not a directory: a.txt (try --help)\n");
}

TEST_F(SearchToolTest, BadArgumentsExitWithStatusTwoAndOneLine) {
    const char* cases[] = {
        "--area 3 x",          "--select -1 x",      "--mode 4 x",       "--tab 0 x",
        "--tab 10 x",          "x ';'",             "x 'sub/*.TXT'",    "--start nowhere x",
        "--bogus 1 x",         "",                   "x y z",            "--area",
        "--skip '..' x '*.*'", "'' '*.*'",          "'   ' '*.*'",       "--scan 'SRC/' x '*.*'",
        "--skip 'BUILD//' x '*.*'", "x '**.TXT'",     "--start a.txt x '*.*'", "--start 'C:\\nowhere' x '*.*'",
        "--format csv x '*.*'",
        "--format x",          "--limit 0 x '*.*'",  "--limit -3 x '*.*'", "--limit ten x '*.*'",
        // No file spec, and no scan list in use.
        "--area 1 --select 0 'elephants on parade'", "--select 1 --scan '*.DOC' x",
        "--select 2 --scan '' x", "--select 3 --scan '' x ''", "--select 0 x '   '",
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
    EXPECT_EQ(longest.status, 1);  // taken, and nothing found
}

// A search text in UTF-8: é is e, so "café" finds CAFÉ and cafe alike, with the same
// score, and the hits are the same in every locale. The limit counts characters.
TEST_F(SearchToolTest, AUtf8SearchTextFindsItsLettersWithOrWithoutAccents) {
    TempDir words;
    words.file("upper.md", "Le CAF\xc3\x89 noir\n");
    words.file("plain.md", "le cafe noir\n");
    words.file("other.md", "nothing here\n");
    std::string first;
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        ToolResult r = runIn(words.path, "--area 0 --select 0 --mode 0 caf\xc3\xa9 '*.md'");
        unsetenv("LC_ALL");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(words.host("upper.md")), std::string::npos);
        EXPECT_NE(r.out.find(words.host("plain.md")), std::string::npos);
        EXPECT_EQ(r.out.find(words.host("other.md")), std::string::npos);
        // Both hits score the whole word: the same first field.
        const std::size_t second = r.out.find('\n') + 1;
        EXPECT_EQ(r.out.substr(0, r.out.find('\t')), r.out.substr(second, r.out.find('\t', second) - second));
        if (first.empty()) first = r.out;
        EXPECT_EQ(r.out, first);
    }
    std::string eighty;
    for (int k = 0; k < 80; ++k) eighty += "\xc3\xa9";
    EXPECT_EQ(run("--area 0 --select 0 " + eighty + " '*.TXT'").status, 1);  // taken, and nothing found
    EXPECT_EQ(run("--area 0 --select 0 " + eighty + "\xc3\xa9 '*.TXT'").status, 2);
    EXPECT_EQ(runBash("--area 0 --select 0 $'a\\xc2\\x85b' '*.TXT'").status, 2);  // a C1 control
}

// Names with a tab, a line feed, a backslash or an escape byte: each hit one line, the
// path written escaped.
TEST_F(SearchToolTest, OddNamesAreWrittenEscapedOneHitPerLine) {
    struct Case {
        std::string name, written;
    } cases[] = {
        {"back\\slash.txt", "back\\\\slash.txt"},
        {"esc\x1b[31m.txt", "esc\\x1b[31m.txt"},
        {"new\nline.txt", "new\\nline.txt"},
        {"tab\there.txt", "tab\\there.txt"},
    };
    std::string expected;
    for (const Case& c : cases) {
        tmp.file("odd/" + c.name, "elephants on parade\n");
        expected += "109\t0\t" + tmp.host("odd/") + c.written + "\t1\t0\t1\t1\n";
    }
    ToolResult r = run("--start odd --area 0 --select 0 --mode 2 'elephants on parade' '*.*'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);  // equal scores keep the order found: byte order here
}

// A start directory whose path holds a "\\" in a name is refused, whether given or current:
// never searched from the drive's root instead.
TEST_F(SearchToolTest, StartDirectoryWithABackslashIsRefused) {
    tmp.file("a\\b/x.txt", "elephants on parade\n");
    for (const char* args : {"--start 'a\\b' elephants '*.*'", "--start 'a\\b' --area 1 elephants '*.*'"}) {
        SCOPED_TRACE(args);
        ToolResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("holds a \"\\\""), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(tmp.path + "/a\\\\b"), std::string::npos) << r.err;  // escaped
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
    ToolResult inside = runIn(tmp.host("a\\b"), "elephants '*.*'");
    EXPECT_EQ(inside.status, 2);
    EXPECT_NE(inside.err.find("holds a \"\\\""), std::string::npos) << inside.err;
}

// Arguments shown in an error line never put raw control bytes on the terminal.
TEST_F(SearchToolTest, ControlBytesOfArgumentsAreEscapedInErrorLines) {
    const char* cases[] = {
        "$'--bo\\x1b[2Jgus' 1 x",
        "x $'ABCDEFGH\\x1bI.TXT'",
        "--start $'no\\x1b]0;title\\x07where' x '*.*'",
        "--skip $'A.B.C\\x1b' x",
        "$'--tab\\x1b'",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        ToolResult r = runBash(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("\\x1b"), std::string::npos) << r.err;
        for (std::size_t k = 0; k + 1 < r.err.size(); ++k)
            EXPECT_GE(static_cast<unsigned char>(r.err[k]), 0x20) << "byte " << k << " of " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
}

// A tree a Linux user has: long paths, long names and extensions, several periods, blanks,
// names without a period, hidden names and a directory nobody may list. The tool runs as a
// user whom permissions apply to (nobody, under root), from its own copy in the tree.
class LinuxTreeTest : public ::testing::Test {
protected:
    TempDir tree;
    std::string tool, home, config, results;
    std::vector<std::string> commands;  // one per case, run together by the unprivileged user
    std::string deep150, deep300;

    void SetUp() override {
        const std::string text = "The elephants on parade were big.\n";
        std::string sub;
        while (tree.path.size() + sub.size() < 140) sub += "long-directory-name/";
        deep150 = tree.file("home/" + sub + "deep150.txt", text);
        while (tree.path.size() + sub.size() < 290) sub += "long-directory-name/";
        deep300 = tree.file("home/" + sub + "deep300.txt", text);
        for (const char* name : {"Documents/report.txt", "My Notes/to do list.txt", "x.json", "archive.tar",
                                 "Makefile", "README", "CMakeLists.txt", ".hidden.txt", ".cache/inner.txt",
                                 "locked/secret.txt", "build/out.txt", "build/obj/deeper.txt", "src/main.c",
                                 "src/build/generated.c"})
            tree.file(std::string("home/") + name, text);
        home = tree.host("home");
        // Read as the text it holds.
        ASSERT_EQ(std::system(("gzip -n " + shellQuoted(home + "/archive.tar")).c_str()), 0);
        config = tree.dir("config");
        results = tree.dir("results");
        tool = tree.host("bin/tolvenix-search");
        std::filesystem::create_directories(tree.host("bin"));
        std::filesystem::copy_file(TOLVENIX_SEARCH_BINARY, tool);
        chmod(tool.c_str(), 0755);
        chmod(tree.path.c_str(), 0755);
        chmod(results.c_str(), 0777);
        chmod(tree.host("home/locked").c_str(), 0);
    }

    // A case's command, run later from the home directory with HOME set to it.
    int add(const std::string& args) {
        const std::string n = std::to_string(commands.size());
        commands.push_back("cd " + shellQuoted(home) + " && HOME=" + shellQuoted(home) +
                           " XDG_CONFIG_HOME=" + shellQuoted(config) + " " + shellQuoted(tool) + " " + args + " >" +
                           shellQuoted(results + "/" + n + ".out") + " 2>" + shellQuoted(results + "/" + n + ".err") +
                           "; echo $? >" + shellQuoted(results + "/" + n + ".status"));
        return static_cast<int>(commands.size()) - 1;
    }
    bool runAll() {
        const std::optional<bool> ran = test::underPermissions([this] {
            for (const std::string& command : commands)
                if (std::system(command.c_str()) != 0) return false;
            return true;
        });
        return ran.has_value() && *ran;
    }
    // The host paths of a case's hits, in the order written.
    std::vector<std::string> hits(int n) const {
        std::vector<std::string> paths;
        std::string out = test::readHostFile(results + "/" + std::to_string(n) + ".out");
        for (std::size_t at = 0; at < out.size();) {
            std::size_t end = out.find('\n', at);
            std::string line = out.substr(at, end - at);
            const std::size_t from = line.find('\t', line.find('\t') + 1) + 1;  // the third column
            paths.push_back(line.substr(from, line.find('\t', from) - from));
            at = end + 1;
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::string err(int n) const { return test::readHostFile(results + "/" + std::to_string(n) + ".err"); }
    int status(int n) const { return std::atoi(test::readHostFile(results + "/" + std::to_string(n) + ".status").c_str()); }
    std::vector<std::string> inHome(std::vector<std::string> names) const {
        for (std::string& name : names) name = home + "/" + name;
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LinuxTreeTest, FindsWhatItMustAndCountsWhatItMustNot) {
    const std::string oneNotSearched =
        "tolvenix-search: 1 file or directory was not searched: gone, or could not be opened or listed\n";
    // .cache/ is left out as hidden, and so is .hidden.txt when the file spec takes it.
    const std::string hiddenDirectory = oneNotSearched + "tolvenix-search: left out: 1 hidden\n";
    const std::string hiddenBoth = oneNotSearched + "tolvenix-search: left out: 2 hidden\n";
    struct Case {
        std::string args;
        std::vector<std::string> found;
        std::string err;
        int status = -1;  // -1: 0 with hits, 1 without
    } cases[] = {
        // Every name, at any depth and path length; the hidden ones never, and the
        // directory nobody may list counted.
        {"--area 1 --select 0 parade '*.*'",
         {deep150, deep300, home + "/Documents/report.txt", home + "/My Notes/to do list.txt", home + "/x.json",
          home + "/archive.tar.gz", home + "/CMakeLists.txt", home + "/Makefile", home + "/README",
          home + "/build/out.txt", home + "/build/obj/deeper.txt", home + "/src/main.c",
          home + "/src/build/generated.c"},
         hiddenBoth},
        // Names without a period; every name.
        {"--area 1 --select 0 parade '*.'", inHome({"Makefile", "README"}), hiddenDirectory},
        {"--area 1 --select 0 --hidden parade '*.'", inHome({"Makefile", "README"}), oneNotSearched},
        {"--area 1 --select 0 --hidden parade '*.TXT'",
         {deep150, deep300, home + "/Documents/report.txt", home + "/My Notes/to do list.txt",
          home + "/CMakeLists.txt", home + "/build/out.txt", home + "/build/obj/deeper.txt", home + "/.hidden.txt",
          home + "/.cache/inner.txt"},
         oneNotSearched},
        {"--area 1 --select 0 parade '*.json'", inHome({"x.json"}), hiddenDirectory},
        {"--area 1 --select 0 parade '*.GZ'", inHome({"archive.tar.gz"}), hiddenDirectory},
        {"--area 1 --select 0 parade '*.TAR'", {}, hiddenDirectory},
        {"--area 1 --select 0 parade '*.tar.gz'", inHome({"archive.tar.gz"}), hiddenDirectory},
        {"--area 1 --select 0 parade CMakeLists.txt", inHome({"CMakeLists.txt"}), hiddenDirectory},
        {"--area 1 --select 0 parade makefile", inHome({"Makefile"}), hiddenDirectory},
        {"--area 1 --select 0 parade '*.TXT'",
         {deep150, deep300, home + "/Documents/report.txt", home + "/My Notes/to do list.txt",
          home + "/CMakeLists.txt", home + "/build/out.txt", home + "/build/obj/deeper.txt"},
         hiddenBoth},
        // A Skip List directory entry keeps build/ out at any depth; what it skips is not counted.
        {"--area 1 --select 1 --skip 'build/ *.TXT' parade '*.c'", inHome({"src/main.c"}), hiddenDirectory},
        {"--area 1 --select 3 --skip 'BUILD\\' --scan 'Makefile' parade '*.c'", inHome({"Makefile", "src/main.c"}),
         hiddenDirectory},
        {"--area 1 --select 0 --skip 'build/' parade '*.c'", inHome({"src/build/generated.c", "src/main.c"}),
         hiddenDirectory},
        // Start directories as host paths and as C:\ paths; a 9-character name and a blank in one.
        {"--start Documents --area 0 --select 0 parade '*.*'", inHome({"Documents/report.txt"}), ""},
        {"--start './My Notes' --area 0 --select 0 parade '*.txt'", inHome({"My Notes/to do list.txt"}), ""},
        {"--start '~/My Notes' --area 0 --select 0 parade '*.txt'", inHome({"My Notes/to do list.txt"}), ""},
        {"--start " + shellQuoted(test::programPathText(home) + "\\my notes") + " --area 0 --select 0 parade '*.txt'",
         inHome({"My Notes/to do list.txt"}), ""},
        // A start directory that cannot be entered is refused.
        {"--start locked --area 0 --select 0 parade '*.*'", {},
         "tolvenix-search: cannot enter directory: " + home + "/locked (try --help)\n", 2},
    };
    for (const Case& c : cases) add(c.args);
    // One thread counts what the workers count.
    const int oneThread = add("--jobs 1 --area 1 --select 0 parade '*.*'");
    if (!runAll()) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(err(oneThread), hiddenBoth);
    EXPECT_EQ(test::readHostFile(results + "/" + std::to_string(oneThread) + ".out"),
              test::readHostFile(results + "/0.out"));
    for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.args);
        EXPECT_EQ(status(n), c.status >= 0 ? c.status : c.found.empty() ? 1 : 0);
        std::vector<std::string> expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hits(n), expected);
        EXPECT_EQ(err(n), c.err);
    }
    ASSERT_GE(deep150.size(), 150u);
    ASSERT_GE(deep300.size(), 300u);
}

// Grep's lines for a corpus of known lines: an LF file and a CR LF file, a hit on line 1
// and a hit at the end of a file without a final line end.
TEST_F(SearchToolTest, GrepLinesGiveTheLineAndColumnOfTheFirstMatchedByte) {
    TempDir corpus;
    std::string lf, crlf;
    for (int k = 1; k <= 40; ++k)
        lf += k == 17 ? "\tseventeen: the zebra crossing here\n" : "filler line " + std::to_string(k) + " of plain text here.\n";
    lf += "last words: zebra crossing";
    crlf = "zebra crossing on line one\r\n";
    for (int k = 2; k <= 30; ++k) crlf += "other text " + std::to_string(k) + "\r\n";
    corpus.file("lf.txt", lf);
    corpus.file("crlf.txt", crlf);
    for (const char* mode : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(mode);
        ToolResult r = runIn(corpus.path, std::string("--format grep --area 0 --select 0 --mode ") + mode +
                                              " 'zebra crossing' '*.TXT'");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string expected;
        if (mode[0] < '2') {
            expected = corpus.host("crlf.txt") + ":1:1:zebra crossing on line one\n" +
                       corpus.host("lf.txt") + ":17:17: seventeen: the zebra crossing here\n" +
                       corpus.host("lf.txt") + ":41:13:last words: zebra crossing\n";
        } else {
            expected = corpus.host("crlf.txt") + ":1:1:zebra crossing on line one\n" +
                       corpus.host("lf.txt") + ":17:17: seventeen: the zebra crossing here\n";
        }
        EXPECT_EQ(r.out, expected);
        // The same hits in the tab-separated form: the first matched byte and its line.
        ToolResult tsv = runIn(corpus.path, std::string("--area 0 --select 0 --mode ") + mode +
                                                " 'zebra crossing' '*.TXT'");
        EXPECT_NE(tsv.out.find("\t" + corpus.host("crlf.txt") + "\t1\t0\t1\t1\n"), std::string::npos) << tsv.out;
        const std::size_t at17 = lf.find("zebra"), at41 = lf.rfind("zebra");
        EXPECT_NE(tsv.out.find("\t" + std::to_string(at17) + "\t17\t17\n"), std::string::npos) << tsv.out;
        EXPECT_EQ(tsv.out.find("\t" + std::to_string(at41) + "\t41\t41\n") != std::string::npos, mode[0] < '2')
            << tsv.out;
    }
}

TEST_F(SearchToolTest, LimitAndExitStatusAsGrep) {
    struct Case {
        std::string args;
        int status;
        std::size_t lines;
    } cases[] = {
        {"--area 1 --select 0 'elephants on parade' '*.txt'", 0, 3},
        {"--limit 2 --area 1 --select 0 'elephants on parade' '*.txt'", 0, 2},
        {"--limit 1 --format grep --area 1 --select 0 'elephants on parade' '*.txt'", 0, 1},
        {"--limit 200000 --area 1 --select 0 'elephants on parade' '*.txt'", 0, 3},
        {"--area 1 --select 0 quixotic '*.*'", 1, 0},
        {"--format grep --area 1 --select 0 quixotic '*.*'", 1, 0},
        {"--area 1 --select 0 quixotic '*.XYZ'", 1, 0},
        {"--start nowhere x '*.*'", 2, 0},
        {"--area 1 --select 0 x", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ToolResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.lines);
        EXPECT_EQ(r.err.empty(), c.status < 2) << r.err;
    }
    // The best ones: the first lines of the whole list.
    ToolResult all = run("--area 1 --select 0 'elephants on parade' '*.txt'");
    ToolResult two = run("--limit 2 --area 1 --select 0 'elephants on parade' '*.txt'");
    EXPECT_EQ(all.out.rfind(two.out, 0), 0u);
    // Output that cannot be written is an error, and says so.
    const std::string err = io.host("full.err");
    const int full = std::system(("cd " + shellQuoted(tmp.path) + " && " + shellQuoted(TOLVENIX_SEARCH_BINARY) +
                                  " --area 1 --select 0 'elephants on parade' '*.txt' >/dev/full 2>" +
                                  shellQuoted(err))
                                     .c_str());
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 2) << full;
    EXPECT_EQ(test::readHostFile(err).rfind("tolvenix-search: write error: ", 0), 0u) << test::readHostFile(err);
}

// Over random trees and requests in all four modes, one thread and eight give the same
// output, byte for byte, and the same exit status; so does a file big enough to be split.
TEST_F(SearchToolTest, TheOutputIsTheSameOnOneThreadAndOnEight) {
    int withHits = 0;
    for (int seed = 0; seed < 32; ++seed) {
        const test::SearchCase c = test::makeSearchCase(static_cast<std::uint64_t>(700 + seed));
        TempDir corpus;
        for (const test::CorpusFile& f : c.files) corpus.file(f.path, f.content);
        std::string args = "--area " + std::to_string(c.area) + " --select " + std::to_string(c.selection) +
                           " --mode " + std::to_string(c.mode) + " --tab " + std::to_string(c.tabWidth);
        if (!c.skipList.empty()) args += " --skip " + shellQuoted(c.skipList);
        if (!c.scanList.empty()) args += " --scan " + shellQuoted(c.scanList);
        if (seed % 4 == 3) args += " --format grep";
        args += " -- " + shellQuoted(c.text) + " " + shellQuoted(c.fileSpec);
        SCOPED_TRACE(args);
        const ToolResult one = runIn(corpus.path, "--jobs 1 " + args);
        const ToolResult eight = runIn(corpus.path, "--jobs 8 " + args);
        EXPECT_EQ(eight.status, one.status) << eight.err << one.err;
        EXPECT_EQ(eight.out, one.out);
        EXPECT_EQ(eight.err, one.err);
        withHits += one.out.empty() ? 0 : 1;
    }
    EXPECT_GT(withHits, 16);

    std::string big;
    while (big.size() < 12000000) big += "lorem ipsum dolor sit amet, the elephants were on parade.\n";
    tmp.file("big.txt", big);
    for (const char* mode : {"0", "2"}) {
        const std::string args = std::string("--area 1 --select 0 --mode ") + mode + " 'elefant parrade' '*.TXT'";
        const ToolResult one = run("--jobs 1 " + args);
        EXPECT_EQ(run("--jobs 8 " + args).out, one.out) << mode;
        EXPECT_NE(one.out.find("big.txt"), std::string::npos);
    }
}

TEST_F(SearchToolTest, HelpPrintsTheUsage) {
    ToolResult r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: tolvenix-search", 0), 0u);
}

// Each command line against the one it stands for: short and long forms, "=VALUE",
// settings by name and by number, options after the operands, "--".
TEST_F(SearchToolTest, OptionsByNameShortLongAndWithEquals) {
    const std::string request = " 'elephants on parade' '*.TXT'";
    struct Case {
        std::string args, same;
    } cases[] = {
        {"--area=dir --select=spec --mode=stream --one-per-file", "--area 0 --select 0 --mode 2"},
        {"--area tree --select spec --mode formatted --all-per-file", "--area 1 --select 0 --mode 1"},
        {"--area dir --select spec-skip --skip NOTES.*", "--area 0 --select 1 --skip NOTES.*"},
        {"--area dir --select spec-scan --scan '*.DOC'", "--area 0 --select 2 --scan '*.DOC'"},
        {"--area dir --select spec-scan-skip --scan '*.DOC' --skip 'NOTES.*'",
         "--area 0 --select 3 --scan '*.DOC' --skip 'NOTES.*'"},
        // The later option wins: one per file, then all again.
        {"--area 1 --select 0 --mode 2 --all-per-file", "--area 1 --select 0 --mode 0"},
        {"--area 1 --select 0 --one-per-file --mode stream", "--area 1 --select 0 --mode 2"},
        {"-j 1 --area 1 --select 0", "--jobs 1 --area 1 --select 0"},
        {"-j1 --area 1 --select 0", "--jobs=1 --area 1 --select 0"},
        {"--limit=1 --format=grep --area 1", "--limit 1 --format grep --area 1"},
        {"--color=never --format grep --area 1", "--format grep --area 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = run(c.args + request), same = run(c.same + request);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, same.out);
    }
    // Named values change what they name.
    EXPECT_NE(run("--area dir --select 0" + request).out, run("--area tree --select 0" + request).out);
    // Options may follow the operands; after "--" every word is an operand.
    EXPECT_EQ(run("'elephants on parade' '*.TXT' --area dir --select 0").out,
              run("--area 0 --select 0" + request).out);
    ToolResult ended = run("--area 0 --select 0 -- --area '*.TXT'");
    EXPECT_EQ(ended.status, 1);  // "--area" searched for, and not found
    EXPECT_EQ(ended.err, "");
}

TEST_F(SearchToolTest, HelpVersionAndStandardErrorMessages) {
    for (const char* help : {"-h", "--help", "--he", "--help --area 9", "x --help"}) {
        SCOPED_TRACE(help);
        const ToolResult r = run(help);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, run("--help").out);
        EXPECT_EQ(r.out.rfind("usage: tolvenix-search", 0), 0u);
    }
    for (const char* version : {"-V", "--version"}) {
        const ToolResult r = run(version);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "tolvenix-search " TOLVENIX_VERSION "\n");
    }
    struct Case {
        std::string args, err;
    } cases[] = {
        {"--bogus x", "unrecognized option '--bogus'"},
        {"--area", "option '--area' requires a value"},
        {"x -j", "option requires a value -- 'j'"},
        {"-x a", "invalid option -- 'x'"},
        {"--help=3 x", "option '--help' takes no value"},
        {"--one-per-file=yes x", "option '--one-per-file' takes no value"},
        {"--s x", "option '--s' is ambiguous"},
        {"--area town x", "--area must be dir, tree or drive (0 to 2)"},
        {"--area 3 x", "--area must be dir, tree or drive (0 to 2)"},
        {"--select spec-only x", "--select must be spec, spec-skip, spec-scan or spec-scan-skip (0 to 3)"},
        {"--mode streaming x", "--mode must be stream or formatted, or 0 to 3"},
        {"--format 1 x", "--format must be tsv, grep or json"},
        {"--color sometimes x", "--color must be auto, always or never"},
        {"-j 0 x", "--jobs must be 1 to 256"},
        {"x y z", "too many arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvenix-search: " + c.err + " (try --help)\n");
    }
}

// The JSON lines of a fixed search, field by field, read by jq.
TEST_F(SearchToolTest, JsonLinesHoldEachHitAndASummary) {
    if (!haveProgram("jq")) GTEST_SKIP() << "jq is not installed";
    const std::string args = "--format json --area 1 --select 0 --mode 0 'elephants on parade' '*.txt'";
    const ToolResult r = run(args);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string first = r.out.substr(0, r.out.find('\n') + 1);
    EXPECT_EQ(first, "{\"type\":\"match\",\"data\":{\"path\":{\"text\":\"" + tmp.host("a.txt") +
                         "\"},\"score\":109,\"window\":{\"offset\":0,\"line\":1},\"line_number\":1,\"column\":5,"
                         "\"absolute_offset\":0,\"lines\":{\"text\":\"The elephants on parade were big.\"},"
                         "\"submatches\":[{\"match\":{\"text\":\"elephants\"},\"start\":4,\"end\":13},"
                         "{\"match\":{\"text\":\"on\"},\"start\":14,\"end\":16},"
                         "{\"match\":{\"text\":\"parade\"},\"start\":17,\"end\":23}]}}\n");
    // Every line parses; the fields as jq reads them.
    test::writeHostFile(io.host("json"), r.out);
    const ToolResult fields = runIn(
        io.path, "", false, "jq", "",
        "-r '[.type, .data.path.text // \"\", .data.score // \"\", .data.window.offset // \"\", .data.window.line // \"\","
        " .data.line_number // \"\", .data.column // \"\", .data.absolute_offset // \"\","
        " ((.data.submatches // []) | map(\"\\(.start)-\\(.end)\") | join(\",\")),"
        " .data.stats.hits // \"\", .data.stats.files_searched // \"\", .data.elapsed_total.secs // \"\"] | @tsv' json");
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_EQ(fields.out, "match\t" + tmp.host("a.txt") + "\t109\t0\t1\t1\t5\t0\t4-13,14-16,17-23\t\t\t\n" +
                              "match\t" + tmp.host("sub/b.txt") + "\t94\t1760\t1\t1\t2001\t0\t2000-2009,2010-2016\t\t\t\n" +
                              "match\t" + tmp.host("notes.TXT") + "\t17\t0\t1\t1\t1\t0\t0-3,4-7,8-15\t\t\t\n" +
                              "summary\t\t\t\t\t\t\t\t\t3\t3\t0\n");
}

// Text and paths that are not UTF-8 come as {"bytes": base64}, control bytes as \u00NN:
// every line is valid JSON, and nothing raw reaches a terminal.
TEST_F(SearchToolTest, JsonWritesOtherBytesAsRipgrepDoes) {
    if (!haveProgram("jq")) GTEST_SKIP() << "jq is not installed";
    TempDir odd;
    odd.file("caf\xe9.txt", "elephants on parade \xff\n");
    odd.file("esc.txt", "elephants on \x1b[31mparade \"quoted\" caf\xc3\xa9\n");
    const ToolResult r = runIn(odd.path, "--format json --area 0 --select 0 --mode 2 'elephants on parade' '*.txt'");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"lines\":{\"text\":\"elephants on \\u001b[31mparade \\\"quoted\\\" caf\xc3\xa9\"}"),
              std::string::npos) << r.out;
    for (char c : r.out) EXPECT_NE(c, '\x1b');
    test::writeHostFile(io.host("json"), r.out);
    // The base64 forms decode to the bytes themselves.
    const ToolResult path = runIn(io.path, "-r 'select(.data.path.bytes) | .data.path.bytes' json | base64 -d", false,
                                  "jq", "", "");
    EXPECT_EQ(path.out, odd.host("caf\xe9.txt"));
    const ToolResult text = runIn(io.path, "-r 'select(.data.lines.bytes) | .data.lines.bytes' json | base64 -d", false,
                                  "jq", "", "");
    EXPECT_EQ(text.out, "elephants on parade \xff");
    EXPECT_EQ(runIn(io.path, "-e . json", false, "jq").status, 0);
}

// Colour on a terminal (a pseudo-terminal through script), never into a pipe or a file
// unless asked, and never with NO_COLOR.
TEST_F(SearchToolTest, GrepLinesAreColouredOnATerminalOnly) {
    if (!haveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
    const std::string args = " --format grep --area 0 --select 0 'elephants on parade' a.txt";
    const std::string coloured = "\x1b[35m" + tmp.host("a.txt") + "\x1b[0m:\x1b[32m1\x1b[0m:5:The \x1b[7melephants"
                                 "\x1b[0m \x1b[7mon\x1b[0m \x1b[7mparade\x1b[0m were big.";
    const std::string plain = tmp.host("a.txt") + ":1:5:The elephants on parade were big.";
    auto onTerminal = [&](const std::string& environment, const std::string& options,
                          const std::string& terminal = "xterm") {
        const std::string command = "env " + environment + " TERM=" + terminal + " " + shellQuoted(TOLVENIX_SEARCH_BINARY) +
                                    options + args;
        return runIn(tmp.path, "-qec " + shellQuoted(command) + " /dev/null", false, "script", "",
                     "<" + io.file("nothing", "")).out;
    };
    EXPECT_EQ(onTerminal("-u NO_COLOR", ""), coloured + "\r\n");
    EXPECT_EQ(onTerminal("NO_COLOR=1", ""), plain + "\r\n");
    EXPECT_EQ(onTerminal("-u NO_COLOR", " --color never"), plain + "\r\n");
    EXPECT_EQ(onTerminal("NO_COLOR=1", " --color always"), coloured + "\r\n");
    EXPECT_EQ(onTerminal("-u NO_COLOR", "", "dumb"), plain + "\r\n");
    EXPECT_EQ(run(args).out, plain + "\n");
    EXPECT_EQ(run("--color auto" + args).out, plain + "\n");
    EXPECT_EQ(run("--color always" + args).out, coloured + "\n");
    EXPECT_EQ(run("--color always --format tsv" + args.substr(args.find(" --area"))).out,
              run("--format tsv" + args.substr(args.find(" --area"))).out);  // only grep lines are coloured
}

// What is piped in is searched as one file, <stdin>, with "-" or without a FILESPEC.
TEST_F(SearchToolTest, StandardInputIsSearchedAsStdin) {
    const std::string piped = io.file("piped", "par\nfiller\nfiller\nfiller\nfiller\nthe elephants on parade\n");
    const std::string request = "'elephants on parade'";
    struct Case {
        std::string prefix, args, input, out;
    } cases[] = {
        {"cat " + piped + " |", request + " -", "", "109\t0\t<stdin>\t1\t0\t1\t6\n"},
        {"", request + " -", "<" + piped, "109\t0\t<stdin>\t1\t0\t1\t6\n"},
        {"cat " + piped + " |", request, "", "109\t0\t<stdin>\t1\t0\t1\t6\n"},
        {"", request, "<" + piped, "109\t0\t<stdin>\t1\t0\t1\t6\n"},
        {"cat " + piped + " |", "--format grep " + request, "", "<stdin>:6:5:the elephants on parade\n"},
        {"cat " + piped + " |", "--format json " + request + " - | cut -c 1-49", "",
         "{\"type\":\"match\",\"data\":{\"path\":{\"text\":\"<stdin>\"}\n{\"type\":\"summary\",\"data\":{\"elapsed_total\":{\"secs\"\n"},
        // The start directory, the area and the lists play no part.
        {"", "--start sub --area 2 --select 3 --skip 'STDIN *.*' " + request + " -", "<" + piped,
         "109\t0\t<stdin>\t1\t0\t1\t6\n"},
    };
    const std::string tmpdir = io.dir("tmpdir");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + c.args + c.input);
        const ToolResult r =
            runIn(tmp.path, c.args, false, TOLVENIX_SEARCH_BINARY, c.prefix + " env TMPDIR=" + tmpdir, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // Nothing is left in the temporary directory, also when a closed pipe ends the tool:
    // its reader is gone before standard input comes (the FIFO says when).
    const std::string go = io.host("go");
    const std::string closedPipe = "mkfifo " + go + " && (read x <" + go + "; cat " + piped + ") | env TMPDIR=" +
                                   tmpdir + " " + shellQuoted(TOLVENIX_SEARCH_BINARY) + " " + request +
                                   " - | (exec 0<&-; echo >" + go + "); exit ${PIPESTATUS[1]}";
    const int ended = std::system(("bash -c " + shellQuoted(closedPipe)).c_str());
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 128 + SIGPIPE) << ended;
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
    // Nothing piped in: no hit.
    EXPECT_EQ(runIn(tmp.path, request + " -", false, TOLVENIX_SEARCH_BINARY, "", "<" + io.file("empty", "")).status, 1);
    // Without a pipe or a file, TEXT alone still needs a FILESPEC; and a Scan List in use
    // names the files even when something is piped in.
    EXPECT_EQ(run("--select spec " + request).status, 2);
    const ToolResult scanned =
        runIn(tmp.path, "--area 0 --select 2 --scan '*.DOC' " + request, false, TOLVENIX_SEARCH_BINARY, "", "<" + piped);
    EXPECT_EQ(scanned.out, "109\t0\t" + tmp.host("c.doc") + "\t1\t0\t1\t1\n");
}

#if !defined(TOLVENIX_SANITIZED)
// A file that cannot be read ends the run as in tolvenix, but with one line on standard
// error naming it and the host's reason, and exit status 2.
TEST_F(SearchToolTest, AReadErrorIsNamedAndExitsWithStatusTwo) {
    TempDir tree;
    for (const char* name : {"a1.txt", "a2.txt", "a3.txt", "bad.txt", "z1.txt", "z2.txt", "z3.txt"})
        tree.file(name, "elephants on parade\n");
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const ToolResult r = runIn(tree.path, std::string("--jobs ") + jobs + " --area 0 --select 0 elephants '*.txt'",
                                   false, TOLVENIX_SEARCH_BINARY, "env LD_PRELOAD=" TOLVENIX_EIO_SHIM);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tolvenix-search: " + tree.host("bad.txt") + ": Input/output error\n");
        EXPECT_EQ(r.out.find("bad.txt"), std::string::npos) << r.out;
    }
    // Standard input that cannot be read is named <stdin>.
    const std::string bad = io.file("bad.txt", "elephants on parade\n");
    const ToolResult piped = runIn(tmp.path, "elephants -", false, TOLVENIX_SEARCH_BINARY,
                                   "env LD_PRELOAD=" TOLVENIX_EIO_SHIM, "<" + bad);
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.err, "tolvenix-search: cannot read standard input: Input/output error\n");
}
#endif

// The settings not given on the command line are those tolvenix starts with: the user's
// defaults file, else the block of the tolvenix program file beside the tool.
class SearchToolDefaults : public SearchToolTest {
protected:
    test::ConfigHome config;
    TempDir bin;

    static constexpr std::size_t BlockSize = 451;
    // The 451-byte defaults block as built into tolvenix, found by its marker.
    static std::string builtInBlock() {
        std::string program = test::readHostFile(TOLVENIX_BINARY);
        std::size_t marker = program.find(std::string("A.X.") + "O.L." + "O.|");
        EXPECT_NE(marker, std::string::npos);
        return program.substr(marker - 1, BlockSize);
    }
    // The built-in block with the search area, file selection, mode and skip list that
    // the options of Selective give.
    static std::string selectiveBlock() {
        std::string block = builtInBlock();
        block[16] = 2;  // searchMode: Stream, one per file
        block[18] = 0;  // searchArea: the directory only
        block[19] = 1;  // fileSelection: blocked by the Skip List
        block.replace(125, 80, std::string("NOTES.*") + std::string(73, ' '));  // skipList line 1
        return block;
    }
    static constexpr const char* Selective = "--mode 2 --area 0 --select 1 --skip 'NOTES.*' ";
    static constexpr const char* Request = "'elephants on parade' '*.TXT'";

    void writeDefaultsFile(const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(config.defaultsFile).parent_path());
        test::writeHostFile(config.defaultsFile, content);
    }
    // Copies of both programs side by side; the tolvenix copy's block replaced by block.
    std::string toolBeside(const std::string& block) {
        std::string program = test::readHostFile(TOLVENIX_BINARY);
        program.replace(program.find(builtInBlock()), BlockSize, block);
        bin.file("tolvenix", program);
        std::string tool = bin.host("tolvenix-search");
        std::filesystem::copy_file(TOLVENIX_SEARCH_BINARY, tool);
        std::filesystem::permissions(tool, std::filesystem::perms(0755));
        return tool;
    }
};

TEST_F(SearchToolDefaults, TheDefaultsFileGivesTheSettingsNotGiven) {
    const ToolResult builtIn = run(Request), selective = run(std::string(Selective) + Request);
    ASSERT_EQ(builtIn.status, 0);
    ASSERT_NE(builtIn.out, selective.out);
    writeDefaultsFile(selectiveBlock());
    ToolResult r = run(Request);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, selective.out);
    EXPECT_EQ(r.out, "109\t0\t" + tmp.host("a.txt") + "\t1\t4\t1\t1\n");
    // Options still win over the file.
    EXPECT_EQ(run("--area 1 " + std::string(Request)).out, run(std::string(Selective) + "--area 1 " + Request).out);
}

TEST_F(SearchToolDefaults, AnInvalidFileIsIgnoredAndAnUnreadableOneIsAnError) {
    const ToolResult builtIn = run(Request);
    writeDefaultsFile(selectiveBlock().substr(0, 400));
    ToolResult invalid = run(Request);
    EXPECT_EQ(invalid.status, 0);
    EXPECT_EQ(invalid.err, "tolvenix-search: ignoring the defaults file " + config.defaultsFile +
                               ": it is not a defaults block of 451 bytes\n");
    EXPECT_EQ(invalid.out, builtIn.out);

    std::filesystem::remove(config.defaultsFile);
    std::filesystem::create_directory(config.defaultsFile);
    ToolResult unreadable = run(Request);
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.err, "tolvenix-search: cannot read the defaults file " + config.defaultsFile + "\n");
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(run("--help").status, 0);
}

TEST_F(SearchToolDefaults, WithoutADefaultsFileTheBlockOfTolvenixBesideItHolds) {
    const ToolResult builtIn = run(Request), selective = run(std::string(Selective) + Request);
    std::string tool = toolBeside(selectiveBlock());
    EXPECT_EQ(run(Request, tool).out, selective.out);
    // The defaults file comes first.
    writeDefaultsFile(builtInBlock());
    EXPECT_EQ(run(Request, tool).out, builtIn.out);
    // Without tolvenix beside it, the tool's own block.
    std::filesystem::remove(config.defaultsFile);
    std::filesystem::remove(bin.host("tolvenix"));
    EXPECT_EQ(run(Request, tool).out, builtIn.out);
}

}  // namespace
}  // namespace tvx

#endif
