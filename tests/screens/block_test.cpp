#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/hitlist.h"
#include "engine/settings.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "platform/ports.h"
#include "screens/block.h"
#include "screens/viewer.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

constexpr int Stream = 0;
constexpr int Formatted = 1;
const std::string CrLf = "\r\n";

// Keys that arrive one at a time, each only when the program waits for one, so nothing
// is ever typed ahead of the sending. Every wait records the screen as it then stands.
struct WaitingKeys {
    static inline std::deque<int> keys;
    static inline bool typed = false;  // the front key is typed but not yet read
    static inline std::vector<std::vector<std::string>> screens;
    static inline std::vector<std::vector<std::uint8_t>> row21Attrs;  // columns 1..80 at each wait

    static bool pending() { return false; }
    static int read() {
        if (keys.empty()) throw KeyScriptEnded();
        int k = keys.front();
        keys.pop_front();
        typed = false;
        return k;
    }
    static void flush() {
        if (typed && !keys.empty()) keys.pop_front();
        typed = false;
    }
    static bool waitPending(int ms) {
        if (ms < 0) {
            std::vector<std::string> rows{""};
            for (int r = 1; r <= 25; ++r) rows.push_back(rowText(r));
            screens.push_back(rows);
            std::vector<std::uint8_t> attrs{0};
            for (int c = 1; c <= 80; ++c) attrs.push_back(cellAttr(c, 21));
            row21Attrs.push_back(attrs);
        }
        if (keys.empty()) {
            if (ms < 0) throw KeyScriptEnded();
            return false;
        }
        typed = true;
        return true;
    }
    static void use(const std::vector<int>& k) {
        keys.assign(k.begin(), k.end());
        typed = false;
        screens.clear();
        row21Attrs.clear();
        static FunctionKeys source{pending, read, flush, waitPending};
        console().setKeySource(&source);
    }
    // Row r as it stood at the n-th wait for a key (from 0).
    static std::string row(std::size_t n, int r) { return n < screens.size() ? screens[n][r] : "(no wait)"; }
};

std::string padded(std::string s, std::size_t width = 78) {
    s.resize(width, ' ');
    return s;
}

std::vector<int> keys(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> repeated(int key, int n) { return std::vector<int>(static_cast<std::size_t>(n), key); }

class Block : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string outHost;

    void SetUp() override {
        test::resetProgramState();
        outHost = dir.host("OUT.TXT");
        program().blockFileName = test::programPathText(outHost);
        restorePortTimeouts();
    }
    void TearDown() override {
        resetPortDevices();
        setPortTimeoutDivisor(1);
    }

    std::string useFile(const std::string& content, int mode, FilePos viewPos = 0) {
        setSearchMode(mode);
        std::string host = dir.file("HIT.TXT", content);
        Hit& hit = hits().hits[1];
        hit.score = 10;
        hit.fileName = test::programPathText(host);
        hit.hostPath = HostPath(host);
        hit.position = viewPos;
        hits().hitCount = 1;
        resetViewer();  // as after a new search: hit 1 current, the next display loads
        return host;
    }
    // Hit 1 as the user has left it: its view place and marks.
    static HitView& hit() { return hitView(1); }

    static void run(const std::vector<int>& k) {
        WaitingKeys::use(k);
        EXPECT_NO_THROW(showBlockScreen(program()));
        EXPECT_EQ(WaitingKeys::keys.size(), 0u) << "keys left over";
    }
    static void runScripted(const std::vector<std::vector<int>>& strokes) {
        useScriptedKeys(strokes);
        EXPECT_NO_THROW(showBlockScreen(program()));
    }
    std::string out() const { return test::readHostFile(outHost); }

    // The bytes of a sending without anything after the closing prompt.
    static std::string sent(const std::string& header, const std::vector<std::string>& lines) {
        std::string s = CrLf + CrLf + CrLf + header + CrLf + CrLf;
        for (const auto& l : lines) s += l + CrLf;
        return s + CrLf;
    }
    static std::string header(const std::string& fileName, int margin = 0) {
        std::string text = "TOLVENIX data from:  " + fileName;
        int n = 39 - static_cast<int>(text.size()) / 2;
        return std::string(static_cast<std::size_t>(std::max(n, 0) + margin), ' ') + text;
    }
    // The bytes of a sending of streamLines stopped by Esc after its first block line.
    static std::string stoppedAfterTheFirstLine() {
        return CrLf + CrLf + CrLf + header(hits().hits[1].fileName) + CrLf + CrLf + "Stream line 0" + CrLf;
    }
    // Whether text stood at the start of the row at some wait for a key.
    static bool shownAtAWait(int row, const std::string& text) {
        for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
            if (WaitingKeys::row(n, row).substr(0, text.size()) == text) return true;
        return false;
    }
    static bool lit(int row) {
        return cellAttr(1, row) == ColourSchemeTable[settings().utility.colourScheme].highlight;
    }
};

// Cursor from row 10 to row 5, F5, four rows down, F6: a block of the lines on rows 5-8.
const std::vector<int> MarkRows5To8 = keys({repeated(KeyUp, 5), {KeyF5}, repeated(KeyDown, 4), {KeyF6}});

std::string streamLines(int count) {
    std::string s;
    for (int k = 0; k < count; ++k) {
        std::string line = "Stream line " + std::to_string(k);
        s += padded(line, 80);
    }
    return s;
}

TEST_F(Block, DrawsTheScreenAndLeavesWithEsc) {
    useFile(streamLines(20), Stream);
    run({KeyEsc});
    const auto& first = WaitingKeys::screens.at(0);
    EXPECT_EQ(first[2].substr(0, 9), "\xBASeeking:");
    EXPECT_EQ(first[3].substr(0, 6), "\xBA" "File:");
    EXPECT_NE(first[1].find(" BLOCK MARK/PRINT "), std::string::npos);
    EXPECT_EQ(first[5].substr(0, 13), "Stream line 0");
    EXPECT_EQ(first[18].substr(1, 78),
              padded("TO MARK A BLOCK OF TEXT AND SEND IT TO A FILE OR PRINTER:  Move the cursor"));
    EXPECT_EQ(first[21].substr(1, 78),
              padded("Press F9 to send the block to a disk file, or F10 to send it to a printer."));
    EXPECT_EQ(first[23], "\xBA" "F1=Help \xB3" "F5=Mark Start \xB3" "F6=Mark End \xB3" "F9=File Block \xB3"
                         "F10=Print Block \xB3" "ESC=Exit \xBA");
    EXPECT_EQ(screen().cursorRow, 10);
}

TEST_F(Block, CursorKeysMoveTheCursorAndScrollAtTheEdges) {
    struct {
        const char* name;
        std::vector<int> keys;
        int row;
        FilePos viewPos;
    } cases[] = {
        {"up to row 5, then one line up", keys({repeated(KeyUp, 6)}), 5, 720},
        {"down to row 16, then one line down", keys({repeated(KeyDown, 7)}), 16, 880},
        {"page down keeps the row", {KeyUp, KeyPgDn}, 9, 800 + 880},
        {"home", {KeyHome}, 10, 0},
        {"end", {KeyEnd}, 10, 30 * 80 - 880},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useFile(streamLines(30), Stream, 800);
        showHit(1, KeyNone, {.highlightMatches = false, .drawText = false});
        run(keys({c.keys, {KeyEsc}}));
        EXPECT_EQ(screen().cursorRow, c.row);
        EXPECT_EQ(hit().viewPos, c.viewPos);
    }
}

TEST_F(Block, HelpComesBackToTheScreenWithTheCursorRowKept) {
    useFile(streamLines(30), Stream);
    run({KeyUp, KeyF1, KeyEsc, KeyEsc});
    EXPECT_EQ(WaitingKeys::row(2, 23).find("F5=Mark Start"), std::string::npos);  // a help page
    EXPECT_NE(rowText(23).find("F5=Mark Start"), std::string::npos);
    EXPECT_EQ(rowText(5).substr(0, 13), "Stream line 0");
    EXPECT_EQ(screen().cursorRow, 9);
}

struct FourLineCase {
    const char* name;
    int mode;
    std::string content;
    std::vector<std::string> lines;
};

TEST_F(Block, FourMarkedLinesGoToTheFileExactlyAsShown) {
    const std::string fifty = std::string(49, 'f') + "!";
    const std::string eighty = fifty + std::string(30, ' ');
    const FourLineCase cases[] = {
        {"stream", Stream, streamLines(1) + eighty + streamLines(10),
         {"Stream line 0", fifty, "Stream line 0", "Stream line 1"}},
        {"formatted, CR LF lines", Formatted, "alpha\r\nbeta  \r\n\r\ngamma\tx\r\ndelta\r\nepsilon\r\n",
         {"alpha", " beta", "", " gamma     x"}},
        {"formatted, LF lines", Formatted, "alpha\nbeta  \n\ngamma\tx\ndelta\nepsilon\n", {"alpha", "beta", "", "gamma     x"}},
        {"formatted, an LF line of 80 columns", Formatted, eighty + "\n" + fifty + "\n\nzeta\n", {fifty, fifty, "", "zeta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useFile(c.content, c.mode);
        std::filesystem::remove(outHost);
        // The view moves away before F9: what is sent is the block, not the view.
        run(keys({MarkRows5To8, {KeyPgDn, KeyF9, KeyEnter, KeyEsc, KeyEsc}}));
        EXPECT_EQ(out(), sent(header(hits().hits[1].fileName), c.lines));
    }
}

// On a terminal that shows UTF-8 a block line holds its characters as drawn, in UTF-8;
// without UTF-8 each character goes out as a '?' in each cell the layout gives it.
TEST_F(Block, ABlockFromAUtf8LfFileHoldsTheLinesAsDrawn) {
    const std::string content =
        "Le caf\xc3\xa9 cr\xc3\xa8me   \n"
        "na\xc3\xafve r\xc3\xa9sum\xc3\xa9 \xe2\x80\x94 \xc3\x97 \xc2\xb5s\n"
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xf0\x9f\x98\x80\n"
        "e\xcc\x81 \x1b[1m \xc0\xaf \xc2\x9b\xc3\n"
        "the end\n";
    struct {
        bool utf8;
        std::vector<std::string> lines;
    } cases[] = {
        {true,
         {"Le caf\xc3\xa9 cr\xc3\xa8me", "na\xc3\xafve r\xc3\xa9sum\xc3\xa9 \xe2\x80\x94 \xc3\x97 \xc2\xb5s",
          "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xf0\x9f\x98\x80", "e   [1m @/  C"}},
        {false, {"Le caf? cr?me", "na?ve r?sum? ? ? ?s", "? ? ? ?", "e?  [1m @/ ?C"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        if (!showUtf8(c.utf8)) GTEST_SKIP() << "no C.UTF-8 locale";
        useFile(content, Formatted);
        std::filesystem::remove(outHost);
        run(keys({MarkRows5To8, {KeyF9, KeyEnter, KeyEsc, KeyEsc}}));
        EXPECT_EQ(out(), sent(header(hits().hits[1].fileName), c.lines));
    }
}

// A block of a hit inside a compressed file holds the lines of the text it holds, under
// the file's real name.
TEST_F(Block, ABlockOfAGzipFileHoldsItsText) {
    useFile("alpha\nbeta\n\ngamma\tx\ndelta\nepsilon\n", Formatted);
    Hit& found = hits().hits[1];
    ASSERT_EQ(std::system(("gzip -n " + test::shellQuoted(found.hostPath.text())).c_str()), 0);
    found.hostPath = HostPath(found.hostPath.text() + ".gz");
    found.fileName += ".gz";
    found.compression = Compression::Gzip;
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, KeyEsc, KeyEsc}}));
    EXPECT_EQ(out(), sent(header(found.fileName), {"alpha", "beta", "", "gamma     x"}));
}

TEST_F(Block, MarkedRowsShowInTheHighlightColours) {
    useFile(streamLines(20), Stream);
    run(keys({MarkRows5To8, {KeyEsc}}));
    int first = 0, last = 0;
    markedRows(program(), first, last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 8);
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(lit(row), row <= 8) << "row " << row;
    EXPECT_EQ(hit().markStart, 0);
    EXPECT_EQ(hit().markEnd, 320);
    EXPECT_TRUE(blockMarked(program()));
}

TEST_F(Block, MarksFollowTheFormattedLayout) {
    useFile("one\r\ntwo\r\nthree\r\nfour\r\nfive", Formatted);
    run(keys({repeated(KeyUp, 4), {KeyF5}, repeated(KeyDown, 2), {KeyF6, KeyEsc}}));
    EXPECT_EQ(hit().markStart, 4);   // the LF of "one" begins the " two" line
    EXPECT_EQ(hit().markEnd, 16);    // " four"
    // Rows below the file's last line stand for the file's end (27 bytes).
    EXPECT_EQ(lineFilePos(program(), 16), 27);  // the cursor on row 16
}

TEST_F(Block, AnEndMarkBelowTheLastLineTakesTheLastLine) {
    const FourLineCase cases[] = {
        {"one line without a line end", Formatted, "elephants level 1\n", {"elephants level 1"}},
        {"CR LF lines, the last unterminated", Formatted, "alpha\r\nbeta\r\ngamma", {"alpha", " beta", " gamma"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useFile(c.content, c.mode);
        std::filesystem::remove(outHost);
        // F5 on row 5, F6 on row 16, below the file's last line.
        run(keys({repeated(KeyUp, 5), {KeyF5}, repeated(KeyDown, 11), {KeyF6, KeyEsc}}));
        EXPECT_TRUE(blockMarked(program()));
        int first = 0, last = 0;
        markedRows(program(), first, last);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(last, 4 + static_cast<int>(c.lines.size()));
        run({KeyF9, KeyEnter, KeyEsc, KeyEsc});
        EXPECT_EQ(out(), sent(header(hits().hits[1].fileName), c.lines));
    }
}

TEST_F(Block, AfterSendingTheViewStandsOnTheBlocksLastLine) {
    useFile(streamLines(30), Stream, 800);
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, KeyEsc, KeyEsc}}));
    EXPECT_EQ(hit().viewPos, 800 + 3 * 80);
    EXPECT_EQ(rowText(5).substr(0, 14), "Stream line 13");
}

TEST_F(Block, BlockEndsWhereAStepDownNoLongerMoves) {
    const FourLineCase cases[] = {
        {"stream, end mark below the last row", Stream, "first" + std::string(75, ' ') + "second" +
                                                            std::string(74, ' ') + "third",
         {"first", "second", "third"}},
        {"formatted, last line unterminated", Formatted, "first\rsecond\rthird", {"first", "second", "third"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useFile(c.content, c.mode);
        std::filesystem::remove(outHost);
        hit().markStart = 0;
        hit().markEnd = 5000;
        run({KeyF9, KeyEnter, KeyEsc, KeyEsc});
        EXPECT_EQ(out(), sent(header(hits().hits[1].fileName), c.lines));
        EXPECT_EQ(rowText(5).substr(0, 5), "third");
    }
}

TEST_F(Block, ClosingPromptAddsFormFeedsAndLineEnds) {
    useFile(streamLines(10), Stream);
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, 'F', 'f', KeyEnter, KeyEsc, KeyEsc}}));
    EXPECT_EQ(out(), sent(header(hits().hits[1].fileName),
                          {"Stream line 0", "Stream line 1", "Stream line 2", "Stream line 3"}) +
                         "\x0C\x0C\r\n");
    // The prompt waited on row 21, its 74 characters in the highlight colours and the
    // blanked rest of the row in the normal colours; then the instructions came back.
    const std::string done = "Done.  \"F\" adds form-feeds, \"Enter\" adds blank lines, any other key quits.";
    const auto& scheme = ColourSchemeTable[settings().utility.colourScheme];
    int prompted = 0;
    for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n) {
        if (WaitingKeys::row(n, 21).substr(1, 78) != padded(done)) continue;
        ++prompted;
        const auto& attrs = WaitingKeys::row21Attrs[n];
        for (int c = 2; c <= 79; ++c)
            EXPECT_EQ(attrs[static_cast<std::size_t>(c)], c < 2 + static_cast<int>(done.size()) ? scheme.highlight
                                                                                                   : scheme.normal)
                << "column " << c << " at wait " << n;
    }
    EXPECT_EQ(prompted, 4);  // the first time and after 'F', 'f' and Enter
    EXPECT_EQ(rowText(21).substr(1, 20), "Press F9 to send the");
}

// Forced refreshes that showed row 21 blanked from column 2: the closing prompt's flash.
int flashesShown = 0;
void countFlashes(const CellView& view, bool force) {
    if (!force) return;
    bool blank = true;
    for (int c = 1; c <= 78; ++c) blank = blank && view.cells[(20) * view.columns + c].ch == ' ';
    if (blank) ++flashesShown;
}

TEST_F(Block, TheClosingPromptsFlashReachesTheTerminal) {
    useFile(streamLines(10), Stream);
    flashesShown = 0;
    console().setPresenter(countFlashes);
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, 'F', KeyEsc, KeyEsc}}));
    console().setPresenter(nullptr);
    EXPECT_EQ(flashesShown, 2);  // before the first prompt and after "F"
}

TEST_F(Block, ExistingFileIsAppendedOverItsFinalSubOrOverwritten) {
    useFile(streamLines(10), Stream);
    const std::string block = sent(header(hits().hits[1].fileName), {"Stream line 0", "Stream line 1", "Stream line 2",
                                                            "Stream line 3"});
    struct {
        const char* name;
        std::string before;
        int key;
        std::string after;
    } cases[] = {
        {"append over 0x1A", "OLD TEXT\r\n\x1A", 'a', "OLD TEXT\r\n" + block},
        {"append without 0x1A", "OLD", 'A', "OLD" + block},
        {"overwrite", "OLD TEXT\x1A", 'o', block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hit().markStart = hit().markEnd = -1;
        hit().viewPos = 0;
        test::writeHostFile(outHost, c.before);
        run(keys({MarkRows5To8, {KeyF9, KeyEnter, 'x', c.key, KeyEsc, KeyEsc}}));
        EXPECT_EQ(out(), c.after);
        // The exists prompt, then the sending texts with the name after them.
        bool asked = false, appending = false;
        for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n) {
            asked |= WaitingKeys::row(n, 18).substr(1, 40) == "The file specified below already exists.";
            appending |= WaitingKeys::row(n, 18).substr(1, 30) == "APPENDING THE MARKED BLOCK TO:";
        }
        EXPECT_TRUE(asked);
        EXPECT_EQ(appending, c.key == 'a' || c.key == 'A');
    }
}

// The hit's own file as the destination, by its name or through a link: the viewer
// reads the block from that file while it is written, past its first window too.
TEST_F(Block, OverwritingTheHitsOwnFileLosesNoByte) {
    constexpr int Lines = 400;  // 32,000 bytes: the block's last lines lie beyond the first window
    enum class Named { Itself, SymbolicLink, HardLink };
    const struct {
        const char* name;
        Named named;
        bool escaped;  // Esc while the block goes out
    } cases[] = {
        {"its own name", Named::Itself, false},
        {"a symbolic link to it", Named::SymbolicLink, false},
        {"a hard link to it", Named::HardLink, false},
        {"its own name, stopped by Esc", Named::Itself, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = streamLines(Lines);
        const std::string host = useFile(content, Stream);
        ASSERT_EQ(chmod(host.c_str(), 0640), 0);
        std::string destination = host;
        std::filesystem::remove(dir.host("LINK.TXT"));
        if (c.named != Named::Itself) {
            destination = dir.host("LINK.TXT");
            if (c.named == Named::SymbolicLink)
                std::filesystem::create_symlink(host, destination);
            else
                std::filesystem::create_hard_link(host, destination);
        }
        program().blockFileName = test::programPathText(destination);
        program().blockFileHost = HostPath(destination);
        hit().markStart = 80;
        hit().markEnd = 80 * (Lines - 1);
        std::vector<std::string> lines;
        for (int k = 1; k < Lines - 1; ++k) lines.push_back("Stream line " + std::to_string(k));
        const std::string block = sent(header(hits().hits[1].fileName), lines);
        if (c.escaped) {
            runScripted({{KeyF9}, {KeyEnter}, {'O'}, {ScriptIdle(2), KeyEsc}, {ScriptIdle(1), KeyEsc}});
            EXPECT_TRUE(test::readHostFile(host) == content) << "the file as it was";
        } else {
            run({KeyF9, KeyEnter, 'O', KeyEnter, 'x', KeyEsc});
            EXPECT_TRUE(test::readHostFile(destination) == block + CrLf);
            // The hit's file is the block where the name led to it; a hard link is a name of
            // its own, and the other name keeps the file as it was.
            EXPECT_TRUE(test::readHostFile(host) == (c.named == Named::HardLink ? content : block + CrLf));
            EXPECT_EQ(std::filesystem::is_symlink(destination), c.named == Named::SymbolicLink);
            struct stat st;
            ASSERT_EQ(stat(destination.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its mode";
        }
        EXPECT_FALSE(shownAtAWait(25, "Problem with the block's destination!"));
        const auto files = std::distance(std::filesystem::directory_iterator(dir.path),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(files, c.named == Named::Itself ? 1 : 2) << "nothing left beside it";
        EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    }
}

TEST_F(Block, HitFileWithoutWriteBitIsSentAndTheResultsKept) {
    // Root too is refused a write open of a file without write bit, so this holds in CI.
    ASSERT_EQ(chmod(useFile(streamLines(10), Stream).c_str(), 0444), 0);
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, KeyEsc, KeyEsc}}));
    EXPECT_EQ(out(), sent(header(hits().hits[1].fileName),
                          {"Stream line 0", "Stream line 1", "Stream line 2", "Stream line 3"}));
    EXPECT_EQ(hits().hitCount, 1);
    EXPECT_EQ(results().currentItem, 1);
    for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
        EXPECT_EQ(WaitingKeys::row(n, 25).find("Disk-reading error"), std::string::npos) << "wait " << n;
}

TEST_F(Block, KeyThatDismissesTheDiskReadingErrorDoesNothingElse) {
    const std::string host = useFile(streamLines(10), Stream);
    run(keys({MarkRows5To8, {KeyEsc}}));
    std::filesystem::remove(host);
    // F9 reloads the block's start: the file is gone. The Esc that dismisses the message
    // is dropped, so it cannot go on to the screen the block screen returns to.
    run({KeyF9, KeyEnter, KeyEsc});
    EXPECT_EQ(WaitingKeys::row(2, 25).substr(0, 56), "Disk-reading error - search results lost. Press any key.");
    EXPECT_EQ(results().currentItem, -1);
    EXPECT_FALSE(std::filesystem::exists(outHost));
}

// A file-size limit makes a disk file refuse its bytes from a chosen size on: a stand-in
// for a destination whose last writes fail. SIGXFSZ is ignored so the write itself fails.
struct FileSizeLimit {
    rlimit before{};
    void (*handler)(int) = SIG_DFL;
    bool set = false;
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &before) != 0 || before.rlim_max < bytes) return;
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (set) setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
};

TEST_F(Block, FailingFinalWriteIsAProblemNotDone) {
    useFile(streamLines(10), Stream);
    const std::string block = sent(header(hits().hits[1].fileName), {"Stream line 0", "Stream line 1", "Stream line 2",
                                                            "Stream line 3"});
    const std::string done = "Done.  \"F\" adds form-feeds";
    const std::string problem = "Problem with the block's destination!  Press any key.";
    struct {
        const char* name;
        std::size_t limit;      // bytes the file takes
        std::vector<int> after;  // keys at the closing prompt
        int dones;              // closing prompts shown
    } cases[] = {
        {"the closing line end", block.size() - 1, {}, 0},
        {"a form feed", block.size(), {'F'}, 1},
        {"an added line end", block.size() + 1, {KeyEnter}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(outHost);
        hit().viewPos = 0;
        {
            FileSizeLimit limit(c.limit);
            if (!limit.set) GTEST_SKIP() << "no file-size limit can be set";
            run(keys({MarkRows5To8, {KeyF9, KeyEnter}, c.after, {'x', KeyEsc}}));
        }
        EXPECT_EQ(out(), (block + CrLf).substr(0, c.limit));  // all that the file could take
        std::size_t problemAt = 0;
        for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
            if (WaitingKeys::row(n, 25).substr(0, problem.size()) == problem) problemAt = n;
        ASSERT_GT(problemAt, 0u);
        int dones = 0;  // before the message, which leaves row 21 as it stands
        for (std::size_t n = 0; n < problemAt; ++n) dones += WaitingKeys::row(n, 21).substr(1, done.size()) == done;
        EXPECT_EQ(dones, c.dones);
        EXPECT_EQ(WaitingKeys::row(problemAt + 1, 18).substr(1, 20), "TO MARK A BLOCK OF T");  // back to the loop
        EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
        EXPECT_EQ(results().currentItem, 1);
    }
}

TEST_F(Block, EscAtTheExistsPromptWritesNothing) {
    useFile(streamLines(10), Stream);
    test::writeHostFile(outHost, "KEEP");
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, KeyEsc, KeyEsc}}));
    EXPECT_EQ(out(), "KEEP");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

// Marks rows 5-8 and sends them with sendKey, Enter taking the name or confirming the
// printer; Esc comes while the first block line goes out.
std::vector<std::vector<int>> escWhileSending(int sendKey) {
    std::vector<std::vector<int>> strokes;
    for (int k : MarkRows5To8) strokes.push_back({k});
    strokes.push_back({sendKey});
    strokes.push_back({KeyEnter});
    strokes.push_back({ScriptIdle(2), KeyEsc});  // typed while the first block line goes out
    strokes.push_back({ScriptIdle(1), KeyEsc});  // not yet typed when the sending stops
    return strokes;
}

TEST_F(Block, EscBetweenLinesStopsAfterTheLineBeingWritten) {
    useFile(streamLines(10), Stream);
    runScripted(escWhileSending(KeyF9));
    EXPECT_EQ(out(), stoppedAfterTheFirstLine());
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

TEST_F(Block, IncompleteBlockIsRefused) {
    useFile(streamLines(10), Stream);
    // F6 on a row above the F5 row.
    run({KeyUp, KeyF6, KeyDown, KeyDown, KeyF5, KeyF9, KeyEnter, KeyF10, KeyEnter, KeyEsc});
    EXPECT_FALSE(blockMarked(program()));
    const std::string message = padded("Must mark block-start and block-end first.  Press a key.", 56);
    int shown = 0;
    for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
        shown += WaitingKeys::row(n, 25).substr(0, 56) == message;
    EXPECT_EQ(shown, 2);  // for F9 and for F10; each dismissing key did nothing else
    EXPECT_FALSE(std::filesystem::exists(outHost));
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

TEST_F(Block, NameValidity) {
    std::string middle;
    for (int k = 0; k < 6; ++k) middle += "AAAAAAAA\\";
    const std::string dir68 = "C:\\AB\\" + middle + "AAAAAAA\\";
    ASSERT_EQ(dir68.size(), 68u);
    struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"", true},
        {"OUT.TXT", true},
        {"out.txt", true},
        {"C:\\OUT.TXT", true},
        {"C:\\WORK\\SUB\\TOLVENIX.OUT", true},
        {"c:\\work\\out", true},
        // Names and directories a host holds: long, several periods, blanks inside.
        {"C:\\NEW DIR\\OUT.TXT", true},
        {"C:\\WORK\\OUT.TXT ", true},  // the blanks at the ends are not part of it
        {"C:\\WORK\\ABCDEFGHI.TXT", true},
        {"C:\\WORK\\OUT.TEXT", true},
        {"C:\\WORK\\A.B.C", true},
        {"C:\\MY.DIR\\OUT.TXT", true},
        {"C:\\TOOLONGDIR\\OUT.TXT", true},
        {"C:\\home\\ann\\Documents\\TOLVENIX.OUT", true},
        {dir68 + "X.TXT", true},
        {"C:\\" + std::string(200, 'd') + "\\" + std::string(50, 'n'), true},
        // Host paths.
        {"/tmp/out.txt", true},
        {"~/notes/block.txt", true},
        {"./out.txt", true},
        {"../My Notes/out.txt", true},
        // Still refused: a directory without a drive, wildcards, a name that is no file.
        {"SUB\\OUT.TXT", false},
        {"sub/out.txt", false},
        {"\\WORK\\OUT.TXT", false},
        {"C:OUT.TXT", false},
        {"C:\\WORK\\*.TXT", false},
        {"C:\\WORK\\OUT?.TXT", false},
        {"/tmp/*.txt", false},
        {"~", false},
        {"..", false},
        {"/tmp/a\\b", false},
        {"C:\\WORK\\.hidden", false},
        {"C:\\WORK\\tab\there", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidBlockFileName(c.name), c.valid) << "[" << c.name << "]";
}

TEST_F(Block, InvalidNameHoldsThePromptUntilMended) {
    test::WorkingDirectory here(dir.path);
    useFile(streamLines(10), Stream);
    program().blockFileName = "OUT.TXT";
    // A wildcard makes the name invalid: Enter and Esc do nothing; Backspace mends it.
    run(keys({MarkRows5To8, {KeyF9, '*', KeyEnter, KeyEsc, KeyBackspace, KeyEnter, KeyEsc, KeyEsc}}));
    const std::string error = "Filename contains errors.  Must fix before continuing.";
    const std::size_t prompt = MarkRows5To8.size() + 1;  // the wait after F9
    EXPECT_EQ(WaitingKeys::row(prompt, 18).substr(1, 78),
              padded("                      DISK FILE TO SEND THE TEXT BLOCK TO:"));
    EXPECT_EQ(WaitingKeys::row(prompt, 21).substr(1, 19), "FILENAME: OUT.TXT  ");
    EXPECT_EQ(WaitingKeys::row(prompt + 1, 21).substr(1, 19), "FILENAME: OUT.TXT* ");
    for (std::size_t n = prompt + 1; n <= prompt + 3; ++n) {
        EXPECT_EQ(WaitingKeys::row(n, 25).substr(0, error.size()), error) << "wait " << n;
        EXPECT_EQ(WaitingKeys::row(n, 18).substr(23, 10), "DISK FILE ") << "wait " << n;
    }
    // Mended, the message goes: the line at rest again, the top row's line and the file.
    EXPECT_EQ(WaitingKeys::row(prompt + 4, 25), padded("Line 1  " + hits().hits[1].hostPath.text(), 80));
    EXPECT_EQ(program().blockFileName, "OUT.TXT");
    EXPECT_EQ(out(), sent(header(hits().hits[1].fileName),
                          {"Stream line 0", "Stream line 1", "Stream line 2", "Stream line 3"}));
}

// A name longer than the field's 65 columns scrolls within them and is edited like any other.
TEST_F(Block, SuggestedNameLongerThanTheFieldScrollsWithinIt) {
    std::string sub = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
    dir.dir(sub);
    std::string host = dir.host(sub + "/TOLVENIX.OUT");
    program().blockFileName = test::programPathText(host);
    const std::string& name = program().blockFileName;
    ASSERT_GT(name.size(), 65u);
    useFile(streamLines(10), Stream);
    run(keys({MarkRows5To8, {KeyF9, 'X', KeyBackspace, KeyEnter, KeyEsc, KeyEsc}}));
    const std::size_t prompt = MarkRows5To8.size() + 1;  // the wait after F9
    const std::string shown = WaitingKeys::row(prompt, 21);
    EXPECT_EQ(shown.substr(11, 65), name.substr(name.size() - 65));  // its end, the cursor after it
    EXPECT_EQ(shown[79], '\xBA');
    EXPECT_EQ(WaitingKeys::row(prompt + 1, 21).substr(11, 65), (name + "X").substr(name.size() + 1 - 65));
    EXPECT_EQ(WaitingKeys::row(prompt, 22).substr(0, 2), "\xC7\xC4");
    EXPECT_EQ(test::readHostFile(host),
              sent(header(hits().hits[1].fileName), {"Stream line 0", "Stream line 1", "Stream line 2", "Stream line 3"}));
}

// A suggested name longer than any field holds (a very deep start directory) cannot be
// edited; it is shown by its drive and its end and can be taken.
TEST_F(Block, SuggestedNameLongerThanTheFieldHoldsIsTakenAsItIs) {
    std::string sub;
    while (dir.path.size() + sub.size() < 260) sub += std::string(40, 'd') + "/";
    dir.dir(sub);
    std::string host = dir.host(sub + "TOLVENIX.OUT");
    program().blockFileName = test::programPathText(host);
    ASSERT_GT(program().blockFileName.size(), 255u);
    useFile(streamLines(10), Stream);
    run(keys({MarkRows5To8, {KeyF9, 'x', KeyEnter, KeyEsc, KeyEsc}}));
    const std::size_t prompt = MarkRows5To8.size() + 1;
    EXPECT_EQ(WaitingKeys::row(prompt, 21).substr(11, 65), fitPath(program().blockFileName, 65));
    EXPECT_EQ(WaitingKeys::row(prompt, 21)[79], '\xBA');
    EXPECT_EQ(test::readHostFile(host),
              sent(header(hits().hits[1].fileName), {"Stream line 0", "Stream line 1", "Stream line 2", "Stream line 3"}));
}

// A host path is written exactly where it says, and shown back in the C:\ form: in a
// directory named with a blank, beside a twin of other letter case.
TEST_F(Block, AHostPathNamesItsFileExactly) {
    dir.dir("My Notes");
    dir.file("My Notes/OUT.TXT", "the twin");
    test::Environment home("HOME", dir.path.c_str());
    useFile(streamLines(10), Stream);
    program().blockFileName.clear();
    run(keys({MarkRows5To8, {KeyF9}, keysFromText("  ~/My Notes/out.txt "), {KeyEnter, KeyEsc, KeyEsc}}));
    const std::string lines = sent(header(hits().hits[1].fileName), {"Stream line 0", "Stream line 1", "Stream line 2", "Stream line 3"});
    EXPECT_EQ(test::readHostFile(dir.host("My Notes/out.txt")), lines);
    EXPECT_EQ(test::readHostFile(dir.host("My Notes/OUT.TXT")), "the twin");
    EXPECT_EQ(program().blockFileName, test::programPathText(dir.host("My Notes/out.txt")));
    // Taken again as shown, it names the same file: A appends to it.
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, 'A', KeyEsc, KeyEsc}}));
    // (The view stood on the block's last line, so the rows marked this time hold lines 3 to 6.)
    EXPECT_EQ(test::readHostFile(dir.host("My Notes/out.txt")),
              lines + sent(header(hits().hits[1].fileName), {"Stream line 3", "Stream line 4", "Stream line 5", "Stream line 6"}));
    EXPECT_EQ(test::readHostFile(dir.host("My Notes/OUT.TXT")), "the twin");
    // A host path into a directory that is not there cannot be opened.
    program().blockFileName.clear();
    run(keys({MarkRows5To8, {KeyF9}, keysFromText("~/Nowhere/out.txt"), {KeyEnter, KeyEnter, KeyEsc, KeyEsc}}));
    bool message = false;
    for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
        message |= WaitingKeys::row(n, 25).substr(0, 52) == "Cannot open the block's destination!  Press any key.";
    EXPECT_TRUE(message);
    EXPECT_EQ(program().blockFileName, "~/Nowhere/out.txt");
}

TEST_F(Block, SubdirectoryNameIsRefusedAndAnEmptiedNameCancels) {
    test::WorkingDirectory here(dir.path);
    dir.dir("SUB");
    useFile(streamLines(10), Stream);
    program().blockFileName = "SUB\\OUT.TX";
    run(keys({MarkRows5To8, {KeyF9, 'T', KeyEnter}, repeated(KeyBackspace, 11), {KeyEnter, KeyEsc}}));
    EXPECT_FALSE(std::filesystem::exists(dir.host("SUB/OUT.TXT")));
    EXPECT_EQ(program().blockFileName, "");
    EXPECT_EQ(rowText(18).substr(1, 20), "TO MARK A BLOCK OF T");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

TEST_F(Block, DestinationThatCannotBeOpenedOffersTheNameAgain) {
    useFile(streamLines(10), Stream);
    program().blockFileName = test::programPathText(dir.host("NODIR")) + "\\OUT.TXT";
    run(keys({MarkRows5To8, {KeyF9, KeyEnter, KeyEnter, KeyEsc, KeyEsc}}));
    bool message = false;
    for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
        message |= WaitingKeys::row(n, 25).substr(0, 52) == "Cannot open the block's destination!  Press any key.";
    EXPECT_TRUE(message);
    // The key that dismissed the message was dropped; the prompt came back for Esc.
    EXPECT_EQ(rowText(18).substr(1, 20), "TO MARK A BLOCK OF T");
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

TEST_F(Block, HeaderIsCentredAndCutAt80) {
    const std::string name40 = "C:\\" + std::string(31, 'D') + "\\A.TXT";
    const std::string name70 = "C:\\" + std::string(61, 'D') + "\\A.TXT";
    ASSERT_EQ(name40.size(), 40u);
    ASSERT_EQ(name70.size(), 70u);
    const std::string text40 = "TOLVENIX data from:  " + name40;
    const std::string text70 = "TOLVENIX data from:  " + name70;
    EXPECT_EQ(blockHeaderLine(name40, 0), std::string(9, ' ') + text40);
    EXPECT_EQ(blockHeaderLine(name40, 10), (std::string(19, ' ') + text40).substr(0, 80));
    EXPECT_EQ(blockHeaderLine(name70, 0), text70.substr(0, 80));
    EXPECT_EQ(blockHeaderLine(name70, 10), (std::string(10, ' ') + text70).substr(0, 80));
    EXPECT_EQ(blockHeaderLine("C:\\A.TXT", 0), std::string(25, ' ') + "TOLVENIX data from:  C:\\A.TXT");
}

TEST_F(Block, OutputLineDropsTrailingBlanks) {
    auto cells = [](const std::string& s) {
        std::string c = s;
        c.resize(80, ' ');
        return c;
    };
    struct {
        const char* name;
        std::string row;
        int margin;
        std::string line;
    } cases[] = {
        {"text then 30 blanks", cells(std::string(50, 'x')), 0, std::string(50, 'x')},
        {"blank row", cells(""), 0, ""},
        {"blank row with margin", cells(""), 10, ""},
        {"margin", cells(" lead"), 10, std::string(11, ' ') + "lead"},
        {"full row", std::string(80, 'y'), 30, std::string(30, ' ') + std::string(80, 'y')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blockOutputLine(reinterpret_cast<const std::uint8_t*>(c.row.data()), c.margin), c.line)
            << c.name;
}

// ---- Printer ports ---------------------------------------------------------

TEST_F(Block, NoneAndMissingPortsAreRefused) {
    useFile(streamLines(10), Stream);
    setPortDevice(6, dir.host("no-such-device"));
    struct {
        int port;
        const char* name;
    } cases[] = {{0, "NONE"}, {6, "COM3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().utility.printerPort = static_cast<PrinterPort>(c.port);
        hit().markStart = hit().markEnd = -1;
        const int countBefore = portTimeoutCount(6);
        run(keys({MarkRows5To8, {KeyF10, KeyEnter, KeyEnter, KeyEsc}}));
        const std::size_t confirm = MarkRows5To8.size() + 1;
        EXPECT_EQ(WaitingKeys::row(confirm, 18).substr(1, 78),
                  padded(std::string("ABOUT TO SEND THE MARKED BLOCK TO THE PRINTER CONNECTED TO \"") + c.name +
                         ".\""));
        const std::string message = std::string("\"") + c.name + "\" cannot be printed to on this system.  Press any key.";
        EXPECT_EQ(WaitingKeys::row(confirm + 1, 25).substr(0, message.size()), message);
        EXPECT_EQ(WaitingKeys::row(confirm + 1, 18).substr(1, 35), std::string("SENDING THE MARKED BLOCK TO: \"") + c.name + "\"");
        EXPECT_EQ(portTimeoutCount(6), countBefore);
        EXPECT_EQ(rowText(18).substr(1, 20), "TO MARK A BLOCK OF T");
    }
}

TEST_F(Block, EscAtThePrinterConfirmationSendsNothing) {
    test::StandInPrinter printer(1);
    useFile(streamLines(10), Stream);
    run(keys({MarkRows5To8, {KeyF10, KeyEsc, KeyEsc}}));
    EXPECT_EQ(printer.received(), "");
}

TEST_F(Block, PrinterReceivesTheBlockWithItsMargin) {
    test::StandInPrinter printer(1);
    settings().utility.printerPort = static_cast<PrinterPort>(1);
    settings().utility.printerMargin = 10;
    useFile("alpha\r\n\r\ngamma\r\ndelta\r\nepsilon\r\n", Formatted);
    run(keys({MarkRows5To8, {KeyF10, KeyEnter, 'F', KeyEsc, KeyEsc}}));
    const std::string m(10, ' ');
    EXPECT_EQ(printer.received(),
              sent(header(hits().hits[1].fileName, 10), {m + "alpha", "", m + " gamma", m + " delta"}) + "\x0C");
    EXPECT_EQ(WaitingKeys::row(MarkRows5To8.size() + 2, 18).substr(1, 35), "SENDING THE MARKED BLOCK TO: \"LPT1\"");
}

// ---- The print spooler, for an LPT port without its device ---------------------

using Spooler = test::StandInSpooler;

TEST_F(Block, SpoolerGetsTheBytesTheDeviceWouldAsOneJobPerBlock) {
    const std::string m(10, ' ');
    struct {
        const char* name;
        const char* command;
        int port;
        const char* destination;  // TOLVENIX_LPT2 and TOLVENIX_LPT3
        bool device;              // a device at the port as well
        const char* arguments;
    } cases[] = {
        {"LPT1 by lp", "lp", 1, nullptr, false, "-s\n"},
        {"LPT2 by lp", "lp", 2, "office", false, "-s\n-d\noffice\n"},
        {"LPT3 by lpr", "lpr", 3, "back room", false, "-P\nback room\n"},
        {"LPT1's device", "lp", 1, nullptr, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spooler spooler(Spooler::Behaviour::Records, c.command);
        std::unique_ptr<test::StandInPrinter> printer;
        if (c.device) printer = std::make_unique<test::StandInPrinter>(c.port);
        test::Environment lpt2("TOLVENIX_LPT2", c.destination), lpt3("TOLVENIX_LPT3", c.destination);
        settings().utility.printerPort = static_cast<PrinterPort>(c.port);
        settings().utility.printerMargin = 10;
        useFile("alpha\r\n\r\ngamma\r\ndelta\r\nepsilon\r\n", Formatted);
        hit().markStart = hit().markEnd = -1;
        // The same block twice: F, Enter and Esc end the first closing prompt, x the second.
        run(keys({MarkRows5To8, {KeyF10, KeyEnter, 'F', KeyEnter, KeyEsc, KeyF10, KeyEnter, 'x', KeyEsc}}));
        const std::string block = sent(header(hits().hits[1].fileName, 10), {m + "alpha", "", m + " gamma", m + " delta"});
        const std::vector<std::string> expected = {block + "\x0C\r\n", block};
        if (c.device) {
            EXPECT_EQ(printer->received(), expected[0] + expected[1]);
            EXPECT_TRUE(spooler.jobs().empty());
        } else {
            const auto jobs = spooler.jobs();
            ASSERT_EQ(jobs.size(), 2u);
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                EXPECT_EQ(jobs[k].input, expected[k]) << "job " << k;
                EXPECT_EQ(jobs[k].arguments, c.arguments) << "job " << k;
            }
        }
        for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
            EXPECT_EQ(WaitingKeys::row(n, 25).find("Problem"), std::string::npos) << "wait " << n;
        EXPECT_EQ(WaitingKeys::row(MarkRows5To8.size() + 2, 18).substr(1, 35),
                  std::string("SENDING THE MARKED BLOCK TO: \"") + portName(static_cast<PrinterPort>(c.port)) + "\"");
    }
}

TEST_F(Block, EscWhileSendingHandsNothingToTheSpooler) {
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "device" : "spooler");
        Spooler spooler;
        std::unique_ptr<test::StandInPrinter> printer;
        if (device) printer = std::make_unique<test::StandInPrinter>(1);
        settings().utility.printerPort = static_cast<PrinterPort>(1);
        useFile(streamLines(10), Stream);
        hit().markStart = hit().markEnd = -1;
        runScripted(escWhileSending(KeyF10));
        EXPECT_TRUE(spooler.jobs().empty());
        if (device) {
            EXPECT_EQ(printer->received(), stoppedAfterTheFirstLine());  // where it stopped
        }
        EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
    }
}

TEST_F(Block, FailingOrHangingSpoolerEndsWithAProblem) {
    for (Spooler::Behaviour behaviour : Spooler::Failing) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        Spooler spooler(behaviour);
        setPortTimeoutDivisor(100);  // count 20: 450 ms
        settings().utility.printerPort = static_cast<PrinterPort>(1);
        useFile(streamLines(10), Stream);
        hit().markStart = hit().markEnd = -1;
        const int before = portTimeoutCount(1);
        const std::int64_t start = monotonicMs();
        // Esc ends the closing prompt, Enter the message; Up then moves the cursor, Esc leaves.
        run(keys({MarkRows5To8, {KeyF10, KeyEnter, KeyEsc, KeyEnter, KeyUp, KeyEsc}}));
        EXPECT_TRUE(shownAtAWait(25, "Problem with the block's destination!  Press any key."));
        EXPECT_EQ(screen().cursorRow, 8);
        EXPECT_EQ(portTimeoutCount(1), before);
        EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
        if (behaviour == Spooler::Behaviour::Hangs) {
            EXPECT_GE(monotonicMs() - start, portWriteTimeoutMs(1));  // the long time-out, as for the block
            EXPECT_TRUE(spooler.hungProcessEnded());
        }
    }
}

TEST_F(Block, StalledPrinterEndsWithAProblemAndTheTimeoutsRestored) {
    test::StandInPrinter printer(1);
    settings().utility.printerPort = static_cast<PrinterPort>(1);
    useFile(streamLines(10), Stream);
    const int before = portTimeoutCount(1);
    printer.stall();
    const std::int64_t start = monotonicMs();
    // After the message: Up still moves the cursor, Esc leaves.
    run(keys({MarkRows5To8, {KeyF10, KeyEnter, KeyEnter, KeyUp, KeyEsc}}));
    setPortTimeouts(20);
    EXPECT_LT(monotonicMs() - start, portWriteTimeoutMs(1));  // the short time-out was in force
    restorePortTimeouts();
    EXPECT_EQ(portTimeoutCount(1), before);
    const std::string message = "Problem with the block's destination!  Press any key.";
    bool shown = false;
    for (std::size_t n = 0; n < WaitingKeys::screens.size(); ++n)
        shown |= WaitingKeys::row(n, 25).substr(0, message.size()) == message;
    EXPECT_TRUE(shown);
    EXPECT_EQ(screen().cursorRow, 8);
    EXPECT_EQ(accessMode(), AccessMode::ReadOnly);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// A burst of 40 characters that arrives while the name prompt waits is typed whole; a key
// typed with the Enter that takes the name never answers the question that follows.
TEST_F(Block, TheNamePromptTakesABurstWholeAndTheQuestionAFreshKey) {
    useFile(streamLines(10), Stream);
    const std::string typed = "_abcdefghijklmnopqrstuvwxyz0123456789ABC";
    ASSERT_EQ(typed.size(), 40u);
    const std::string before = program().blockFileName;
    std::vector<std::vector<int>> strokes;
    for (int k : MarkRows5To8) strokes.push_back({k});
    strokes.push_back({KeyF9});
    strokes.push_back(burstOf(typed));
    strokes.push_back({KeyEsc});
    strokes.push_back({KeyEsc});
    runScripted(strokes);
    EXPECT_EQ(program().blockFileName, before + typed);

    test::writeHostFile(outHost, "KEEP");
    program().blockFileName = before;
    strokes.resize(MarkRows5To8.size());
    strokes.push_back({KeyF9});
    strokes.push_back({ScriptIdle(1), KeyEnter, 'O'});  // "O" came with the Enter
    strokes.push_back({KeyEsc});                        // the answer: nothing is written
    strokes.push_back({KeyEsc});
    runScripted(strokes);
    EXPECT_EQ(out(), "KEEP");
}

}  // namespace
}  // namespace tvx
