// Directories listed ahead of the walk: a listing made ahead is the walk's own, a directory
// no worker has begun is left to the walk, and the listings ahead never pass their room.
#include "engine/listing_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/walk.h"
#include "support/fixture.h"

namespace tvx {
namespace {

// A listing as one text: found, refused, and every entry with its attributes.
std::string listingText(bool found, const FindState& find, const DirEntry& first) {
    std::string text = found ? "found" : "none";
    if (find.refused) text += " refused";
    if (found) text += " " + first.name;
    for (const DirEntry& e : find.entries) text += " " + e.name + ":" + std::to_string(e.attr) + (e.link ? "L" : "");
    return text;
}

std::string listedHere(const HostPath& host) {
    FindState find;
    DirEntry first;
    const bool found = listForWalk(host, find, first);
    return listingText(found, find, first);
}

// The listing of host made ahead and taken, or "not ahead".
std::string takenAhead(ListingsAhead& ahead, const HostPath& host) {
    FindState find;
    DirEntry first;
    bool found = false;
    if (!ahead.take(host, find, first, found, [] { return false; })) return "not ahead";
    return listingText(found, find, first);
}

class ListingsAheadTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    HostPath a, b, c;
    void SetUp() override {
        tmp.file("a/one.txt", "x");
        tmp.file("a/.hidden", "x");
        tmp.file("a/sub/two.txt", "x");
        EXPECT_EQ(symlink("one.txt", tmp.host("a/link.txt").c_str()), 0);
        tmp.dir("b");
        tmp.file("c/three.txt", "x");
        a = HostPath(tmp.host("a/"));
        b = HostPath(tmp.host("b/"));
        c = HostPath(tmp.host("c/"));
    }
};

TEST_F(ListingsAheadTest, AListingMadeAheadIsTheWalksOwn) {
    ListingsAhead ahead(2);
    EXPECT_TRUE(ahead.ask(a));
    EXPECT_FALSE(ahead.ask(a));  // asked already
    EXPECT_TRUE(ahead.ask(b));
    EXPECT_FALSE(ahead.ask(c));  // no room
    EXPECT_TRUE(ahead.waiting());
    EXPECT_TRUE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, a), listedHere(a));
    EXPECT_EQ(takenAhead(ahead, a), "not ahead");  // taken once
    // b is not begun: the walk lists it itself, and the worker that comes to it after passes it by.
    EXPECT_EQ(takenAhead(ahead, b), "not ahead");
    EXPECT_TRUE(ahead.listOne());
    EXPECT_FALSE(ahead.waiting());
    EXPECT_FALSE(ahead.listOne());
    EXPECT_FALSE(ahead.holdsAny());
    // Room again once taken; an empty directory made ahead as the walk makes it.
    EXPECT_TRUE(ahead.ask(b));
    EXPECT_TRUE(ahead.ask(c));
    EXPECT_TRUE(ahead.listOne());
    EXPECT_TRUE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, c), listedHere(c));
    EXPECT_EQ(takenAhead(ahead, b), listedHere(b));
    // Listings not taken go with clear, and the directories they hold with them.
    EXPECT_TRUE(ahead.ask(a));
    EXPECT_TRUE(ahead.listOne());
    EXPECT_TRUE(ahead.holdsAny());
    ahead.clear();
    EXPECT_FALSE(ahead.holdsAny());
    EXPECT_EQ(takenAhead(ahead, a), "not ahead");
}

// A listing made ahead also carries each regular file's size, which the walk's own leaves
// out (-1); a link to a file has its target's size either way.
TEST_F(ListingsAheadTest, AListingMadeAheadCarriesTheFileSizes) {
    tmp.file("a/four.txt", "four");
    ListingsAhead ahead(1);
    ASSERT_TRUE(ahead.ask(a));
    ASSERT_TRUE(ahead.listOne());
    FindState aheadFind, hereFind;
    DirEntry first;
    bool found = false;
    ASSERT_TRUE(ahead.take(a, aheadFind, first, found, [] { return false; }));
    ASSERT_TRUE(listForWalk(a, hereFind, first));
    auto sizes = [](const FindState& find) {
        std::string text;
        for (const DirEntry& e : find.entries)
            if (!(e.attr & AttrDirectory)) text += " " + e.name + "=" + std::to_string(e.size);
        return text;
    };
    EXPECT_EQ(sizes(aheadFind), " .hidden=1 four.txt=4 link.txt=1 one.txt=1");
    EXPECT_EQ(sizes(hereFind), " .hidden=-1 four.txt=-1 link.txt=1 one.txt=-1");
}

// Listings made hold their entries until taken: past so many, nothing more is asked for.
TEST_F(ListingsAheadTest, ListingsMadeOfManyEntriesStopTheAsking) {
    ListingsAhead ahead(8, 5);
    EXPECT_TRUE(ahead.ask(a));  // ., .., .hidden, link.txt, one.txt, sub
    EXPECT_TRUE(ahead.ask(c));  // asked before a is made
    EXPECT_TRUE(ahead.listOne());
    EXPECT_FALSE(ahead.ask(b));
    EXPECT_EQ(takenAhead(ahead, a), listedHere(a));
    EXPECT_TRUE(ahead.ask(b));  // a's entries are the walk's now
    EXPECT_TRUE(ahead.listOne());
    EXPECT_TRUE(ahead.listOne());
    ahead.clear();  // c's and b's go with them
    EXPECT_TRUE(ahead.ask(a));
}

TEST_F(ListingsAheadTest, NoRoomListsNothingAhead) {
    ListingsAhead ahead(0);
    EXPECT_FALSE(ahead.ask(a));
    EXPECT_FALSE(ahead.waiting());
    EXPECT_FALSE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, a), "not ahead");
}

// A directory that cannot be listed, or is gone, is told so by the listing made ahead as by
// the walk's own (under root, as the user nobody; skipped where permissions cannot apply).
TEST_F(ListingsAheadTest, ARefusedOrMissingDirectoryIsToldAsTheWalkWouldTellIt) {
    chmod(tmp.path.c_str(), 0755);
    tmp.file("locked/x.txt", "x");
    chmod(tmp.host("locked").c_str(), 0);
    const HostPath locked(tmp.host("locked/")), gone(tmp.host("gone/"));
    const std::optional<bool> same = test::underPermissions([&] {
        ListingsAhead ahead(4);
        bool alike = ahead.ask(locked) && ahead.ask(gone) && ahead.listOne() && ahead.listOne();
        alike = alike && takenAhead(ahead, locked) == listedHere(locked) && listedHere(locked) == "none refused";
        return alike && takenAhead(ahead, gone) == listedHere(gone) && listedHere(gone) == "none refused";
    });
    chmod(tmp.host("locked").c_str(), 0755);
    if (!same) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_TRUE(*same);
}

// In a directory without search permission its files cannot be looked at: a listing made
// ahead lists them as the walk's own does (files without a size, the directory not refused).
TEST_F(ListingsAheadTest, FilesThatCannotBeLookedAtAreListedAsTheWalkListsThem) {
    chmod(tmp.path.c_str(), 0755);
    tmp.file("nosearch/y.txt", "x");
    chmod(tmp.host("nosearch").c_str(), 0444);
    const HostPath nosearch(tmp.host("nosearch/"));
    const std::optional<bool> same = test::underPermissions([&] {
        ListingsAhead ahead(1);
        FindState find;
        DirEntry first;
        bool found = false;
        if (!ahead.ask(nosearch) || !ahead.listOne() || !ahead.take(nosearch, find, first, found, [] { return false; }))
            return false;
        return listingText(found, find, first) == listedHere(nosearch) && !find.refused && find.entries.size() == 3 &&
               find.entries[2].name == "y.txt" && find.entries[2].size == -1;
    });
    chmod(tmp.host("nosearch").c_str(), 0755);
    if (!same) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_TRUE(*same);
}

}  // namespace
}  // namespace tvx
