#include "engine/search_session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/lines.h"
#include "engine/search_loop.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/random_corpus.h"
#include "support/recording_sink.h"

namespace tvx {
namespace {

using test::TempDir;

std::vector<std::string> hitLines(const HitList& hits) {
    std::vector<std::string> lines;
    for (int k = 1; k <= hits.hitCount; ++k)
        lines.push_back(test::hitLine(hits.hits[k].score, static_cast<long long>(hits.hits[k].position),
                                      hits.hits[k].fileName));
    return lines;
}

// The walk's files in order, without searching them.
struct FileLister final : FileVisitor {
    std::vector<std::pair<DirectoryPaths, std::string>> files;
    WalkStatus visitFile(const DirectoryPaths& directory, const DirEntry& entry) override {
        files.emplace_back(directory, entry.name);
        return WalkStatus::Completed;
    }
};

class SearchSessionTest : public ::testing::Test {
protected:
    TempDir tmp;
    void SetUp() override {
        test::CaseRandom r(7);
        for (int k = 0; k < 12; ++k) {
            std::string text = test::caseText(r, static_cast<std::size_t>(1000 + r.below(40000)));
            text += " the elephants on parade; receive the buffer\tat once.\r\n";
            tmp.file((k % 3 ? "" : "sub/") + std::string("f") + std::to_string(k) + ".txt", text);
        }
    }
    SearchOptions options(const std::string& text, DisplayLayout layout, MatchesPerFile matches, int tab) const {
        SearchOptions o;
        o.searchText = text;
        o.fileSpec = "*.TXT";
        o.startPath = test::programPathText(tmp.path);
        o.area = SearchArea::WithSubdirectories;
        o.selection = FileSelection::FileSpec;
        o.layout = layout;
        o.matches = matches;
        o.tabWidth = tab;
        o.rules = test::everyFileAsItIs();  // the random text holds NUL bytes
        return o;
    }
};

TEST_F(SearchSessionTest, TwoSessionsInterleavedGiveEachItsOwnResults) {
    const SearchOptions a = options("elefant parrade", DisplayLayout::Stream, MatchesPerFile::All, 5);
    const SearchOptions b = options("recieve, bufer.", DisplayLayout::Formatted, MatchesPerFile::Best, 3);
    SilentSink sink;
    static SearchSession alone, first, second;
    alone.prepare(a);
    alone.searchArea(sink);
    const std::vector<std::string> wantA = hitLines(alone.hits());
    alone.prepare(b);
    alone.searchArea(sink);
    const std::vector<std::string> wantB = hitLines(alone.hits());
    ASSERT_FALSE(wantA.empty());
    ASSERT_FALSE(wantB.empty());
    ASSERT_NE(wantA, wantB);

    // Both prepared before either reads a byte, then file by file in turn.
    first.prepare(a);
    second.prepare(b);
    FileLister lister;
    ASSERT_EQ(walkSearchArea(a.startPath, a.area, lister), WalkStatus::Completed);
    ASSERT_EQ(lister.files.size(), 12u);
    for (const auto& [directory, name] : lister.files) {
        EXPECT_FALSE(first.searchIfSelected(directory, name, sink).failed);
        EXPECT_FALSE(second.searchIfSelected(directory, name, sink).failed);
    }
    sortHits(first.hits());
    sortHits(second.hits());
    EXPECT_EQ(hitLines(first.hits()), wantA);
    EXPECT_EQ(hitLines(second.hits()), wantB);
    EXPECT_EQ(first.filesSearched(), 12);
    EXPECT_EQ(second.filesSearched(), 12);
}

TEST_F(SearchSessionTest, TheSinkHearsOfEveryFileAndStopsTheSearch) {
    static SearchSession session;
    session.prepare(options("elephant", DisplayLayout::Stream, MatchesPerFile::All, 5));
    test::RecordingSink sink;
    EXPECT_EQ(session.searchArea(sink), WalkStatus::Completed);
    EXPECT_EQ(sink.started.size(), 12u);
    EXPECT_EQ(sink.ended, std::vector<FileEnd>(12, FileEnd::Completed));
    EXPECT_TRUE(sink.failed.empty());
    // Every window's progress lies within its file; the polls come before windows and after files.
    EXPECT_GE(static_cast<int>(sink.progress.size()), 12);
    EXPECT_GE(sink.polls, static_cast<int>(sink.progress.size()) + 12);

    // A skip answered at the first window ends that file there; Stop at the next poll ends the run.
    test::RecordingSink skipping;
    skipping.answers[1] = Control::SkipFile;
    skipping.answers[2] = Control::Stop;
    EXPECT_EQ(session.searchArea(skipping), WalkStatus::Stopped);
    EXPECT_EQ(skipping.started.size(), 1u);
    EXPECT_EQ(skipping.ended, std::vector<FileEnd>{FileEnd::Skipped});
    EXPECT_TRUE(skipping.progress.empty());
}

// Lines counted by LF in text[0..offset).
FilePos lineAt(const std::string& text, FilePos offset) {
    FilePos line = 1;
    for (FilePos k = 0; k < offset && k < static_cast<FilePos>(text.size()); ++k) line += text[k] == '\n';
    return line;
}

SearchOptions modeOptions(const std::string& start, const std::string& text, int mode) {
    SearchOptions o;
    o.searchText = text;
    o.fileSpec = "*.*";
    o.startPath = test::programPathText(start);
    o.area = SearchArea::WithSubdirectories;
    o.selection = FileSelection::FileSpec;
    o.layout = mode % 2 ? DisplayLayout::Formatted : DisplayLayout::Stream;
    o.matches = mode >= 2 ? MatchesPerFile::Best : MatchesPerFile::All;
    o.rules = test::everyFileAsItIs();
    return o;
}

TEST(HitLines, CountLineEndsCountsEveryLfAndNothingElse) {
    std::string text;
    for (int k = 0; text.size() < 40000; ++k) text += k % 7 == 0 ? "\n" : k % 5 == 0 ? "\r" : k % 3 ? "ab" : "\x8a";
    const auto bytes = [](const std::string& t) { return reinterpret_cast<const std::uint8_t*>(t.data()); };
    // Lengths around the vector widths, a window's, the short count's limit, and past the counters' limit of 255 blocks.
    for (int from : {0, 3}) {
        for (int count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 127, 129, 417, 2047, 2048, 2049, 16319, 16320, 16321,
                          39990}) {
            int want = 0;
            for (int k = from; k < from + count; ++k) want += text[static_cast<std::size_t>(k)] == '\n';
            EXPECT_EQ(countLineEnds(bytes(text) + from, count), want) << from << ", " << count;
        }
    }
    const std::string allLineEnds(40000, '\n');
    for (int count : {96, 255, 2047, 4080, 16320, 16384, 40000}) EXPECT_EQ(countLineEnds(bytes(allLineEnds), count), count);
    EXPECT_EQ(countLineEnds(bytes(text), -3), 0);
}

// One file per shape, each holding the one passage that matches; in every mode the hit
// carries the line of its window and the offset and line of its first matched byte.
TEST(HitLines, TheHitKnowsItsWindowLineAndItsFirstMatchedByte) {
    std::string filler;
    for (int k = 0; k < 900; ++k) filler += "line " + std::to_string(k) + " of plain filler text\n";
    struct Case {
        const char* name;
        std::string content;
        std::string match;  // the matched text, found once in content
    };
    const Case cases[] = {
        {"first.txt", "elephants on parade\nnothing else here\n", "elephants"},
        {"lf.txt", "one\ntwo\nthree\nthe elephants on parade\nfour\n", "elephants"},
        {"crlf.txt", "one\r\ntwo\r\nthree\r\nthe elephants on parade\r\nfour\r\n", "elephants"},
        {"cr.txt", "one\rtwo\rthree\rthe elephants on parade\rfour\r", "elephants"},
        {"end.txt", "one\ntwo\nthe last words: elephants on parade", "elephants"},
        {"deep.txt", filler + "the elephants on parade\n" + filler, "elephants"},
    };
    test::TempDir tmp;
    for (const Case& c : cases) tmp.file(c.name, c.content);
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        static SearchSession session;
        SilentSink sink;
        session.prepare(modeOptions(tmp.path, "elephant parade", mode));
        session.searchArea(sink);
        const HitList& hits = session.hits();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Hit* best = nullptr;
            for (int k = 1; k <= hits.hitCount; ++k)
                if (hits.hits[k].hostPath.text() == tmp.host(c.name) && (!best || hits.hits[k].score > best->score))
                    best = &hits.hits[k];
            ASSERT_NE(best, nullptr);
            const FilePos at = static_cast<FilePos>(c.content.find(c.match));
            EXPECT_EQ(best->matchOffset, at);
            EXPECT_EQ(best->matchLine, lineAt(c.content, at));
            EXPECT_EQ(best->windowLine, lineAt(c.content, best->position));
            EXPECT_LE(best->position, at);
        }
    }
}

// Over random trees: every hit's lines are those of its offsets, its first matched byte
// lies in its window, in Stream mode it is the first byte the marked scoring of the window
// at viewPos gives a level, and a file's one hit is its best hit among all of them.
TEST(HitLines, RandomTreesGiveConsistentLinesInEveryMode) {
    int checked = 0;
    for (int seed = 0; seed < 24; ++seed) {
        const test::SearchCase c = test::makeSearchCase(static_cast<std::uint64_t>(seed));
        test::TempDir tmp;
        for (const test::CorpusFile& f : c.files) tmp.file(f.path, f.content);
        std::vector<std::vector<Hit>> byMode(4);
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " mode " << mode);
            static SearchSession session;
            SilentSink sink;
            session.prepare(modeOptions(tmp.path, c.text, mode));
            session.searchArea(sink);
            const HitList& hits = session.hits();
            for (int k = 1; k <= hits.hitCount; ++k) {
                const Hit& h = hits.hits[k];
                byMode[static_cast<std::size_t>(mode)].push_back(h);
                const std::string text = test::readHostFile(h.hostPath.text());
                EXPECT_EQ(h.windowLine, lineAt(text, h.position));
                EXPECT_EQ(h.matchLine, lineAt(text, h.matchOffset));
                EXPECT_GE(h.matchOffset, h.position);
                EXPECT_LT(h.matchOffset, static_cast<FilePos>(text.size()));
                if (mode % 2 == 0) {
                    EXPECT_LT(h.matchOffset, h.position + StreamWindowLength);
                    static FileBuffer buffer;
                    static MatchWindow window;
                    FileHandle file;
                    bool error = false;
                    ASSERT_TRUE(openExisting(HostPath(h.hostPath.text()), file));
                    buffer.base = h.position;
                    readWindow(buffer, file, h.position, 0, error);
                    closeFile(file);
                    const int length = static_cast<int>(std::min<FilePos>(StreamWindowLength,
                                                                           FilePos(text.size()) - h.position));
                    foldStreamWindow(session.request(), buffer, 0, length - 1, window);
                    EXPECT_EQ(scoreWindow(session.request(), window, length, true), h.score);
                    int first = 0;
                    while (window.levels[first] == 0) ++first;
                    EXPECT_EQ(h.matchOffset, h.position + first);
                }
                ++checked;
            }
        }
        // The one-match modes keep each file's first best window of the all-matches modes
        // (when the list of all of them was not full, so none was pushed out).
        for (int mode : {2, 3}) {
            const std::vector<Hit>& all = byMode[static_cast<std::size_t>(mode - 2)];
            if (all.size() >= static_cast<std::size_t>(MaxHits)) continue;
            for (const Hit& one : byMode[static_cast<std::size_t>(mode)]) {
                const Hit* want = nullptr;
                for (const Hit& h : all)
                    if (h.hostPath.text() == one.hostPath.text() &&
                        (!want || h.score > want->score || (h.score == want->score && h.position < want->position)))
                        want = &h;
                ASSERT_NE(want, nullptr);
                EXPECT_EQ(one.position, want->position) << "seed " << seed << " mode " << mode;
                EXPECT_EQ(one.windowLine, want->windowLine);
                EXPECT_EQ(one.matchOffset, want->matchOffset);
                EXPECT_EQ(one.matchLine, want->matchLine);
            }
        }
    }
    EXPECT_GT(checked, 200);
}

// A file the listing found regular, which a link takes the place of before its turn, is
// not searched through the link but counted as gone; one that a regular file replaces is
// searched as it is now.
TEST(SearchSessionListedFiles, ANameTakenByALinkAfterTheListingIsNotFollowed) {
    TempDir tmp;
    const std::string text = "the elephants on parade\n";
    tmp.file("elsewhere/target.txt", text);
    tmp.file("in/a.txt", text);
    tmp.file("in/b.txt", "nothing here\n");
    tmp.file("in/c.txt", "nothing here\n");
    // While a.txt is searched, b.txt becomes a link to a file with a hit, c.txt a new file.
    struct Swapping final : SearchSink {
        const TempDir& tmp;
        std::string text;
        Swapping(const TempDir& t, std::string s) : tmp(t), text(std::move(s)) {}
        Control fileStarted(const std::string& path, FilePos, int) override {
            if (path.size() >= 5 && path.compare(path.size() - 5, 5, "a.txt") == 0) {
                EXPECT_EQ(std::remove(tmp.host("in/b.txt").c_str()), 0);
                EXPECT_EQ(symlink("../elsewhere/target.txt", tmp.host("in/b.txt").c_str()), 0);
                EXPECT_EQ(std::rename(tmp.file("c.new", text).c_str(), tmp.host("in/c.txt").c_str()), 0);
            }
            return Control::Go;
        }
        Control windowOffered(FilePos) override { return Control::Go; }
        Control readingOn() override { return Control::Go; }
        void fileFailed(const std::string&) override {}
        void fileEnded(FileEnd) override {}
        Control fileLeft() override { return Control::Go; }
    } sink(tmp, text);
    SearchOptions o;
    o.searchText = "elefant parrade";
    o.fileSpec = "*.TXT";
    o.startPath = test::programPathText(tmp.host("in"));
    o.area = SearchArea::StartDirectory;
    o.selection = FileSelection::FileSpec;
    o.rules.followLinks = true;  // a link listed as one would be searched
    static SearchSession session;
    session.prepare(o);
    EXPECT_EQ(session.searchArea(sink, 1), WalkStatus::Completed);
    std::vector<std::string> names;
    for (int k = 1; k <= session.hits().hitCount; ++k) names.push_back(session.hits().hits[k].hostPath.text());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{tmp.host("in/a.txt"), tmp.host("in/c.txt")}));
    EXPECT_EQ(session.filesNotSearched(), 1);
}

}  // namespace
}  // namespace tvx
