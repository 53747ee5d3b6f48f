#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/match.h"
#include "engine/search_loop.h"
#include "platform/host.h"
#include "support/engine_state.h"
#include "support/fixture.h"

namespace tvx {
namespace {

using namespace test;

SilentSink noKeys;  // the cutters' polls before a refill see no key

struct Window {
    FilePos start, end, show;
    bool last;
    bool operator==(const Window&) const = default;
};

class SearchLoopTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetProgramState(); }
    TempDir tmp;

    std::string programDir() const { return test::programPathText(tmp.path) + "\\"; }

    // Cuts the file from position from to its end as searchIntoHitList does and records every
    // window in file offsets; also checks that each window's bytes are byteAt's (blanks
    // past the file's end).
    std::vector<Window> cutFile(const std::string& host, const std::function<char(FilePos)>& byteAt,
                                bool formatted, FilePos sizeSeen = -1, FilePos from = 0) {
        FileHandle file;
        EXPECT_TRUE(openExisting(HostPath(host), file));
        FilePos fileSize = sizeSeen >= 0 ? sizeSeen : fileLength(file);
        WindowState w;
        FileBuffer& buffer = engine().buffer;
        buffer.base = from;
        bool err = false;
        readWindow(buffer, file, from, 0, err);
        EXPECT_FALSE(err);
        std::vector<Window> windows;
        for (int guard = 0; guard < 100000; ++guard) {
            if (formatted) nextFormattedWindow(w, buffer, file, fileSize, tabWidth(), noKeys);
            else nextStreamWindow(w, buffer, file, fileSize, noKeys);
            EXPECT_FALSE(w.diskError);
            EXPECT_LE(w.windowEnd - w.windowStart, 959);
            for (int k = w.windowStart; k <= w.windowEnd; ++k) {
                FilePos at = bufferBase + k;
                if (fileBytes[k] != static_cast<std::uint8_t>(byteAt(at))) {
                    ADD_FAILURE() << "byte at " << at;
                    break;
                }
            }
            windows.push_back({bufferBase + w.windowStart, bufferBase + w.windowEnd, bufferBase + w.showPos,
                               w.lastWindow});
            w.windowStart = w.nextStart;
            w.showPos = w.nextShowPos;
            if (w.lastWindow) break;
        }
        closeFile(file);
        return windows;
    }

    std::vector<Window> cut(const std::string& content, bool formatted, FilePos sizeSeen = -1) {
        std::string host = tmp.file("cut.txt", content);
        auto byteAt = [&content](FilePos at) { return at < static_cast<FilePos>(content.size()) ? content[at] : ' '; };
        return cutFile(host, byteAt, formatted, sizeSeen);
    }
};

TEST_F(SearchLoopTest, StreamWindowsOfTheFourFileSizes) {
    struct Case {
        std::size_t size;
        int windows;
    } cases[] = {{1000, 2}, {880, 1}, {30000, 35}, {25600, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<Window> w = cut(patterned(c.size), false);
        ASSERT_EQ(static_cast<int>(w.size()), c.windows);
        for (int k = 0; k < c.windows; ++k) {
            EXPECT_EQ(w[k].start, 880 * k);
            EXPECT_EQ(w[k].end, 880 * k + 959);
            EXPECT_EQ(w[k].show, w[k].start);
            EXPECT_EQ(w[k].last, k == c.windows - 1);
        }
    }
}

TEST_F(SearchLoopTest, StreamRefillKeepsTheUnscoredTail) {
    std::vector<Window> w = cut(patterned(30000), false);
    // The window at 25,520 is the first after the refill: the buffer then starts there.
    EXPECT_EQ(bufferBase, 25520);
    EXPECT_EQ(w[29].start, 25520);
    // Past the end of the file every byte is a blank.
    for (int k = 30000 - 25520; k < FileBufferSize; ++k) ASSERT_EQ(fileBytes[k], Blank) << k;
}

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

TEST_F(SearchLoopTest, FormattedWindowCutAtASentenceEndOnRowsTenToTwelve) {
    // Line i is display row i (CR ends a row; the LF that follows starts the next one).
    // Each line is 6 bytes, so row k >= 2 starts at the LF at offset 6k - 7.
    struct Case {
        int sentenceRow;            // 0: none
        std::string sentenceLine;   // replaces "word" on that row
        FilePos end, nextStart, nextShow;
    } cases[] = {
        {11, "stop.", 64, 66, 59},    // the period on row 11 ends the window
        {10, "stop!", 58, 60, 53},
        {12, "stop?", 70, 72, 65},
        {9, "stop.", 70, 66, 66},     // row 9 is too early: cut after row 12 (one byte later)
        {11, "3.141", 70, 66, 66},    // a period between digits is no sentence end
        {0, "word", 69, 65, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentenceLine + " on row " + std::to_string(c.sentenceRow));
        std::vector<std::string> lines(30, "word");
        if (c.sentenceRow) lines[c.sentenceRow - 1] = c.sentenceLine;
        std::vector<Window> w = cut(crlfLines(lines), true);
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w[0].start, 0);
        EXPECT_EQ(w[0].show, 0);
        EXPECT_EQ(w[0].end, c.end);
        EXPECT_EQ(w[1].start, c.nextStart);
        EXPECT_EQ(w[1].show, c.nextShow);
    }
}

TEST_F(SearchLoopTest, FormattedWindowsOfLongRowsAndTheirRefills) {
    // Without line ends a row is 80 bytes: windows start every 11 rows and end one byte
    // before the byte that completes row 12.
    std::string text;
    while (text.size() < 60000) text += "abcd ";
    std::vector<Window> w = cut(text, true);
    ASSERT_GT(w.size(), 60u);
    for (std::size_t k = 0; k + 1 < w.size(); ++k) {
        EXPECT_EQ(w[k].start, 880 * static_cast<FilePos>(k));
        EXPECT_EQ(w[k].show, w[k].start);
        EXPECT_EQ(w[k].end, w[k].start + 958);
    }
    EXPECT_TRUE(w.back().last);
    EXPECT_GE(w.back().end, 60000);
}

TEST_F(SearchLoopTest, FormattedLayoutCountsTabsAndHighBitBytes) {
    // With tab width 8, ten tabs fill row 1 exactly (column 81 wraps to column 1), and 0x8D
    // counts as a CR.
    tabWidth() = 8;
    std::string text(10, '\t');
    for (int r = 0; r < 20; ++r) text += std::string("xy") + '\x8D';
    std::vector<Window> w = cut(text, true);
    ASSERT_GE(w.size(), 2u);
    // Row 1: the ten tabs; rows 2..12: "xy" + 0x8D each. Row 12 starts at 10 + 3 * 10 = 40
    // and is completed by the 0x8D at 42.
    EXPECT_EQ(w[0].end, 41);
    EXPECT_EQ(w[1].start, 40);
}

// The formatted cut exactly as the layout rules state it, one byte at a time, from showPos
// within the FileBuffer (no refill): windowEnd, nextStart and nextShowPos. An LF (by its
// low seven bits) after a CR takes a column; one right after a byte or a TAB that filled
// its row belongs to that row, which then starts after it; any other ends the row.
Window referenceFormattedCut(int showPos, int windowStart, int tabWidth) {
    int p = showPos, column = 1, row = 1, rowStart = showPos, row12Start = 0;
    int lastBreak = 0, lastBreakRow = 0, nextShowPos = 0;
    bool afterCr = showPos > 0 && (fileBytes[showPos - 1] & 0x7F) == 13, filled = false;
    auto newRow = [&] {
        ++row;
        rowStart = p + 1;
        if (row > 11 && row12Start == 0) row12Start = p + 1;
    };
    while (row <= 12) {
        const int c = fileBytes[p] & 0x7F;
        const bool wasAfterCr = afterCr, wasFilled = filled;
        afterCr = c == 13;
        filled = false;
        if (c == 10 && !wasAfterCr) {
            if (wasFilled) {
                if (row12Start == rowStart) row12Start = p + 1;
                rowStart = p + 1;
            } else {
                newRow();
                column = 1;
            }
        } else if (c == 9) {
            column += tabWidth;
            if (column > 80) {
                newRow();
                column -= 80;
                filled = column == 1;
            }
        } else if (c == 13) {
            newRow();
            column = 1;
        } else {
            const int after = DisplayTable[fileBytes[p + 1]];
            if (SentenceEndClass[c] && (after == ' ' || after == 13 || after == '"')) {
                lastBreak = p;
                lastBreakRow = row;
                nextShowPos = rowStart;
            }
            if (column >= 80) {
                newRow();
                column = 1;
                filled = true;
            } else {
                ++column;
            }
        }
        ++p;
    }
    int windowEnd, nextStart;
    if (lastBreakRow > 9) {
        windowEnd = lastBreak;
        nextStart = lastBreak + 2;
    } else {
        windowEnd = p - 2;
        nextStart = nextShowPos = row12Start;
    }
    if (windowEnd - windowStart > 959) windowEnd = windowStart + 959;
    return {windowEnd, nextStart, nextShowPos, false};
}

// The cut from showPos of the buffer as it stands, by the vector scan and by the plain
// loop, is the reference's.
::testing::AssertionResult cutAsReference(int showPos, int windowStart, int tab) {
    tabWidth() = std::uint8_t(tab);
    const Window want = referenceFormattedCut(showPos, windowStart, tab);
    for (bool vector : {false, true}) {
        useVectorPaths(vector);
        WindowState w;
        w.showPos = showPos;
        w.windowStart = windowStart;
        engine().buffer.base = 0;
        FileHandle none;
        nextFormattedWindow(w, engine().buffer, none, FilePos{1} << 40, tabWidth(), noKeys);
        const Window got{w.windowEnd, w.nextStart, w.nextShowPos, w.lastWindow};
        useVectorPaths(true);
        if (!(got == want))
            return ::testing::AssertionFailure() << (vector ? "vector" : "plain") << " end " << got.start << " next "
                                                 << got.end << " show " << got.show << ", want " << want.start << " "
                                                 << want.end << " " << want.show;
        if (engine().buffer.base != 0) return ::testing::AssertionFailure() << "refilled";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SearchLoopTest, FormattedCutEqualsTheByteByByteLayout) {
    std::mt19937 rng(31);
    const char* const alphabets[] = {"abc def. ghi!\"x?", "aaaaaaaaaaaaaaaaaaaaaaaa \t", "a.\r\n \x89\x8d\xae\xa1\xbf\"",
                                     "word word word. ", "\t\t\r\r..!!??\"\" xx", "line\n\n\tend.\n\x8a\r\n",
                                     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\t\n", "word. w!\tx?\" \n",
                                     "dos line. x\ty!\r\n"};
    constexpr int alphabetCount = sizeof alphabets / sizeof alphabets[0];
    for (int round = 0; round < 8000; ++round) {
        const char* alphabet = alphabets[round % alphabetCount];
        const int size = int(std::strlen(alphabet));
        // Every other round is ASCII only, whose lines the cut may take whole.
        const bool highBytes = round / alphabetCount % 2 == 0;
        for (int k = 0; k < FileBufferSize; ++k)
            fileBytes[k] = std::uint8_t(highBytes && rng() % 8 == 0 ? noLeadByte(rng()) : std::uint8_t(alphabet[rng() % unsigned(size)]));
        const int tab = 1 + int(rng() % 9);
        const int showPos = int(rng() % 21000), windowStart = showPos + int(rng() % 3);
        ASSERT_TRUE(cutAsReference(showPos, windowStart, tab)) << round;
    }
    tabWidth() = 5;
}

TEST_F(SearchLoopTest, FormattedCutOfALineAroundEightyCellsOnEachRow) {
    // Short lines with sentence ends, and on one row a line of 78 to 81 cells (TABs first,
    // then letters), at every tab width, with each kind of line end.
    for (const char* end : {"\n", "\r\n", "\r"})
        for (int tab = 1; tab <= 9; ++tab)
            for (int cells : {78, 79, 80, 81})
                for (int tabs : {0, 1, 3})
                    for (int row = 1; row <= 12; ++row) {
                        if (tabs * tab > cells) continue;
                        std::string text;
                        for (int r = 1; r < row; ++r) text += std::string("ab. cd") + end;
                        text += std::string(tabs, '\t') + std::string(cells - tabs * tab, 'x') + end;
                        for (int r = 0; r < 14; ++r) text += std::string("ef. gh") + end;
                        std::memset(fileBytes, ' ', FileBufferSize);
                        std::memcpy(fileBytes, text.data(), text.size());
                        EXPECT_TRUE(cutAsReference(0, 0, tab)) << "tab " << tab << ", " << cells << " cells, " << tabs
                                                               << " tabs, row " << row << ", end " << int(end[0]);
                    }
    tabWidth() = 5;
}

TEST_F(SearchLoopTest, FormattedCutOfLinesEndingOnEitherSideOfEachBlockEdge) {
    // Lines of 60 to 82 bytes among short ones, their LFs at every place in the 64-byte
    // blocks the cut reads, without TABs and with TABs the layout takes as one cell, before
    // row 10 and on rows 10 to 12, with a sentence end early, in the middle or late.
    struct Tabs {
        int width;
        bool inLine;
    };
    for (const Tabs tabs : {Tabs{1, true}, Tabs{4, false}, Tabs{4, true}})
        for (int shift = 0; shift < 64; ++shift)
            for (int length = 60; length <= 82; length += 2)
                for (int row = 1; row <= 11; row += 5)
                    for (int markAt : {3, 40, length - 2}) {
                        const int tab = tabs.width;
                        std::string text(std::size_t(shift), 'x');
                        text += '\n';
                        for (int r = 2; r < row; ++r) text += "ab. cd\n";
                        std::string line(std::size_t(length), 'y');
                        if (tabs.inLine) line[std::size_t(length / 2)] = '\t';
                        line[std::size_t(markAt)] = '.';
                        line[std::size_t(markAt + 1)] = ' ';
                        for (int r = 0; r < 3; ++r) text += line.substr(0, std::size_t(length - 9 * r)) + '\n';
                        for (int r = 0; r < 14; ++r) text += "ef. gh\n";
                        std::memset(fileBytes, ' ', FileBufferSize);
                        std::memcpy(fileBytes, text.data(), text.size());
                        EXPECT_TRUE(cutAsReference(0, 0, tab)) << "tab " << tab << ", shift " << shift << ", " << length
                                                               << " bytes, row " << row << ", mark at " << markAt;
                    }
    tabWidth() = 5;
}

TEST_F(SearchLoopTest, FileThatShrankOrGrewIsCutByTheSizeTakenAtOpening) {
    // Seen as 30,000 bytes but only 1,000 there: the rest reads as blanks and the cut ends.
    std::vector<Window> shrunk = cut(patterned(1000), false, 30000);
    EXPECT_EQ(shrunk.size(), 35u);
    // Seen as 1,000 bytes with 30,000 there: two windows, as for a 1,000-byte file.
    std::vector<Window> grown = cut(patterned(30000), false, 1000);
    EXPECT_EQ(grown.size(), 2u);
}

TEST_F(SearchLoopTest, WindowsAndRefillsBeyondFourGiBKeepTheirPositions) {
    // The cut starts 20,000 bytes before 2^32, so its refills carry bufferBase across it,
    // and the file's last 30,000 bytes are read at offsets no 32-bit number holds.
    const FilePos data = FilePos{1} << 32, from = data - 20000;
    const std::string text = patterned(30000);
    const FilePos fileSize = data + static_cast<FilePos>(text.size());
    std::string host = sparseFile(tmp.host("sparse.dat"), data, text);
    auto byteAt = [&](FilePos at) {
        if (at < data) return '\0';
        return at < fileSize ? text[at - data] : ' ';
    };
    for (bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "Formatted" : "Stream");
        // Neither the hole nor the data holds a line end or a sentence end: both cutters
        // lay out 80-column rows and step 880 bytes.
        std::vector<Window> w = cutFile(host, byteAt, formatted, -1, from);
        ASSERT_EQ(w.size(), 57u);
        for (std::size_t k = 0; k < w.size(); ++k) {
            EXPECT_EQ(w[k].start, from + 880 * static_cast<FilePos>(k));
            EXPECT_EQ(w[k].show, w[k].start);
            EXPECT_EQ(w[k].end, w[k].start + (formatted ? 958 : 959));
            EXPECT_EQ(w[k].last, k + 1 == w.size());
        }
        EXPECT_LE(w[55].end, fileSize);
        EXPECT_GT(w[56].end, fileSize);
        EXPECT_GT(bufferBase, data);
    }
}

TEST_F(SearchLoopTest, ReadWindowBlanksTheRestAndCountsTheBytes) {
    std::string host = tmp.file("r.txt", "hello world");
    FileHandle file;
    ASSERT_TRUE(openExisting(HostPath(host), file));
    std::memset(fileBytes, 'Q', FileBufferSize);
    bool err = true;
    EXPECT_EQ(readWindow(engine().buffer, file, 6, 100, err), 5);
    EXPECT_FALSE(err);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fileBytes) + 100, 5), "world");
    EXPECT_EQ(fileBytes[99], 'Q');
    for (int k = 105; k < FileBufferSize; ++k) ASSERT_EQ(fileBytes[k], Blank);
    closeFile(file);
}

// A buffer that keeps where its blanks begin holds, after every step the search takes
// (reads of files long and short at any offset, the cutters' moves and refills, a NUL's
// blanking, a direct read followed by blankFrom), the very bytes of one that blanks to the
// end each time.
TEST_F(SearchLoopTest, KeptBlanksGiveTheBytesOfAFullBlanking) {
    const std::string host = tmp.file("long.txt", patterned(3 * FileBufferSize));
    FileHandle file;
    ASSERT_TRUE(openExisting(HostPath(host), file));
    auto kept = std::make_unique<FileBuffer>(FileBuffer::KeepsBlanks);
    auto plain = std::make_unique<FileBuffer>();
    std::mt19937 random(24);
    for (int step = 0; step < 400; ++step) {
        const int kind = static_cast<int>(random() % 4);
        const int offset = static_cast<int>(random() % FileBufferSize);
        // The file as one of its own length up to limit: a short one leaves most of the buffer.
        const FilePos limit = random() % 2 ? static_cast<FilePos>(random() % 600) : 3 * FileBufferSize;
        const FilePos position = static_cast<FilePos>(random() % (3 * FileBufferSize));
        const int readAt = random() % 2 ? 0 : offset;
        for (FileBuffer* b : {kept.get(), plain.get()}) {
            bool error = false;
            file.size = limit;
            if (kind == 0) {
                readWindow(*b, file, position, readAt, error);
            } else if (kind == 1) {  // a cutter's refill: the bytes from offset moved to the front
                const int keep = FileBufferSize - offset;
                std::memmove(b->bytes, b->bytes + offset, static_cast<std::size_t>(keep));
                readWindow(*b, file, position, keep, error);
            } else if (kind == 2) {
                blankFrom(*b, offset);
            } else {
                int got = 0;
                readBlockAt(file, b->bytes, static_cast<int>(std::min<FilePos>(limit, offset)), position, got);
                blankFrom(*b, got);
            }
            EXPECT_FALSE(error);
        }
        ASSERT_EQ(std::memcmp(kept->bytes, plain->bytes, FileBufferSize), 0) << "step " << step << " kind " << kind;
    }
    closeFile(file);
}

}  // namespace
}  // namespace tvx
