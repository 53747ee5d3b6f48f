#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/hitlist.h"
#include "engine/search_loop.h"
#include "files/patterns.h"
#include "platform/host.h"
#include "shell/request.h"
#include "shell/settings.h"
#include "support/fixture.h"

namespace tvx {
namespace {

using test::TempDir;

struct Window {
    FilePos start, end, show;
    bool last;
    bool operator==(const Window&) const = default;
};

std::string patterned(std::size_t size) {
    std::string s(size, ' ');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
}

class SearchLoopTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetProgramState(); }
    TempDir tmp;

    std::string programDir() const { return programPathOf(tmp.path) + "\\"; }
    DirectoryPaths here() const { return directoryPathsOf(tmp.path); }

    // Cuts the file from position from to its end as searchFile does and records every
    // window in file offsets; also checks that each window's bytes are byteAt's (blanks
    // past the file's end).
    std::vector<Window> cutFile(const std::string& host, const std::function<char(FilePos)>& byteAt,
                                bool formatted, FilePos sizeSeen = -1, FilePos from = 0) {
        FileHandle file;
        EXPECT_TRUE(openExisting(programPathOf(host), file));
        FilePos fileSize = sizeSeen >= 0 ? sizeSeen : fileLength(file);
        WindowState w;
        bufferBase = from;
        bool err = false;
        readWindow(file, from, 0, err);
        EXPECT_FALSE(err);
        std::vector<Window> windows;
        for (int guard = 0; guard < 100000; ++guard) {
            if (formatted) nextFormattedWindow(w, bufferBase, file, fileSize);
            else nextStreamWindow(w, bufferBase, file, fileSize);
            EXPECT_FALSE(w.diskError);
            EXPECT_LE(w.windowEnd - w.windowStart, 959);
            for (int k = w.windowStart; k <= w.windowEnd; ++k) {
                FilePos at = bufferBase + k;
                if (FileBuffer[k] != static_cast<std::uint8_t>(byteAt(at))) {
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
    for (int k = 30000 - 25520; k < FileBufferSize; ++k) ASSERT_EQ(FileBuffer[k], Blank) << k;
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
    utilitySettings.tabWidth = 8;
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
// within the FileBuffer (no refill): windowEnd, nextStart and nextShowPos.
Window referenceFormattedCut(int showPos, int windowStart, int tabWidth) {
    int p = showPos, column = 1, row = 1, rowStart = showPos, row12Start = 0;
    int lastBreak = 0, lastBreakRow = 0, nextShowPos = 0;
    auto newRow = [&] {
        ++row;
        rowStart = p + 1;
        if (row > 11 && row12Start == 0) row12Start = p + 1;
    };
    while (row <= 12) {
        const int c = FileBuffer[p] & 0x7F;
        if (c == 9) {
            column += tabWidth;
            if (column > 80) {
                newRow();
                column -= 80;
            }
        } else if (c == 13) {
            newRow();
            column = 1;
        } else {
            const int after = DisplayTable[FileBuffer[p + 1]];
            if (SentenceEndClass[c] && (after == ' ' || after == 13 || after == '"')) {
                lastBreak = p;
                lastBreakRow = row;
                nextShowPos = rowStart;
            }
            if (column >= 80) {
                newRow();
                column = 1;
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

TEST_F(SearchLoopTest, FormattedCutEqualsTheByteByByteLayout) {
    std::mt19937 rng(31);
    const char* const alphabets[] = {"abc def. ghi!\"x?", "aaaaaaaaaaaaaaaaaaaaaaaa \t", "a.\r\n \x89\x8d\xae\xa1\xbf\"",
                                     "word word word. ", "\t\t\r\r..!!??\"\" xx"};
    for (int round = 0; round < 4000; ++round) {
        const char* alphabet = alphabets[round % 5];
        const int size = int(std::strlen(alphabet));
        for (int k = 0; k < FileBufferSize; ++k)
            FileBuffer[k] = std::uint8_t(rng() % 8 == 0 ? rng() % 256 : std::uint8_t(alphabet[rng() % unsigned(size)]));
        const int tab = 1 + int(rng() % 9);
        utilitySettings.tabWidth = std::uint8_t(tab);
        WindowState w;
        w.showPos = int(rng() % 24000);
        w.windowStart = w.showPos + int(rng() % 3);
        FilePos base = 0;
        FileHandle none;
        nextFormattedWindow(w, base, none, FilePos{1} << 40);
        const Window want = referenceFormattedCut(w.showPos, w.windowStart, tab);
        ASSERT_EQ(Window({w.windowEnd, w.nextStart, w.nextShowPos, w.lastWindow}), want) << round;
        ASSERT_EQ(base, 0);
    }
    utilitySettings.tabWidth = 5;
}

TEST_F(SearchLoopTest, FileThatShrankOrGrewIsCutByTheSizeTakenAtOpening) {
    // Seen as 30,000 bytes but only 1,000 there: the rest reads as blanks and the cut ends.
    std::vector<Window> shrunk = cut(patterned(1000), false, 30000);
    EXPECT_EQ(shrunk.size(), 35u);
    // Seen as 1,000 bytes with 30,000 there: two windows, as for a 1,000-byte file.
    std::vector<Window> grown = cut(patterned(30000), false, 1000);
    EXPECT_EQ(grown.size(), 2u);
}

// A sparse file: a hole of zero bytes, then data at offset at. Nothing of the hole is
// stored, so a file of several GiB costs no disk space.
std::string sparseFile(const std::string& host, FilePos at, const std::string& data) {
    int fd = open(host.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
    close(fd);
    return host;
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
    ASSERT_TRUE(openExisting(programPathOf(host), file));
    std::memset(FileBuffer, 'Q', FileBufferSize);
    bool err = true;
    EXPECT_EQ(readWindow(file, 6, 100, err), 5);
    EXPECT_FALSE(err);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(FileBuffer) + 100, 5), "world");
    EXPECT_EQ(FileBuffer[99], 'Q');
    for (int k = 105; k < FileBufferSize; ++k) ASSERT_EQ(FileBuffer[k], Blank);
    closeFile(file);
}

// ---- searchFile and considerFile on the progress window -----------------------------

class SearchFileTest : public SearchLoopTest {
protected:
    void SetUp() override {
        SearchLoopTest::SetUp();
        setWindow(3, 14, 79, 21);
        filesSearched = 0;
        clearHitList();
    }
    void search(const std::string& name, bool& aborted, bool& failed) {
        searchFile(here(), name, aborted, failed);
    }
    std::set<FilePos> hitPositions() {
        sortHits();
        std::set<FilePos> s;
        for (int k = 1; k <= hitList.hitCount; ++k) s.insert(hitList.hits[k].viewPos);
        return s;
    }
};

std::string repeated(const std::string& unit, std::size_t size) {
    std::string s;
    while (s.size() < size) s += unit;
    s.resize(size);
    return s;
}

TEST_F(SearchFileTest, EveryStreamWindowIsOfferedAtItsStart) {
    utilitySettings.searchMode = 0;
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    bool aborted, failed;
    search("f.txt", aborted, failed);
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(failed);
    std::set<FilePos> expected;
    for (int k = 0; k < 35; ++k) expected.insert(880 * k);
    EXPECT_EQ(hitPositions(), expected);
    EXPECT_EQ(filesSearched, 1);
}

TEST_F(SearchFileTest, SingleMatchModeKeepsTheFirstOfEqualBestWindows) {
    struct Case {
        int mode;
        std::string request;
        FilePos expected;
        int score;
    } cases[] = {
        {2, "elephant", 0, 48},              // equal windows at 0 and 1,760: the first stays
        {2, "elephant parade", 880, 92},     // a later window is better: the first holding both
        {3, "elephant", 0, 48},
    };
    std::string text = repeated(" ", 3000);
    text.replace(10, 8, "elephant");
    text.replace(1800, 15, "elephant parade");
    tmp.file("s.txt", text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        utilitySettings.searchMode = static_cast<std::int16_t>(c.mode);
        clearHitList();
        prepareRequest(c.request);
        bool aborted, failed;
        search("s.txt", aborted, failed);
        sortHits();
        ASSERT_EQ(hitList.hitCount, 1);
        EXPECT_EQ(hitList.hits[1].viewPos, c.expected);
        EXPECT_EQ(hitList.hits[1].score, c.score);
    }
}

TEST_F(SearchFileTest, FileLineShowsSizeTenMarksAndPath) {
    utilitySettings.searchMode = 0;
    prepareRequest("zzz");
    tmp.file("line.txt", patterned(1000));
    bool aborted, failed;
    search("line.txt", aborted, failed);
    std::string path = programDir() + "line.txt";
    // The closing line end scrolled the line up from row 21 to row 20.
    std::string row = rowText(20);
    EXPECT_EQ(row.substr(2, 9), "     1000");
    EXPECT_EQ(row.substr(11, 2), "  ");
    EXPECT_EQ(row.substr(13, 10), "..........");
    EXPECT_EQ(row.substr(23, 2), "  ");
    EXPECT_EQ(row.substr(25, path.size()), path);
    EXPECT_EQ(rowText(21).substr(2, 77), std::string(77, ' '));
    EXPECT_EQ(rowText(3).substr(17, 1), "1");  // files searched
}

TEST_F(SearchFileTest, LongPathsAreShownByTheirFirst53Characters) {
    std::string sub = std::string(60 - programDir().size(), 'd');
    tmp.file(sub + "/x.txt", "some text");
    prepareRequest("text");
    bool aborted, failed;
    searchFile(directoryPathsOf(tmp.host(sub)), "x.txt", aborted, failed);
    std::string path = programDir() + sub + "\\x.txt";
    ASSERT_GE(path.size(), 54u);
    EXPECT_EQ(rowText(20).substr(25, 54), path.substr(0, 53) + " ");
}

TEST_F(SearchFileTest, EmptyFileIsNeitherShownNorCounted) {
    tmp.file("empty.txt", "");
    prepareRequest("abc");
    bool aborted, failed;
    search("empty.txt", aborted, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(filesSearched, 0);
    for (int r = 14; r <= 21; ++r) EXPECT_EQ(rowText(r).substr(2, 77), std::string(77, ' '));
}

// A file gone since the listing, or no longer a regular file (a FIFO swapped in), is not
// searched and does not fail the run: it is counted apart and leaves no line.
TEST_F(SearchFileTest, FileThatCannotBeOpenedIsCountedAsNotSearched) {
    ASSERT_EQ(mkfifo(tmp.host("pipe.txt").c_str(), 0600), 0);
    prepareRequest("abc");
    tmp.file("a.txt", "abc abc");
    filesNotSearched = 0;
    bool aborted, failed;
    search("a.txt", aborted, failed);
    ASSERT_FALSE(failed);
    for (const char* name : {"gone.txt", "pipe.txt"}) {
        SCOPED_TRACE(name);
        search(name, aborted, failed);  // gone.txt: vanished after the listing
        EXPECT_FALSE(failed);
        EXPECT_FALSE(aborted);
    }
    EXPECT_EQ(filesSearched, 1);
    EXPECT_EQ(filesNotSearched, 2);
    // Only the searched file's line, scrolled up once by its own line end.
    EXPECT_NE(rowText(20).find("a.txt"), std::string::npos);
    EXPECT_EQ(rowText(21).substr(2, 77), std::string(77, ' '));
}

TEST_F(SearchFileTest, F9SkipsTheRestOfTheFile) {
    struct Case {
        int mode;
        std::set<FilePos> hits;
    } cases[] = {
        {0, {0, 880, 1760}},  // each window scored before the skip is a hit
        {2, {0}},             // the best of them is still stored at the file's end
    };
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        resetScreen();
        setWindow(3, 14, 79, 21);
        clearHitList();
        utilitySettings.searchMode = static_cast<std::int16_t>(c.mode);
        // Polls 1-3 see nothing; F9 arrives at the fourth window's poll, before it is scored.
        useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(3), KeyF9}});
        bool aborted, failed;
        search("f.txt", aborted, failed);
        EXPECT_FALSE(aborted);
        EXPECT_FALSE(searchKeys.skipRequested);
        EXPECT_EQ(hitPositions(), c.hits);
        std::string row = rowText(20);
        EXPECT_EQ(row.substr(64, 14), " SOME SKIPPED.");
        EXPECT_EQ(row.substr(13, 10), "..........");
    }
}

TEST_F(SearchFileTest, EscEndsTheFileWithoutCompletingTheMarks) {
    utilitySettings.searchMode = 0;
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(2), KeyEsc}});
    bool aborted, failed;
    search("f.txt", aborted, failed);
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(failed);
    EXPECT_EQ(hitPositions(), (std::set<FilePos>{0, 880}));
    EXPECT_EQ(rowText(20).substr(13, 10), ".         ");
}

TEST_F(SearchFileTest, EscDuringARefillIsSeen) {
    utilitySettings.searchMode = 0;
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 30000));
    // 29 window polls, then the refill's poll sees Esc.
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(29), KeyEsc}});
    bool aborted, failed;
    search("f.txt", aborted, failed);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(hitPositions().size(), 29u);
}

std::vector<std::string> snapshotRows;
void capture(const CellView&, bool force) {
    if (!force) return;
    snapshotRows.clear();
    for (int r = 1; r <= 25; ++r) snapshotRows.push_back(rowText(r));
}

TEST_F(SearchFileTest, F5PausesUntilAKeyAndClearsTheNotice) {
    utilitySettings.searchMode = 0;
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 5000));
    useScriptedKeys(std::vector<std::vector<int>>{{ScriptIdle(1), KeyF5}, {ScriptIdle(1), 'x'}});
    snapshotRows.clear();
    setPresenter(capture);
    bool aborted, failed;
    search("f.txt", aborted, failed);
    setPresenter(nullptr);
    ASSERT_EQ(snapshotRows.size(), 25u);  // the screen as it stood while waiting
    EXPECT_EQ(snapshotRows[18].substr(64, 14), "--- PAUSED ---");
    EXPECT_EQ(snapshotRows[19].substr(64, 14), "Press any key ");
    EXPECT_EQ(snapshotRows[20].substr(64, 14), " to continue. ");
    EXPECT_EQ(scriptedKeysLeft(), 0u);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(hitPositions().size(), 6u);  // the whole file was searched after the pause
    EXPECT_EQ(rowText(18).substr(64, 14), std::string(14, ' '));
}

std::vector<std::string> labelFlashes;
// The label as each forced refresh shows it while it is highlighted (every key read forces
// one too).
void captureBeepLabel(const CellView&, bool force) {
    if (force && cellAttr(54, 3) == ColourSchemeTable[utilitySettings.colourScheme].highlight)
        labelFlashes.push_back(rowText(3).substr(53, 7));
}

TEST_F(SearchFileTest, F3CyclesBeepAfterAndFlashesTheLabel) {
    utilitySettings.searchMode = 0;
    utilitySettings.beepAtEnd = 1;
    prepareRequest("abc");
    tmp.file("f.txt", repeated("abc ", 5000));
    useScriptedKeys(
        std::vector<std::vector<int>>{{ScriptIdle(1), KeyF3}, {ScriptIdle(1), KeyF3}, {ScriptIdle(1), KeyF3}});
    labelFlashes.clear();
    setPresenter(captureBeepLabel);
    std::int64_t before = monotonicMs();
    bool aborted, failed;
    search("f.txt", aborted, failed);
    setPresenter(nullptr);
    // Each change is shown in the highlight colours while the 200 ms pause lasts.
    EXPECT_EQ(labelFlashes, (std::vector<std::string>{"Contin.", "None   ", "Once   "}));  // 1 -> 2 -> 0 -> 1
    EXPECT_GE(monotonicMs() - before, 600);
    EXPECT_EQ(utilitySettings.beepAtEnd, 1);
    EXPECT_EQ(rowText(3).substr(53, 7), "Once   ");
    EXPECT_EQ(cellAttr(54, 3), ColourSchemeTable[utilitySettings.colourScheme].normal);
    EXPECT_FALSE(searchKeys.beepCycleRequested);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

TEST_F(SearchFileTest, SparseFileBeyondTwoGiBKeepsItsPositions) {
    // The whole file is read, so it only just passes the signed 32-bit range; the cutters'
    // positions beyond 2^32 are proved on a part of a larger file above. Under the
    // sanitizers its 2 GiB take the same paths as the small files, only slower.
    if (SanitizedBuild) GTEST_SKIP() << "positions are checked by the plain build";
    const FilePos hole = (FilePos{1} << 31) + 4096;
    sparseFile(tmp.host("sparse.dat"), hole, "elephant");
    utilitySettings.searchMode = 2;
    prepareRequest("elephant");
    bool aborted, failed;
    search("sparse.dat", aborted, failed);
    ASSERT_FALSE(failed);
    sortHits();
    ASSERT_EQ(hitList.hitCount, 1);
    EXPECT_GT(hitList.hits[1].viewPos, hole - 960);
    EXPECT_LE(hitList.hits[1].viewPos, hole);
    EXPECT_EQ(hitList.hits[1].viewPos % 880, 0);
    std::string row = rowText(20);
    EXPECT_EQ(row.substr(2, 10), std::to_string(hole + 8));
    EXPECT_EQ(row.substr(13, 10), "..........");
}

TEST_F(SearchFileTest, ConsiderFileSearchesOnlySelectedFilesAndPollsAfterEach) {
    searchSpecs.fileSelection = 0;
    struct {
        const char* name;
        bool searched;
    } cases[] = {{"a.txt", true}, {"b.doc", false}};
    tmp.file("a.txt", "abc");
    tmp.file("b.doc", "abc");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        filesSearched = 0;
        // The spec is compared in upper case against the real name.
        searchRequest.fileSpec = "*.TXT";
        prepareFileSelection();
        useScriptedKeys({KeyEsc});
        bool aborted, failed;
        considerFile(here(), c.name, aborted, failed);
        EXPECT_TRUE(aborted);  // Esc after the file, whether searched or not
        EXPECT_EQ(filesSearched, c.searched ? 1 : 0);
    }
}

}  // namespace
}  // namespace tvx
