#include "engine/search_session.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
        lines.push_back(test::hitLine(hits.hits[k].score, static_cast<long long>(hits.hits[k].viewPos),
                                      hits.hits[k].fileName));
    return lines;
}

// The walk's files in order, without searching them.
struct FileLister final : FileVisitor {
    std::vector<std::pair<DirectoryPaths, std::string>> files;
    WalkStatus visitFile(const DirectoryPaths& directory, const std::string& name) override {
        files.emplace_back(directory, name);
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
        o.startPath = programPathOf(tmp.path);
        o.area = SearchArea::WithSubdirectories;
        o.selection = FileSelection::FileSpec;
        o.layout = layout;
        o.matches = matches;
        o.tabWidth = tab;
        return o;
    }
};

TEST_F(SearchSessionTest, TwoSessionsInterleavedGiveEachItsOwnResults) {
    const SearchOptions a = options("elefant parrade", DisplayLayout::Stream, MatchesPerFile::All, 5);
    const SearchOptions b = options("recieve, bufer.", DisplayLayout::Formatted, MatchesPerFile::Best, 3);
    SilentSink sink;
    static SearchSession alone, first, second;
    alone.prepare(a);
    alone.run(sink);
    const std::vector<std::string> wantA = hitLines(alone.hits());
    alone.prepare(b);
    alone.run(sink);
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
        EXPECT_FALSE(first.considerFile(directory, name, sink).failed);
        EXPECT_FALSE(second.considerFile(directory, name, sink).failed);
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
    EXPECT_EQ(session.run(sink), WalkStatus::Completed);
    EXPECT_EQ(sink.started.size(), 12u);
    EXPECT_EQ(sink.ended, std::vector<FileEnd>(12, FileEnd::Completed));
    EXPECT_TRUE(sink.failed.empty());
    // Every window's progress lies within its file; the polls come before windows and after files.
    EXPECT_GE(static_cast<int>(sink.progress.size()), 12);
    EXPECT_GE(sink.polls, static_cast<int>(sink.progress.size()) + 12);

    // A skip answered at the first window ends that file there; Stop at the next poll ends the run.
    test::RecordingSink skipping;
    skipping.answers[1] = KeyAnswer::SkipFile;
    skipping.answers[2] = KeyAnswer::Stop;
    EXPECT_EQ(session.run(skipping), WalkStatus::Stopped);
    EXPECT_EQ(skipping.started.size(), 1u);
    EXPECT_EQ(skipping.ended, std::vector<FileEnd>{FileEnd::Skipped});
    EXPECT_TRUE(skipping.progress.empty());
}

}  // namespace
}  // namespace tvx
