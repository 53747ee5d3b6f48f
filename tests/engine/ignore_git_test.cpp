// The ignore files against git itself: over generated trees with generated .gitignore
// files and an exclude file, the files a search reads are those that
// git ls-files --cached --others --exclude-standard lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/search_session.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/random_corpus.h"
#include "support/recording_sink.h"

namespace tvx {
namespace {

using test::TempDir;

const char* const DirectoryNames[] = {"src", "build", "doc", "x", "deep"};
const char* const FileNames[] = {"a", "b.c", "c.h", "d.txt", "e.log", "f.o", "keep.o", "g.md", "#h", "!i", "tmp~"};
// Patterns of the shapes git documents: plain names, wildcards, classes, anchors, directory
// patterns, "**" at the front, the end and the middle, negation, escapes.
const char* const Patterns[] = {
    "*.o",     "!keep.o",  "build/",   "/x",         "x/",       "*.log",      "!e.log",    "doc/*.md",
    "**/d.txt", "src/**",  "deep/**/b.c", "[ab]*",   "?.h",      "\\#h",       "\\!i",      "*~",
    "/src/a",  "!src/a",   "d.txt",    "**/build",   "deep/",    "*.c",        "!/deep/b.c", "x/**/*.h",
    "#not a pattern", "",  "g.md   ", "!doc/",      "c.h/",     "/*.txt",      "src/*/e.log", "**/x/**",
};

using test::shellQuoted;

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// A tree of up to three levels, with ignore files here and there, as relative paths.
void makeTree(test::CaseRandom& r, const TempDir& tmp, const std::string& dir, int depth) {
    for (const char* name : FileNames)
        if (r.chance(45)) tmp.file(dir + name, "elephants on parade\n");
    if (r.chance(50)) {
        std::string rules;
        for (int k = 1 + r.below(6); k > 0; --k) rules += std::string(Patterns[r.below(static_cast<int>(std::size(Patterns)))]) + "\n";
        tmp.file(dir + ".gitignore", rules);
    }
    if (depth == 3) return;
    for (const char* name : DirectoryNames)
        if (r.chance(35)) makeTree(r, tmp, dir + name + "/", depth + 1);
}

TEST(IgnoreFilesAgainstGit, TheFilesReadAreThoseGitLists) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
    std::size_t listedFiles = 0;
    std::int64_t ignoredEntries = 0;
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "tree " << seed);
        TempDir tmp;
        test::CaseRandom r(static_cast<std::uint64_t>(seed));
        const std::string root = tmp.dir("work");
        makeTree(r, tmp, "work/", 0);
        // git's own settings of this machine and user are kept out.
        const std::string git = "cd " + shellQuoted(root) + " && HOME=" + shellQuoted(tmp.path) +
                                " XDG_CONFIG_HOME=" + shellQuoted(tmp.path) + " GIT_CONFIG_NOSYSTEM=1 git";
        ASSERT_EQ(std::system((git + " init -q").c_str()), 0);
        std::string exclude;
        for (int k = r.below(4); k > 0; --k) exclude += std::string(Patterns[r.below(static_cast<int>(std::size(Patterns)))]) + "\n";
        tmp.file("work/.git/info/exclude", exclude);

        std::set<std::string> listed;
        const std::string out = commandOutput(git + " ls-files --cached --others --exclude-standard");
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t end = out.find('\n', at);
            listed.insert(out.substr(at, end - at));
            at = end + 1;
        }
        listedFiles += listed.size();

        SearchOptions o;
        o.searchText = "elephants on parade";
        o.fileSpec = "*";
        o.startPath = test::programPathText(root);
        o.area = SearchArea::WithSubdirectories;
        o.selection = FileSelection::FileSpec;
        o.rules.includeHidden = true;  // git lists hidden names
        for (int jobs : {1, 3}) {
            static SearchSession session;
            session.prepare(o);
            test::RecordingSink sink;
            session.searchArea(sink, jobs);
            if (jobs == 1) ignoredEntries += session.leftOut().of(LeftOutRule::Ignored);
            std::set<std::string> read;
            const std::string shownRoot = shownPathOf(HostPath(root)) + "\\";
            for (std::string path : sink.started) {
                path = path.substr(shownRoot.size());
                std::replace(path.begin(), path.end(), '\\', '/');
                read.insert(path);
            }
            EXPECT_EQ(read, listed) << "jobs " << jobs << "\n" << commandOutput("cd " + shellQuoted(root) +
                                                                           " && find . -name .gitignore -exec sh -c 'echo \"== $1\"; cat \"$1\"' _ {} \\; ; echo '== exclude'; cat .git/info/exclude");
        }
    }
    // The trees hold files to read and files and directories to leave out.
    EXPECT_GT(listedFiles, 200u);
    EXPECT_GT(ignoredEntries, 100);
}

}  // namespace
}  // namespace tvx
