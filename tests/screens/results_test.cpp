/*
 * Checks that a view over a sorted hit list starts fresh and ends empty. A helper fills and sorts
 * the list, the view is built on that same list, and reset() must then select the first hit and
 * place each hit's view at its own position. discard() reaches through to the list, so the last
 * test looks at both.
 */
#include <gtest/gtest.h>

#include <string>

#include "screens/results.h"

namespace tvx {
namespace {

// A list of hits with scores 5, 9, 7 offered at positions 100, 200, 300 on lines 2, 3, 4.
void fill(HitList& list) {
    clearHitList(list);
    const int scores[] = {5, 9, 7};
    for (int k = 0; k < 3; ++k) {
        Hit& h = addHit(list, std::int16_t(scores[k]), "C:\\F" + std::to_string(k), HostPath("/f" + std::to_string(k)),
                        100 * (k + 1));
        h.windowLine = k + 2;
    }
    sortHits(list);
}

TEST(ResultsView, ASortedSearchIsSeenFromEachHitsOwnWindow) {
    HitList list;
    fill(list);
    ResultsView results(list);
    // Leftovers that must not survive reset(): hit 2 would otherwise open at 999 with a mark
    // starting at 4.
    results.view(2).markStart = 4;
    results.view(2).viewPos = 999;
    results.cache.loadedItem = 2;
    results.reset();
    EXPECT_EQ(results.currentItem, 1);
    EXPECT_EQ(results.hitCount(), 3);
    EXPECT_EQ(results.cache.loadedItem, 0);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const HitView& v = results.view(k);
        EXPECT_EQ(v.viewPos, results.hit(k).position);
        EXPECT_EQ(v.viewLinePos, results.hit(k).position);
        EXPECT_EQ(v.viewLine, 0);  // counted from the hit's own windowLine when first shown
        EXPECT_EQ(v.markStart, -1);
        EXPECT_EQ(v.markEnd, -1);
    }
    // Best first, each hit's window and line moved with it.
    EXPECT_EQ(results.hit(1).position, 200);
    EXPECT_EQ(results.hit(1).windowLine, 3);
    EXPECT_EQ(results.hit(3).position, 100);
    EXPECT_EQ(results.hit(3).windowLine, 2);
}

TEST(ResultsView, NoHitsNoCurrentOne) {
    HitList list;
    sortHits(list);
    ResultsView results(list);
    // A selection left at 1 would name a hit that does not exist, so with an empty list reset()
    // must give -1.
    results.currentItem = 1;
    results.reset();
    EXPECT_EQ(results.currentItem, -1);
}

TEST(ResultsView, LostResultsEmptyTheList) {
    HitList list;
    fill(list);
    ResultsView results(list);
    results.reset();
    results.currentItem = 2;
    results.view(2).markEnd = 40;
    results.discard();
    EXPECT_EQ(results.currentItem, -1);
    EXPECT_EQ(list.hitCount, 0);
    for (const Hit& h : list.hits) EXPECT_EQ(h.score, 0);
    EXPECT_EQ(results.view(2).markEnd, -1);
}

}  // namespace
}  // namespace tvx
