/*
 * Checks the list of best hits by offering scores and names, then reading its slots, count and
 * tracked minimum directly. The tests share one global list, so each clears it before the state it
 * checks; otherwise hits from an earlier test would remain. Offers pass through a score filter
 * before reaching the engine's add call, so replacement is tested together with the caller's half
 * of the rule. Slots are numbered from 1, and sorting is a separate step that the tests call once
 * their offers are in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hitlist.h"

namespace tvx {
namespace {

// One list for the cases, under the calls' old names.
HitList hitList;
// The tvx:: qualifier picks the engine's function, which takes the list, over this wrapper of the
// same name.
void clearHitList() { tvx::clearHitList(hitList); }
void sortHits() { tvx::sortHits(hitList); }
void addHit(std::int16_t score, const std::string& name, const std::string& host, FilePos pos) {
    tvx::addHit(hitList, score, name, HostPath(host), pos);
}

// Both ends are inclusive, and slots past hitCount may be asked for.
std::vector<int> scores(int from, int to) {
    std::vector<int> s;
    for (int k = from; k <= to; ++k) s.push_back(hitList.hits[k].score);
    return s;
}

std::string fileNo(int k) {
    std::string s = "F";
    return s.append(std::to_string(k));
}

// The host path that a test hit's name stands for.
std::string hostOf(const std::string& name) { return "/host/" + name; }

// Offers a hit the way the search loop does: only when it beats the weakest one.
void offer(int score, const std::string& name, FilePos pos = 0) {
    // The comparison is strict, so a score equal to the minimum is dropped here and never reaches
    // addHit.
    if (score > hitList.minScore) addHit(std::int16_t(score), name, hostOf(name), pos);
}

// The hit offered first gives the clearing something to erase, and the sort then runs on an empty
// list.
TEST(HitList, EmptyAfterClearing) {
    offer(5, "C:\\A.TXT");
    clearHitList();
    sortHits();
    EXPECT_EQ(hitList.hitCount, 0);
    EXPECT_EQ(hitList.minScore, 0);
    EXPECT_EQ(hitList.minSlot, 1);
    for (const Hit& h : hitList.hits) {
        EXPECT_EQ(h.score, 0);
        EXPECT_TRUE(h.fileName.empty());
        EXPECT_TRUE(h.hostPath.text().empty());
    }
}

TEST(HitList, FirstTwoHundredKeptWhateverTheirScores) {
    clearHitList();
    for (int k = 1; k <= 200; ++k) {
        offer(k % 7 + 1, fileNo(k), k * 10);
        EXPECT_EQ(hitList.hits[k].score, k % 7 + 1);
        // The minimum stays 0 while a slot is free, which lets every positive score in; the 200th
        // hit raises it to 1.
        EXPECT_EQ(hitList.minScore, k < 200 ? 0 : 1);
    }
    EXPECT_EQ(hitList.hits[200].fileName, "F200");
    EXPECT_EQ(hitList.hits[200].position, 2000);
    EXPECT_EQ(hitList.minSlot, 7);  // the first slot holding 1 (7 % 7 + 1)
    sortHits();
    EXPECT_EQ(hitList.hitCount, 200);
}

TEST(HitList, EqualMinimumReplacesLowestSlotFirst) {
    clearHitList();
    for (int k = 1; k <= 200; ++k) offer(k == 7 || k == 30 ? 12 : 50, fileNo(k));
    EXPECT_EQ(hitList.minScore, 12);
    EXPECT_EQ(hitList.minSlot, 7);
    // 12 > 12 fails, so F7 stays.
    offer(12, "DROPPED");
    EXPECT_EQ(hitList.hits[7].fileName, "F7");
    // 13 takes slot 7, leaving slot 30 as the only 12.
    offer(13, "NEW", 77);
    EXPECT_EQ(hitList.hits[7].fileName, "NEW");
    EXPECT_EQ(hitList.hits[7].position, 77);
    EXPECT_EQ(hitList.minScore, 12);
    EXPECT_EQ(hitList.minSlot, 30);
    // With slot 30 now at 60, the 13 in slot 7 is the lowest.
    offer(60, "NEWER");
    EXPECT_EQ(hitList.hits[30].fileName, "NEWER");
    EXPECT_EQ(hitList.minScore, 13);
    EXPECT_EQ(hitList.minSlot, 7);
}

TEST(HitList, SortsBestFirstInInsertionOrderAmongEquals) {
    clearHitList();
    const int offered[] = {5, 9, 9, 7};
    for (int k = 0; k < 4; ++k) offer(offered[k], fileNo(k + 1), k + 1);
    sortHits();
    EXPECT_EQ(hitList.hitCount, 4);
    // Slot 5 was never filled and reads 0.
    EXPECT_EQ(scores(1, 5), (std::vector<int>{9, 9, 7, 5, 0}));
    EXPECT_EQ(hitList.hits[1].fileName, "F2");
    EXPECT_EQ(hitList.hits[2].fileName, "F3");
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(hitList.hits[k].hostPath.text(), hostOf(hitList.hits[k].fileName));
    // Positions record the order of offering: the 7 came fourth, the 5 first.
    EXPECT_EQ(hitList.hits[3].position, 4);
    EXPECT_EQ(hitList.hits[4].position, 1);
}

// A hit holds its whole path: the screens cut it to their fields for showing only.
TEST(HitList, NamesAreNeverCut) {
    clearHitList();
    std::string longName = std::string(300, 'D');
    longName.insert(0, "C:\\");
    offer(3, longName);
    EXPECT_EQ(hitList.hits[1].fileName, longName);
    EXPECT_EQ(hitList.hits[1].hostPath.text(), hostOf(longName));
}

}  // namespace
}  // namespace tvx
