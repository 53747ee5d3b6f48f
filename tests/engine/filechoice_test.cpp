// What a search leaves out and how it reads what it takes, over one small tree, for each
// setting of the rules, on one thread and on workers: the files with hits (and how many)
// and the counts of each rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/filechoice.h"
#include "engine/ignore.h"
#include "engine/search_report.h"
#include "engine/search_session.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/recording_sink.h"
#include "support/rules.h"

namespace tvx {
namespace {

using test::TempDir;

const std::string Text = "The elephants on parade were big.\n";

using test::shellQuoted;

// The tree: every file holds the text once (late.txt twice, around its NUL byte).
class FileChoiceTree : public ::testing::Test {
protected:
    TempDir tmp;
    std::string root;
    int rawBinaries = 0;  // stored compressed files whose first block holds a NUL
    std::string eText;    // the text of e.gz before it was cut short
    std::map<std::string, int> literal;  // stored compressed files that hold the text as it is (a raw block)

    void SetUp() override {
        root = tmp.dir("tree");
        for (const char* name : {"x.c", "y.h", "Makefile", ".bashrc", "a", "b", "c", "d"})
            tmp.file(std::string("tree/") + name, Text);
        tmp.file("tree/bin1.dat", std::string(1, '\0') + Text);
        tmp.file("tree/late.txt", Text + std::string(100 * 1024, 'x') + std::string(1, '\0') + "\n" + Text);
        // Compressed, by the tools of the host; e.gz cut short in its second half.
        const std::string t = shellQuoted(root);
        ASSERT_EQ(std::system(("cd " + t + " && gzip -n a && xz b && bzip2 c && zstd -q --rm d").c_str()), 0);
        std::string big = Text;
        for (int k = 0; k < 4000; ++k) big += "line " + std::to_string(k * 7919 % 10007) + " of filler text\n";
        tmp.file("tree/e", big);
        eText = big;
        ASSERT_EQ(std::system(("cd " + t + " && gzip -n e").c_str()), 0);
        std::filesystem::resize_file(root + "/e.gz", std::filesystem::file_size(root + "/e.gz") / 2);
        // Links: one to a file outside the tree, one to the tree itself (a loop).
        tmp.file("outside.txt", Text);
        std::filesystem::create_symlink("../outside.txt", root + "/link.txt");
        std::filesystem::create_directory_symlink(".", root + "/loop");
        // A git work tree: an ignored build/, a negated pattern, a nested .gitignore, the
        // exclude file.
        tmp.dir("tree/repo/.git/info");
        tmp.file("tree/repo/.git/info/exclude", "excluded.txt\n");
        tmp.file("tree/repo/.gitignore", "build/\n*.log\n!keep.log\n");
        for (const char* name : {"build/gen.txt", "a.log", "keep.log", "excluded.txt", "main.txt", "sub/local.txt",
                                 "sub/other.txt"})
            tmp.file(std::string("tree/repo/") + name, Text);
        tmp.file("tree/repo/sub/.gitignore", "local.txt\n");
        // No work tree here: its .gitignore says nothing, its .ignore does.
        tmp.file("tree/plain/.ignore", "secret.txt\n");
        tmp.file("tree/plain/.gitignore", "open.txt\n");
        tmp.file("tree/plain/secret.txt", Text);
        tmp.file("tree/plain/open.txt", Text);
        for (const char* name : {"a.gz", "b.xz", "c.bz2", "d.zst", "e.gz"}) {
            const std::string stored = test::readHostFile(root + "/" + name);
            const bool binary = std::memchr(stored.data(), 0, std::min<std::size_t>(stored.size(), 25600)) != nullptr;
            rawBinaries += binary;
            if (stored.find("elephants on parade") != std::string::npos) literal[name] = 1;
        }
    }

    struct Run {
        std::map<std::string, int> hits;  // path below the tree -> hits
        std::string leftOut;
        int notSearched = 0;
        bool operator==(const Run&) const = default;
    };

    SearchOptions options(const std::string& text, const std::string& spec, SearchArea area) const {
        SearchOptions o;
        o.searchText = text;
        o.fileSpec = spec;
        o.startPath = test::programPathText(root);
        o.area = area;
        o.selection = FileSelection::FileSpec;
        return o;
    }

    Run search(const FileChoiceRules& rules, int jobs) const {
        static SearchSession session;
        SearchOptions o = options("elephants on parade", "*", SearchArea::WithSubdirectories);
        o.layout = DisplayLayout::Stream;
        o.rules = rules;
        session.prepare(o);
        test::RecordingSink sink;
        session.searchArea(sink, jobs);
        Run r;
        for (int k = 1; k <= session.hits().hitCount; ++k)
            ++r.hits[session.hits().hits[k].hostPath.text().substr(root.size() + 1)];
        r.leftOut = leftOutSummary(session.leftOut());
        r.notSearched = session.filesNotSearched();
        return r;
    }
};

TEST_F(FileChoiceTree, EachSettingLeavesOutWhatItSays) {
    const std::map<std::string, int> taken = {
        {"x.c", 1},      {"y.h", 1},           {"Makefile", 1},      {"late.txt", 1},  {"a.gz", 1},
        {"b.xz", 1},     {"c.bz2", 1},         {"d.zst", 1},         {"e.gz", 1},      {"repo/keep.log", 1},
        {"repo/main.txt", 1}, {"repo/sub/other.txt", 1}, {"plain/open.txt", 1},
    };
    auto with = [&](std::map<std::string, int> more, std::initializer_list<const char*> less = {}) {
        std::map<std::string, int> m = taken;
        for (const auto& [k, v] : more) m[k] = v;
        for (const char* k : less) m.erase(k);
        return m;
    };
    const std::map<std::string, int> ignoredOnes = {{"repo/build/gen.txt", 1}, {"repo/a.log", 1},
                                                    {"repo/excluded.txt", 1}, {"repo/sub/local.txt", 1},
                                                    {"plain/secret.txt", 1}};
    auto rulesWith = [](auto change) {
        FileChoiceRules r;
        change(r);
        return r;
    };
    const std::string asStored = std::to_string(2 + rawBinaries) + " binary, 5 ignored, 6 hidden, 1 link";
    struct Case {
        const char* name;
        FileChoiceRules rules;
        Run expected;
    } cases[] = {
        {"defaults", FileChoiceRules{}, {taken, "2 binary, 5 ignored, 6 hidden, 1 link, 1 damaged", 1}},
        {"--binary", rulesWith([](FileChoiceRules& r) { r.skipBinary = false; }),
         {with({{"bin1.dat", 1}, {"late.txt", 2}}), "5 ignored, 6 hidden, 1 link, 1 damaged", 1}},
        {"--no-ignore", rulesWith([](FileChoiceRules& r) { r.ignoreFiles = false; }),
         {with(ignoredOnes), "2 binary, 6 hidden, 1 link, 1 damaged", 1}},
        {"--follow", rulesWith([](FileChoiceRules& r) { r.followLinks = true; }),
         {with({{"link.txt", 1}}), "2 binary, 5 ignored, 6 hidden, 1 damaged", 1}},
        // Hidden names are read, and the work tree's .git is left out as ignored.
        {"--hidden", rulesWith([](FileChoiceRules& r) { r.includeHidden = true; }),
         {with({{".bashrc", 1}}), "2 binary, 6 ignored, 1 link, 1 damaged", 1}},
        {"--no-decompress --binary", rulesWith([](FileChoiceRules& r) {
             r.decompress = false;
             r.skipBinary = false;
         }),
         {with({{"bin1.dat", 1}, {"late.txt", 2}}, {"a.gz", "b.xz", "c.bz2", "d.zst", "e.gz"}),
          "5 ignored, 6 hidden, 1 link", 0}},
        // As the search read every file before it had the rules.
        {"every file as it is", test::everyFileAsItIs(),
         {with({{"bin1.dat", 1}, {"late.txt", 2}, {"link.txt", 1}, {"repo/build/gen.txt", 1}, {"repo/a.log", 1},
                {"repo/excluded.txt", 1}, {"repo/sub/local.txt", 1}, {"plain/secret.txt", 1}},
               {"a.gz", "b.xz", "c.bz2", "d.zst", "e.gz"}),
          "6 hidden", 0}},
    };
    // Read as stored, a compressed file is a hit where it holds the text as it is.
    for (Case& c : cases)
        if (!c.rules.decompress)
            for (const auto& [name, n] : literal) c.expected.hits[name] = n;
    // Left out as binary, when stored, by the NUL bytes of its header.
    Case stored{"--no-decompress", rulesWith([](FileChoiceRules& r) { r.decompress = false; }),
                {with({}, {"a.gz", "b.xz", "c.bz2", "d.zst", "e.gz"}), asStored, 0}};
    for (const char* name : {"a.gz", "b.xz", "c.bz2", "d.zst", "e.gz"}) {
        const std::string bytes = test::readHostFile(root + "/" + name);
        if (literal.count(name) && std::memchr(bytes.data(), 0, std::min<std::size_t>(bytes.size(), 25600)) == nullptr)
            stored.expected.hits[name] = 1;
    }
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(stored);
    for (const Case& c : all) {
        for (int jobs : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", jobs " << jobs);
            const Run r = search(c.rules, jobs);
            EXPECT_EQ(r.hits, c.expected.hits);
            EXPECT_EQ(r.leftOut, c.expected.leftOut);
            EXPECT_EQ(r.notSearched, c.expected.notSearched);
        }
    }
}

// The start directory may itself be a link: the search starts in the tree it names.
TEST_F(FileChoiceTree, TheStartDirectoryMayBeALink) {
    std::filesystem::create_directory_symlink(root, tmp.host("start"));
    const Run direct = search(FileChoiceRules{}, 1);
    const std::string linked = root;
    root = tmp.host("start");
    const Run viaLink = search(FileChoiceRules{}, 1);
    root = linked;
    EXPECT_EQ(viaLink, direct);
}

// A big file that Stream mode reads in ranges on the workers, with a NUL byte in a later
// range: the hits before it are kept, none after it, and the file counts as binary once,
// as on one thread.
TEST(BinaryInRanges, ANulInALaterRangeEndsTheFileThere) {
    TempDir tmp;
    std::string text;
    while (text.size() < 12'000'000) text += "filler words of a long file, line by line\n";
    text.replace(1'000'000, 20, "elephants on parade ");
    text.replace(9'500'000, 1, std::string(1, '\0'));
    text.replace(10'000'000, 20, "elephants on parade ");
    tmp.file("big.txt", text);
    SearchOptions o;
    o.searchText = "elephants on parade";
    o.fileSpec = "*.txt";
    o.startPath = test::programPathText(tmp.path);
    o.area = SearchArea::StartDirectory;
    o.selection = FileSelection::FileSpec;
    o.layout = DisplayLayout::Stream;
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        static SearchSession session;
        session.prepare(o);
        test::RecordingSink sink;
        session.searchArea(sink, jobs);
        ASSERT_GE(session.hits().hitCount, 1);
        for (int k = 1; k <= session.hits().hitCount; ++k) EXPECT_LT(session.hits().hits[k].position, 9'500'000);
        EXPECT_EQ(session.hits().hits[1].matchOffset, 1'000'000);
        EXPECT_EQ(leftOutSummary(session.leftOut()), "1 binary");
        EXPECT_EQ(sink.ended, std::vector<FileEnd>{FileEnd::Completed});
    }
}

// The hits in a compressed file lie where they lie in its text, on the lines of its text.
TEST_F(FileChoiceTree, HitsInCompressedTextKeepTheTextsPositions) {
    static SearchSession session;
    SearchOptions o = options("filler text line 7919", "e.gz", SearchArea::StartDirectory);
    o.layout = DisplayLayout::Formatted;
    o.matches = MatchesPerFile::Best;
    session.prepare(o);
    test::RecordingSink sink;
    session.searchArea(sink, 1);
    ASSERT_EQ(session.hits().hitCount, 1);
    const Hit& hit = session.hits().hits[1];
    EXPECT_EQ(hit.compression, Compression::Gzip);
    EXPECT_EQ(hit.hostPath.text(), root + "/e.gz");
    ASSERT_LT(hit.matchOffset, static_cast<FilePos>(eText.size()));
    EXPECT_EQ(hit.matchLine, 1 + std::count(eText.begin(), eText.begin() + hit.matchOffset, '\n'));
    EXPECT_LE(hit.matchLine, 4);
    // tolvenix-search's grep lines read the text's line.
    FilePos column = 0;
    std::string line;
    ASSERT_TRUE(readLineAround(hit.hostPath, hit.matchOffset, column, line, hit.compression));
    const std::size_t start = eText.rfind('\n', static_cast<std::size_t>(hit.matchOffset) - 1) + 1;
    EXPECT_EQ(line, eText.substr(start, eText.find('\n', start) - start));
    EXPECT_EQ(column, hit.matchOffset - static_cast<FilePos>(start) + 1);
    // The file's line on the progress screen gives its stored size; the marks follow the stored bytes.
    ASSERT_FALSE(sink.progress.empty());
    for (FilePos p : sink.progress) EXPECT_LE(p, static_cast<FilePos>(std::filesystem::file_size(root + "/e.gz")));
}

// Ignore files parsed and matched as git does, rule by rule.
// The counts in a room too small for them: whole rules only, and a mark of what is left off.
TEST(LeftOutSummary, KeepsWholeRulesWithinItsRoom) {
    LeftOutCounts all;
    all.counts = {1, 1, 3, 1, 1, 1};
    const std::string whole = "1 binary, 1 ignored, 3 hidden, 1 link, 1 damaged, 1 over the expansion limit";
    LeftOutCounts big;
    big.counts = {1'234'567, 0, 0, 0, 0, 0};
    const struct {
        const LeftOutCounts& counts;
        std::size_t room;
        std::string expected;
    } cases[] = {
        {all, std::string::npos, whole},
        {all, whole.size(), whole},
        {all, whole.size() - 1, "1 binary, 1 ignored, 3 hidden, 1 link, 1 damaged, ..."},
        {all, 67, "1 binary, 1 ignored, 3 hidden, 1 link, 1 damaged, ..."},
        {all, 13, "1 binary, ..."},
        {all, 12, "..."},
        {big, 16, "1,234,567 binary"},
        {big, 15, "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        const std::string got = leftOutSummary(c.counts, c.room);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), c.room);
    }
}

TEST(IgnoreRules, MatchAsGitDoes) {
    const IgnoreFile file = parseIgnoreFile("/r/", "# a comment\n"
                                                   "\n"
                                                   "*.o\n"
                                                   "!keep.o\n"
                                                   "build/\n"
                                                   "/top.txt\n"
                                                   "doc/*.md\n"
                                                   "**/deep\n"
                                                   "lib/**\n"
                                                   "a/**/z\n"
                                                   "\\#hash\n"
                                                   "\\!bang\n"
                                                   "space\\ \n"
                                                   "trail   \n"
                                                   "[xy]?.c\n");
    struct Case {
        const char* path;
        bool directory;
        IgnoreVerdict verdict;
    } cases[] = {
        {"m.o", false, IgnoreVerdict::Ignored},       {"sub/m.o", false, IgnoreVerdict::Ignored},
        {"keep.o", false, IgnoreVerdict::Included},   {"build", true, IgnoreVerdict::Ignored},
        {"build", false, IgnoreVerdict::None},        {"x/build", true, IgnoreVerdict::Ignored},
        {"top.txt", false, IgnoreVerdict::Ignored},   {"x/top.txt", false, IgnoreVerdict::None},
        {"doc/a.md", false, IgnoreVerdict::Ignored},  {"doc/x/a.md", false, IgnoreVerdict::None},
        {"x/doc/a.md", false, IgnoreVerdict::None},   {"deep", true, IgnoreVerdict::Ignored},
        {"p/q/deep", false, IgnoreVerdict::Ignored},  {"lib", true, IgnoreVerdict::None},
        {"lib/x/y", false, IgnoreVerdict::Ignored},   {"a/z", false, IgnoreVerdict::Ignored},
        {"a/b/c/z", false, IgnoreVerdict::Ignored},   {"#hash", false, IgnoreVerdict::Ignored},
        {"!bang", false, IgnoreVerdict::Ignored},     {"space ", false, IgnoreVerdict::Ignored},
        {"space", false, IgnoreVerdict::None},        {"trail", false, IgnoreVerdict::Ignored},
        {"x1.c", false, IgnoreVerdict::Ignored},      {"z1.c", false, IgnoreVerdict::None},
        {"xy1.c", false, IgnoreVerdict::None},        {"a comment", false, IgnoreVerdict::None},
    };
    for (const Case& c : cases) EXPECT_EQ(verdictOf(file, c.path, c.directory), c.verdict) << c.path;
    // Many "**" against a deep path: matched in one pass, not tried every way.
    std::string stars, deep;
    for (int k = 0; k < 30; ++k) stars += "**/x/";
    for (int k = 0; k < 200; ++k) deep += "x/";
    const IgnoreFile many = parseIgnoreFile("/r/", stars + "y\n");
    EXPECT_EQ(verdictOf(many, deep + "z", false), IgnoreVerdict::None);
    EXPECT_EQ(verdictOf(many, deep + "y", false), IgnoreVerdict::Ignored);
}

}  // namespace
}  // namespace tvx
