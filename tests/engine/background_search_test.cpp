// A search in the background against the same search on the calling thread; a search
// cancelled by the next one publishes nothing of its request; no thread outlives it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/background_search.h"
#include "engine/search_session.h"
#include "support/fixture.h"

namespace tvx {
namespace {

using namespace test;

SearchOptions optionsFor(const TempDir& dir, const std::string& text) {
    SearchOptions o;
    o.searchText = text;
    o.fileSpec = "*.TXT";
    o.startPath = programPathText(dir.path);
    o.area = SearchArea::WithSubdirectories;
    return o;
}

// Until the search has ended; its last snapshot.
std::shared_ptr<const SearchSnapshot> finalSnapshot(BackgroundSearch& search) {
    while (search.running()) std::this_thread::yield();
    return search.latest();
}

// Two kinds of files whose requests share no letter: a hit of one is never one of the other.
void writeTwoKinds(const TempDir& dir, int each) {
    for (int k = 0; k < each; ++k) {
        const std::string sub = numberedName("d", k % 20, "/");
        dir.file(sub + numberedName("OLD", k, ".TXT"), "the quick quick text\n" + std::string(static_cast<std::size_t>(k % 7) * 100, '.'));
        dir.file(sub + numberedName("NEW", k, ".TXT"), "a zebra zebra text\n" + std::string(static_cast<std::size_t>(k % 5) * 100, '-'));
    }
}

TEST(BackgroundSearch, FindsWhatASearchOnTheCallingThreadFinds) {
    TempDir dir;
    writeTwoKinds(dir, 40);
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        SearchSession here;
        here.prepare(optionsFor(dir, "zebra"));
        SilentSink sink;
        here.searchArea(sink, jobs);

        BackgroundSearch search(jobs);
        const std::uint64_t number = search.start(optionsFor(dir, "zebra"));
        const auto last = finalSnapshot(search);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->search, number);
        EXPECT_TRUE(last->finished);
        EXPECT_EQ(last->status, WalkStatus::Completed);
        EXPECT_EQ(last->filesSearched, here.filesSearched());
        ASSERT_EQ(last->hits.hitCount, here.hits().hitCount);
        for (int k = 1; k <= here.hits().hitCount; ++k) {
            EXPECT_EQ(last->hits.hits[k].hostPath, here.hits().hits[k].hostPath) << k;
            EXPECT_EQ(last->hits.hits[k].score, here.hits().hits[k].score) << k;
            EXPECT_EQ(last->hits.hits[k].position, here.hits().hits[k].position) << k;
        }
    }
}

// A request changed in the middle of a search over a large tree: every snapshot there is
// of the new request holds its files only, and the new search runs to its end.
TEST(BackgroundSearch, ACancelledSearchShowsNothingOfItsRequest) {
    TempDir dir;
    writeTwoKinds(dir, 1500);
    BackgroundSearch search(4);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        search.start(optionsFor(dir, "quick"));
        // Into the old search, until it has published hits (or ended).
        while (search.running() && !(search.latest() && search.latest()->hits.hits[1].score > 0))
            std::this_thread::yield();
        const std::uint64_t number = search.start(optionsFor(dir, "zebra"));
        std::shared_ptr<const SearchSnapshot> seen;
        for (;;) {
            const bool running = search.running();
            const auto latest = search.latest();
            if (latest && latest != seen) {
                seen = latest;
                EXPECT_EQ(latest->search, number);
                for (int k = 1; k <= latest->hits.hitCount; ++k)
                    ASSERT_NE(latest->hits.hits[k].fileName.find("NEW"), std::string::npos)
                        << latest->hits.hits[k].fileName;
            }
            if (!running) break;
        }
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->finished);
        EXPECT_EQ(seen->filesSearched, 3000);
        EXPECT_EQ(seen->hits.hitCount, MaxHits);
    }
}

TEST(BackgroundSearch, NoThreadOutlivesItsSearch) {
    TempDir dir;
    writeTwoKinds(dir, 500);
    const int before = threadCount();
    {
        BackgroundSearch search(4);
        search.start(optionsFor(dir, "quick"));
        search.start(optionsFor(dir, "zebra"));
        search.cancel();
        EXPECT_FALSE(search.running());
        EXPECT_FALSE(search.latest());  // nothing of a search cancelled
        search.waitForEnd();
        EXPECT_TRUE(threadsBackTo(before));
        search.start(optionsFor(dir, "quick"));
    }  // destroyed while it runs
    EXPECT_TRUE(threadsBackTo(before));
}

}  // namespace
}  // namespace tvx
