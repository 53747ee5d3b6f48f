#include "engine/search_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/hitlist.h"

namespace tvx {
namespace {

TEST(SearchReport, EscapedForLineKeepsEveryHitOnOneLine) {
    struct Case {
        std::string text, written;
    } cases[] = {
        {"/plain/a.txt", "/plain/a.txt"},
        {"a\\b", "a\\\\b"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"esc\x1b[31m", "esc\\x1b[31m"},
        {std::string("nul\0", 4) + "\x01\x1f\x7f", "nul\\x00\\x01\\x1f\\x7f"},
        {"caf\xc3\xa9 ~", "caf\xc3\xa9 ~"},  // bytes above 0x7F stay as they are
    };
    for (const Case& c : cases) EXPECT_EQ(escapedForLine(c.text), c.written) << c.written;
}

std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

TEST(SearchReport, HitsOnOutAndTheFilesNotSearchedOnErr) {
    struct Case {
        int notSearched;
        std::string err;
    } cases[] = {
        {0, ""},
        {1, "tolvenix-search: 1 file or directory was not searched: gone, or could not be opened or listed\n"},
        {3, "tolvenix-search: 3 files or directories were not searched: gone, or could not be opened or listed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notSearched);
        HitList hits;
        clearHitList(hits);
        addHit(hits, 40, "C:\\T\\A B", "/t/a\tb", 7);
        addHit(hits, 90, "C:\\T\\C", "/t/c", 0);
        sortHits(hits);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        EXPECT_TRUE(writeSearchReport(hits, c.notSearched, out, err));
        EXPECT_EQ(contents(out), "90\t0\t/t/c\n40\t7\t/t/a\\tb\n");
        EXPECT_EQ(contents(err), c.err);
        std::fclose(out);
        std::fclose(err);
    }
}

}  // namespace
}  // namespace tvx
