// Directory listing: a directory of more entries than one read of the host's takes is listed
// whole, in name order, with every entry typed.
#include "platform/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace tvx {
namespace {

TEST(FindFirstIn, ADirectoryOfManyReadsIsListedWholeInNameOrder) {
    test::TempDir tmp;
    const std::string longPart(120, 'n');
    constexpr int Files = 1500;  // about 200 KB of entries, several reads of 32 KB
    for (int k = Files; k-- > 0;) tmp.file(test::numberedName("f", k + 100000, ".txt") + longPart, "x");
    tmp.dir("sub");
    for (ListingDetail detail : {ListingDetail::Full, ListingDetail::ForSearch, ListingDetail::SizedForSearch}) {
        FindState find;
        DirEntry entry;
        std::atomic<std::uint32_t> progress{0};
        ASSERT_TRUE(findFirstIn(HostPath(tmp.path + "/"), "*.*", AttrDirectory | AttrArchive | AttrReadOnly, find,
                                entry, detail, &progress));
        ASSERT_EQ(find.entries.size(), static_cast<std::size_t>(Files + 3));  // ., .., the files, sub
        EXPECT_EQ(entry.name, ".");
        EXPECT_EQ(find.entries[1].name, "..");
        for (int k = 0; k < Files; ++k) {
            const DirEntry& e = find.entries[static_cast<std::size_t>(k + 2)];
            ASSERT_EQ(e.name, test::numberedName("f", k + 100000, ".txt") + longPart);
            EXPECT_EQ(e.attr & AttrArchive, AttrArchive);
        }
        EXPECT_EQ(find.entries.back().name, "sub");
        EXPECT_EQ(find.entries.back().attr & AttrDirectory, AttrDirectory);
        EXPECT_FALSE(find.refused);
        ASSERT_TRUE(find.directory);
        EXPECT_GE(find.directory->fd(), 0);
        EXPECT_GT(progress.load(), static_cast<std::uint32_t>(Files));  // each entry, and each read
    }
}

}  // namespace
}  // namespace tvx
