// The ranges of a big Formatted file: where the later ones start, and where the chain of
// windows from the file's start meets theirs (or, where every window steps alike, does not).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filebuffer.h"
#include "engine/search_loop.h"
#include "engine/search_options.h"
#include "engine/search_sink.h"
#include "engine/split.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/random_corpus.h"

namespace tvx {
namespace {

SilentSink noKeys;

TEST(FormattedRanges, LaterRangesStartAtTheFirstLineStartOfTheirShare) {
    struct Case {
        const char* name;
        std::string text;
        FilePos rangeBytes;
        std::vector<FilePos> starts;
    };
    const std::string x(100, 'x');
    const Case cases[] = {
        {"after an LF", x + x + "ab\ncd" + x + x, 50, {0, 50, 100, 150, 203, 250, 300, 350, 400}},
        {"after a CR, on the LF of a CR LF pair", std::string(121, 'x') + "\r\n" + x + x, 40,
         {0, 40, 80, 122, 160, 200, 240, 280, 320}},
        {"after an LF that follows a CR LF pair", std::string(60, 'x') + "\r\r\n\n" + x + x, 60, {0, 61, 120, 180, 240}},
        {"no line start among the share's first bytes", std::string(60, 'x') + "\n" + x + x + x, 40,
         {0, 40, 80, 120, 160, 200, 240, 280, 320, 360}},
        // 0x8A as a continuation byte of a sequence is no LF; a lone one is.
        {"a sequence's last byte is no LF", std::string(50, 'x') + "\xC4\x8A" + "y" + std::string(47, 'x') + "\x8A" + x + x, 50,
         {0, 50, 101, 150, 200, 250, 300}},
        {"a file too small to split", x + "\n" + x, 60, {0}},
    };
    for (const Case& c : cases) {
        test::TempDir tmp;
        tmp.file("f.txt", c.text);
        FileHandle file;
        ASSERT_TRUE(openExisting(HostPath(tmp.host("f.txt")), file));
        EXPECT_EQ(formattedRangeStarts(file, static_cast<FilePos>(c.text.size()), c.rangeBytes), c.starts) << c.name;
        closeFile(file);
    }
}

// The chain of windows from the file's start, each window offered to a RangeMeeting for
// range 0, until one meets a later range's chain: that handover.
Handover firstHandover(const std::string& host, FilePos rangeBytes, int tabWidth = DefaultTabWidth) {
    FileHandle file;
    EXPECT_TRUE(openExisting(HostPath(host), file));
    const std::vector<FilePos> starts = formattedRangeStarts(file, file.size, rangeBytes);
    RangeMeeting meeting(starts, 0, file, file.size, tabWidth, false, noKeys);
    FileBuffer buffer;
    bool error = false;
    readWindow(buffer, file, 0, 0, error);
    WindowState w;
    FilePos lines = 0;
    Handover found;
    for (;;) {
        nextFormattedWindow(w, buffer, file, file.size, tabWidth, noKeys);
        if (meeting.meets(buffer.base + w.windowStart, buffer.base + w.showPos, lines)) {
            found = meeting.handover();
            break;
        }
        if (w.lastWindow) break;
        for (FilePos p = w.showPos; p < w.nextShowPos; ++p) lines += buffer.bytes[p] == '\n';
        w.windowStart = w.nextStart;
        w.showPos = w.nextShowPos;
    }
    closeFile(file);
    return found;
}

TEST(FormattedRanges, TheChainFromTheStartMeetsTheNextRangesChainInProse) {
    test::TempDir tmp;
    test::CaseRandom r(7);
    const std::string prose = test::caseText(r, 200000);  // words, sentence ends, line ends of each kind, tabs
    tmp.file("p.txt", prose);
    const FilePos rangeBytes = 40000;
    const Handover h = firstHandover(tmp.host("p.txt"), rangeBytes);
    ASSERT_EQ(h.range, 1);
    EXPECT_GE(h.at, rangeBytes);
    EXPECT_LT(h.at, rangeBytes + 64 * 960);  // within the later chain's first windows
    // The LF bytes from the file's start to the later range's start (after a CR or an LF).
    FilePos start = rangeBytes;
    while (prose[static_cast<std::size_t>(start - 1)] != '\n' && prose[static_cast<std::size_t>(start - 1)] != '\r') ++start;
    FilePos lines = 0;
    for (FilePos p = 0; p < start; ++p) lines += prose[static_cast<std::size_t>(p)] == '\n';
    EXPECT_EQ(h.lineEnds, lines);
}

TEST(FormattedRanges, ChainsThatStepAlikeMeetOnlyElevenRowsApart) {
    // Lines of one row and no sentence end: every window steps 11 rows. A later range that
    // starts a number of rows after the file's start that 11 divides is met at its start;
    // any other never, and the chain from the start goes on through it to the file's end.
    test::TempDir tmp;
    const std::string line = "abcdefghi\n";  // ten bytes a row
    std::string text;
    while (text.size() < 20000) text += line;
    tmp.file("l.txt", text);
    const Handover met = firstHandover(tmp.host("l.txt"), 1101);  // its first line start, 1110, is row 112
    EXPECT_EQ(met.range, -1);
    const Handover aligned = firstHandover(tmp.host("l.txt"), 1100);  // row 111 = 11 * 10 + 1
    EXPECT_EQ(aligned.range, 1);
    EXPECT_EQ(aligned.at, 1100);
    EXPECT_EQ(aligned.lineEnds, 110);
}

}  // namespace
}  // namespace tvx
