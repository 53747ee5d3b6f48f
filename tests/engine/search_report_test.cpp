/*
 * Checks how hits are turned into report text, with no search run: the hits are built by hand. One
 * test gives the escaping of paths as pairs of input and output, one writes whole reports into two
 * temporary streams and compares them byte for byte, and one reads single lines back from real
 * files. The report test names paths it doesn't create, so the formats that need a hit's line take
 * their unreadable branch there, while the last test covers the reading itself.
 */
#include "engine/search_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/chars.h"
#include "engine/hitlist.h"
#include "support/fixture.h"

namespace tvx {
namespace {

// The backslash is doubled so that a real one can't be taken for the start of an escape. A UTF-8
// C1 control is escaped byte by byte, 0xC2 0x85 as \xc2\x85, but the 0x80 that ends U+0100 stays
// because it belongs to a longer character.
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
        {"lat\xe9\xc4\x80", "lat\xe9\xc4\x80"},  // a Latin-1 letter, U+0100
        // but not a C1 control (0x9B is CSI), lone or as UTF-8
        {"a\x9b" "2J\xc2\x85z", "a\\x9b2J\\xc2\\x85z"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapedForLine(c.text), c.written) << c.written;
}

// Reads the stream from its start to its end. The rewind is also what allows reading after writing
// on the same stream, and c is an int so that a byte 0xFF isn't taken for EOF.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

// A negative limit leaves the number of hits open: the first case below uses the default and
// expects both.
ReportOptions reportAs(ReportFormat format, int limit = -1) {
    ReportOptions options;
    options.format = format;
    options.limit = limit;
    return options;
}

TEST(SearchReport, HitsOnOutAndTheFilesNotSearchedOnErr) {
    static PreparedRequest request;
    prepareRequest("x", request);
    struct Case {
        // The message on err counts notReached, not notSearched: 2 and 0 give no message, 3 and 3
        // give one for three files.
        int notSearched, notReached;
        ReportOptions options;
        std::string out, err;
        // The expected return value counts hits really written, so a limit of 5 over two hits
        // gives 2, and unreadable hits give 0.
        int written;
    } cases[] = {
        {0, 0, reportAs(ReportFormat::Tsv), "90\t0\t/t/c\t1\t3\t1\t1\n40\t7\t/t/a\\tb\t2\t20\t4\t5\n", "", 2},
        {1, 1, reportAs(ReportFormat::Tsv, 1), "90\t0\t/t/c\t1\t3\t1\t1\n",
         "tolvenix-search: 1 file or directory was not searched: gone, or could not be opened or listed\n", 1},
        // Damaged streams are not searched to their end, but were reached: not told here.
        {2, 0, reportAs(ReportFormat::Tsv, 1), "90\t0\t/t/c\t1\t3\t1\t1\n", "", 1},
        {3, 3, reportAs(ReportFormat::Tsv, 5), "90\t0\t/t/c\t1\t3\t1\t1\n40\t7\t/t/a\\tb\t2\t20\t4\t5\n",
         "tolvenix-search: 3 files or directories were not searched: gone, or could not be opened or listed\n", 2},
        // The files are not there to give their lines: left out, and counted.
        {0, 0, reportAs(ReportFormat::Grep), "",
         "tolvenix-search: 2 hits' files could not be read again for the line text, and left out\n", 0},
        // JSON: the summary alone.
        {0, 0, reportAs(ReportFormat::Json), "{\"type\":\"summary\",\"data\":{\"elapsed_total\":{\"secs\":1,\"nanos\":"
         "500000000,\"human\":\"1.500000s\"},\"stats\":{\"hits\":0,\"hits_kept\":2,\"hits_unreadable\":2,"
         "\"files_searched\":4,\"files_not_searched\":0}}}\n",
         "tolvenix-search: 2 hits' files could not be read again for the line text, and left out\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notSearched);
        HitList hits;
        clearHitList(hits);
        // Added first though it scores lower, so only the sort can put it second. Its fields all
        // differ, so that swapped columns would show: 40, 7, path, 2, 20, 4, 5. The tab in its
        // host path must come out as \t, or it would split the column.
        Hit& weaker = addHit(hits, 40, "C:\\T\\A B", HostPath("/t/a\tb"), 7);
        weaker.windowLine = 2;
        weaker.matchOffset = 20;
        weaker.matchLine = 4;
        weaker.bestLine = 5;
        // Only matchOffset is set here; the 1s expected in the three line columns are the values a
        // new hit starts with.
        addHit(hits, 90, "C:\\T\\C", HostPath("/t/c"), 0).matchOffset = 3;
        sortHits(hits);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        RunCounts run;
        run.filesSearched = 4;
        run.filesNotSearched = c.notSearched;
        run.filesNotReached = c.notReached;
        // Splits into 1 second and 500000000 nanoseconds in the JSON summary.
        run.elapsedNanoseconds = 1500000000;
        EXPECT_EQ(writeSearchReport(hits, request, run, c.options, out, err), c.written);
        EXPECT_EQ(contents(out), c.out);
        EXPECT_EQ(contents(err), c.err);
        std::fclose(out);
        std::fclose(err);
    }
}

// The text begins at the line's start and is cut at GrepTextLength, while the column still counts
// up to the match, 5001 for the long line. Each control byte becomes one blank, so a two-byte C1
// control leaves two. The CR of a CRLF is dropped even when it stands just past the cut.
TEST(SearchReport, TheLineAroundAByteAsGrepWritesIt) {
    test::TempDir tmp;
    const std::string longLine = std::string(5000, 'x') + "needle" + std::string(300, 'y');
    struct Case {
        std::string content;
        // Counted from 0 in the file, while column counts bytes from 1 in the line: in the CRLF
        // case the line starts at 5, so offset 9 is column 5. The two-byte letter before the
        // needle counts as two columns.
        FilePos offset;
        FilePos column;
        std::string text;
    } cases[] = {
        {"needle in the first line\nsecond\n", 0, 1, "needle in the first line"},
        {"one\ntwo needle\nthree\n", 8, 5, "two needle"},
        {"one\r\ntwo needle\r\nthree\r\n", 9, 5, "two needle"},
        {"lone\rCR\rneedle\n", 8, 9, "lone CR needle"},   // a lone CR ends no line
        {"one\nlast needle", 9, 6, "last needle"},         // no line end at the end
        {"one\nlast needle\r", 9, 6, "last needle "},     // a CR without its LF is a control byte
        {"a\tb\x1b[1mc\x7f needle\n", 10, 11, "a b [1mc  needle"},
        {"caf\xc3\xa9 needle\n", 6, 7, "caf\xc3\xa9 needle"},  // UTF-8 as it is
        // C1 controls (0x9B is CSI), lone or as UTF-8; a Latin-1 letter and U+0100 kept.
        {"a\x9b" "2Jb\xc2\x9b" "2Jc\xe9\xc4\x80 needle\n", 14, 15, "a 2Jb  2Jc\xe9\xc4\x80 needle"},
        {longLine + "\n", 5000, 5001, longLine.substr(0, GrepTextLength)},
        {std::string(GrepTextLength, 'z') + "\r\nnext\n", 3, 4, std::string(GrepTextLength, 'z')},
        {std::string(GrepTextLength - 1, 'z') + "\r\r\nnext\n", 3, 4, std::string(GrepTextLength - 1, 'z') + " "},
        {"\n\nneedle", 2, 1, "needle"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        const std::string path = tmp.file(std::to_string(k++) + ".txt", c.content);
        // Fresh for each case, so that a result left from the case before can't pass for this one.
        FilePos column = 0;
        std::string text;
        ASSERT_TRUE(readLineAround(HostPath(path), c.offset, column, text));
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(text, c.text);
    }
    FilePos column = 0;
    std::string text;
    // The path is only named, not created, so the open must fail and be told by the return value.
    EXPECT_FALSE(readLineAround(HostPath(tmp.host("gone")), 0, column, text));
}

}  // namespace
}  // namespace tvx
