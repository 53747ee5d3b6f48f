// Directories listed ahead of the walk: a listing made ahead is the walk's own, a directory
// no worker has begun is left to the walk, the listings ahead never pass their room, a
// listing made asks for its subdirectories, and the directory the walk comes to first is
// listed first and kept when the room is full.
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

// The listing of host (at its place key in the walk) made ahead and taken, or "not ahead".
std::string takenAhead(ListingsAhead& ahead, const HostPath& host, const WalkKey& key) {
    FindState find;
    DirEntry first;
    bool found = false;
    if (!ahead.take(host, key, find, first, found, [] { return false; })) return "not ahead";
    return listingText(found, find, first);
}

// Places in the walk: a, b and c are the start directory's entries 2, 3 and 4.
const WalkKey AtA{2}, AtB{3}, AtC{4};
constexpr auto Asked = ListingsAhead::Asked::Asked;
constexpr auto Held = ListingsAhead::Asked::Held;
constexpr auto NoRoom = ListingsAhead::Asked::NoRoom;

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
    EXPECT_EQ(ahead.ask(a, AtA), Asked);
    EXPECT_EQ(ahead.ask(a, AtA), Held);  // asked already
    EXPECT_EQ(ahead.ask(b, AtB), Asked);
    EXPECT_EQ(ahead.ask(c, AtC), NoRoom);  // no room, and the walk comes to the others first
    EXPECT_TRUE(ahead.waiting());
    EXPECT_TRUE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, a, AtA), listedHere(a));
    EXPECT_EQ(takenAhead(ahead, a, AtA), "not ahead");  // taken once
    // b is not begun: the walk lists it itself, and no worker comes to it after.
    EXPECT_EQ(takenAhead(ahead, b, AtB), "not ahead");
    EXPECT_FALSE(ahead.waiting());
    EXPECT_FALSE(ahead.listOne());
    EXPECT_FALSE(ahead.holdsAny());
    // Room again once taken; an empty directory made ahead as the walk makes it.
    EXPECT_EQ(ahead.ask(b, AtB), Asked);
    EXPECT_EQ(ahead.ask(c, AtC), Asked);
    EXPECT_TRUE(ahead.listOne());
    EXPECT_TRUE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, b, AtB), listedHere(b));
    EXPECT_EQ(takenAhead(ahead, c, AtC), listedHere(c));
    // Listings not taken go with clear, and the directories they hold with them; after
    // close nothing more is asked for.
    EXPECT_EQ(ahead.ask(a, AtA), Asked);
    EXPECT_TRUE(ahead.listOne());
    EXPECT_TRUE(ahead.holdsAny());
    ahead.clear();
    EXPECT_FALSE(ahead.holdsAny());
    EXPECT_EQ(takenAhead(ahead, a, AtA), "not ahead");
    EXPECT_EQ(ahead.ask(a, AtA), Asked);
    ahead.close();
    EXPECT_FALSE(ahead.holdsAny());
    EXPECT_EQ(ahead.ask(b, AtB), NoRoom);
}

// A worker lists the directory the walk comes to first, whatever the order of the asking;
// when the room is full, one the walk comes to sooner puts out one it comes to later
// (listed or not), and once the walk is at a directory, those before it are let go.
TEST_F(ListingsAheadTest, TheWalksNextDirectoryComesFirst) {
    const HostPath e(tmp.dir("e") + "/");  // no subdirectory to ask for, as b and c
    ListingsAhead ahead(2);
    EXPECT_EQ(ahead.ask(c, AtC), Asked);
    EXPECT_EQ(ahead.ask(b, AtB), Asked);
    EXPECT_TRUE(ahead.listOne());  // b
    EXPECT_EQ(ahead.ask(e, AtA), Asked);  // c, not begun, makes way
    EXPECT_TRUE(ahead.listOne());  // e
    EXPECT_FALSE(ahead.listOne());
    EXPECT_EQ(ahead.ask(c, AtC), NoRoom);
    EXPECT_EQ(takenAhead(ahead, c, AtC), "not ahead");
    EXPECT_EQ(takenAhead(ahead, b, AtB), "not ahead");  // the walk at c has passed e and b
    EXPECT_FALSE(ahead.holdsAny());

    // A listing made makes way as well: b and c listed, e puts out c.
    EXPECT_EQ(ahead.ask(b, AtB), Asked);
    EXPECT_EQ(ahead.ask(c, AtC), Asked);
    EXPECT_TRUE(ahead.listOne());
    EXPECT_TRUE(ahead.listOne());
    EXPECT_EQ(ahead.ask(e, AtA), Asked);
    EXPECT_TRUE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, e, AtA), listedHere(e));
    EXPECT_EQ(takenAhead(ahead, b, AtB), listedHere(b));
    EXPECT_EQ(takenAhead(ahead, c, AtC), "not ahead");

    // A subdirectory of a listing made comes before the directories after that one.
    ListingsAhead below(2);
    EXPECT_EQ(below.ask(a, AtA), Asked);
    EXPECT_EQ(below.ask(b, AtB), Asked);
    EXPECT_TRUE(below.listOne());  // a, whose sub puts out b
    EXPECT_TRUE(below.listOne());  // sub
    EXPECT_FALSE(below.listOne());
    EXPECT_EQ(takenAhead(below, a, AtA), listedHere(a));
    EXPECT_EQ(takenAhead(below, HostPath(tmp.host("a/sub/")), {2, 5}), listedHere(HostPath(tmp.host("a/sub/"))));
    EXPECT_EQ(takenAhead(below, b, AtB), "not ahead");
}

// A worker that lists a directory asks for its subdirectories, at their places below it,
// but for those the walk surely does not enter; the listings below are the walk's own.
TEST_F(ListingsAheadTest, AListingMadeAsksForItsSubdirectories) {
    tmp.file("a/sub/deeper/three.txt", "x");
    tmp.file("a/skipped/four.txt", "x");
    tmp.file("a/.dot/five.txt", "x");
    const HostPath sub(tmp.host("a/sub/")), deeper(tmp.host("a/sub/deeper/")), skipped(tmp.host("a/skipped/")),
        dot(tmp.host("a/.dot/"));
    ListingsAhead ahead(8, ListingsAhead::MostEntries,
                        [](const std::string& name) { return name != "skipped" && name[0] != '.'; });
    EXPECT_EQ(ahead.ask(a, AtA), Asked);
    EXPECT_TRUE(ahead.listOne());  // a, which asks for sub
    EXPECT_TRUE(ahead.listOne());  // sub, which asks for deeper
    EXPECT_TRUE(ahead.listOne());  // deeper
    EXPECT_FALSE(ahead.listOne());
    // a: ., .., .dot, .hidden, link.txt, one.txt, skipped, sub
    FindState find;
    DirEntry first;
    bool found = false;
    ASSERT_TRUE(ahead.take(a, AtA, find, first, found, [] { return false; }));
    ASSERT_EQ(find.entries.size(), 8u);
    EXPECT_EQ(find.entries[7].name, "sub");
    EXPECT_EQ(ahead.ask(sub, {2, 7}), Held);
    EXPECT_EQ(ahead.ask(dot, {2, 2}), Asked);  // not asked for by the worker
    EXPECT_EQ(takenAhead(ahead, dot, {2, 2}), "not ahead");
    EXPECT_EQ(takenAhead(ahead, skipped, {2, 6}), "not ahead");
    EXPECT_EQ(takenAhead(ahead, sub, {2, 7}), listedHere(sub));
    EXPECT_EQ(takenAhead(ahead, deeper, {2, 7, 2}), listedHere(deeper));
    EXPECT_FALSE(ahead.holdsAny());
}

// A listing made ahead also carries each regular file's size, which the walk's own leaves
// out (-1); a link to a file has its target's size either way.
TEST_F(ListingsAheadTest, AListingMadeAheadCarriesTheFileSizes) {
    tmp.file("a/four.txt", "four");
    ListingsAhead ahead(1);
    ASSERT_EQ(ahead.ask(a, AtA), Asked);
    ASSERT_TRUE(ahead.listOne());
    FindState aheadFind, hereFind;
    DirEntry first;
    bool found = false;
    ASSERT_TRUE(ahead.take(a, AtA, aheadFind, first, found, [] { return false; }));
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

// Listings made hold their entries until taken: past so many, nothing more is asked for,
// unless a listing made that the walk comes to later can make way.
TEST_F(ListingsAheadTest, ListingsMadeOfManyEntriesStopTheAsking) {
    ListingsAhead ahead(8, 5);
    EXPECT_EQ(ahead.ask(c, AtC), Asked);  // ., .., three.txt
    EXPECT_EQ(ahead.ask(b, AtB), Asked);  // ., ..
    EXPECT_TRUE(ahead.listOne());  // b
    EXPECT_TRUE(ahead.listOne());  // c
    const HostPath d(tmp.host("d/"));
    tmp.dir("d");
    EXPECT_EQ(ahead.ask(d, {5}), NoRoom);  // 5 entries made, and d comes after them
    EXPECT_EQ(ahead.ask(a, AtA), Asked);   // c makes way
    EXPECT_TRUE(ahead.listOne());          // a: 6 entries; its sub puts out b, and finds no room
    EXPECT_FALSE(ahead.listOne());
    EXPECT_EQ(ahead.ask(d, {5}), NoRoom);
    EXPECT_EQ(takenAhead(ahead, a, AtA), listedHere(a));
    EXPECT_EQ(ahead.ask(d, {5}), Asked);  // a's entries are the walk's now
    EXPECT_EQ(takenAhead(ahead, b, AtB), "not ahead");
}

TEST_F(ListingsAheadTest, NoRoomListsNothingAhead) {
    ListingsAhead ahead(0);
    EXPECT_EQ(ahead.ask(a, AtA), NoRoom);
    EXPECT_FALSE(ahead.waiting());
    EXPECT_FALSE(ahead.listOne());
    EXPECT_EQ(takenAhead(ahead, a, AtA), "not ahead");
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
        bool alike = ahead.ask(locked, {1}) == Asked && ahead.ask(gone, {2}) == Asked && ahead.listOne() &&
                     ahead.listOne();
        alike = alike && takenAhead(ahead, locked, {1}) == listedHere(locked) && listedHere(locked) == "none refused";
        return alike && takenAhead(ahead, gone, {2}) == listedHere(gone) && listedHere(gone) == "none refused";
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
        if (ahead.ask(nosearch, {1}) != Asked || !ahead.listOne() ||
            !ahead.take(nosearch, {1}, find, first, found, [] { return false; }))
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
