#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/filebuffer.h"
#include "engine/search_loop.h"
#include "engine/search_sink.h"
#include "platform/host.h"
#include "support/fixture.h"

namespace tvx {
namespace {

using namespace test;

SilentSink noKeys;  // the cutters' polls before a refill see no key

// One way of reading a file: its buffer and window state, as a search loop keeps them.
struct Reading {
    FileBuffer buffer;
    FileHandle file;
    WindowState w;
    FilePos textEnd = 0;
    explicit Reading(ReadsAhead ahead) : buffer(ahead) {}
};

struct BufferCase {
    const char* name;
    int size;
    int nulAt;          // -1: none
    bool stopAtNul;
    bool formatted;
    FilePos readAheadEnd;
    FilePos start;      // the first read's offset (a later range's)
    int truncateTo;     // -1: the file keeps its size; else it is cut to this after the open
};

class FileBufferTest : public ::testing::TestWithParam<BufferCase> {};

// Text with LF lines of random lengths, some TABs and sentence ends, so that Formatted
// windows vary in length and refills fall at varied places.
std::string sampleText(int size, int nulAt, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(static_cast<std::size_t>(size), ' ');
    for (int k = 0; k < size; ++k) {
        const unsigned r = random() % 100;
        text[static_cast<std::size_t>(k)] = r < 3 ? '\n' : r < 4 ? '\t' : r < 5 ? '.' : static_cast<char>('a' + r % 26);
    }
    if (nulAt >= 0 && nulAt < size) text[static_cast<std::size_t>(nulAt)] = '\0';
    return text;
}

// A buffer that reads ahead shows what one that reads only what is asked shows: after the
// first read and after every window the cutters make, the whole view, the base, the NUL
// found and the window state are the same, to the file's end.
TEST_P(FileBufferTest, ReadingAheadShowsWhatReadingAsAskedShows) {
    const BufferCase& c = GetParam();
    TempDir tmp;
    const std::string path = tmp.file("f.txt", sampleText(c.size, c.nulAt, static_cast<unsigned>(c.size)));
    Reading plain(ReadsAhead::No), ahead(ReadsAhead::Yes);
    for (Reading* r : {&plain, &ahead}) {
        ASSERT_TRUE(openExisting(HostPath(path), r->file));
        r->textEnd = fileLength(r->file);
        r->buffer.base = c.start;
        r->buffer.stopAtNul = c.stopAtNul;
        r->buffer.readAheadEnd = c.readAheadEnd;
    }
    if (c.truncateTo >= 0) {
        ASSERT_EQ(truncate(path.c_str(), c.truncateTo), 0);
    }
    for (Reading* r : {&plain, &ahead}) {
        bool error = true;
        stopAtFirstNul(r->buffer, 0, readWindow(r->buffer, r->file, c.start, 0, error));
        EXPECT_FALSE(error);
    }
    auto same = [&](int window) {
        ASSERT_EQ(std::memcmp(plain.buffer.bytes, ahead.buffer.bytes, FileBufferSize), 0) << "window " << window;
        ASSERT_EQ(plain.buffer.base, ahead.buffer.base) << "window " << window;
        ASSERT_EQ(plain.buffer.nulAt, ahead.buffer.nulAt) << "window " << window;
        ASSERT_EQ(plain.w.windowStart, ahead.w.windowStart) << "window " << window;
        ASSERT_EQ(plain.w.windowEnd, ahead.w.windowEnd) << "window " << window;
        ASSERT_EQ(plain.w.showPos, ahead.w.showPos) << "window " << window;
        ASSERT_EQ(plain.w.lastWindow, ahead.w.lastWindow) << "window " << window;
        ASSERT_EQ(plain.w.diskError, ahead.w.diskError) << "window " << window;
    };
    same(-1);
    for (int window = 0; window < 100000 && !plain.w.lastWindow && !plain.w.diskError; ++window) {
        for (Reading* r : {&plain, &ahead}) {
            const FilePos end = knownTextEnd(r->buffer, r->file, r->textEnd);
            if (c.formatted) nextFormattedWindow(r->w, r->buffer, r->file, end, 8, noKeys);
            else nextStreamWindow(r->w, r->buffer, r->file, end, noKeys);
            r->w.windowStart = r->w.nextStart;
            r->w.showPos = r->w.nextShowPos;
        }
        same(window);
    }
    EXPECT_TRUE(plain.w.lastWindow);
    for (Reading* r : {&plain, &ahead}) closeFile(r->file);
}

constexpr int Big = 3 * ReadAheadBytes + 12345;  // several blocks read ahead, and a part

INSTANTIATE_TEST_SUITE_P(
    Files, FileBufferTest,
    ::testing::Values(BufferCase{"Tiny", 100, -1, false, false, -1, 0, -1},
                      BufferCase{"OneView", FileBufferSize, -1, false, false, -1, 0, -1},
                      BufferCase{"OneViewAndAByte", FileBufferSize + 1, -1, false, true, -1, 0, -1},
                      BufferCase{"StreamBig", Big, -1, false, false, -1, 0, -1},
                      BufferCase{"FormattedBig", Big, -1, false, true, -1, 0, -1},
                      BufferCase{"StreamNulInALaterBlock", Big, 2 * ReadAheadBytes + 77, true, false, -1, 0, -1},
                      BufferCase{"FormattedNulInALaterBlock", Big, ReadAheadBytes + 5000, true, true, -1, 0, -1},
                      BufferCase{"NulKeptWhenNotStopping", Big, ReadAheadBytes + 5000, false, false, -1, 0, -1},
                      BufferCase{"StreamRangeWithReadAheadEnd", Big, -1, false, false, 200000, 88000, -1},
                      BufferCase{"FormattedRangeWithReadAheadEnd", Big, -1, false, true, 150001, 70001, -1},
                      BufferCase{"StreamFileCutShorterAfterTheOpen", Big, -1, false, false, -1, 0, 2 * ReadAheadBytes},
                      BufferCase{"FormattedFileCutShorterAfterTheOpen", Big, -1, false, true, -1, 0, 40000}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// moveToFront on its own: the view's bytes from the place given come first, whether the
// view slides along the store or the store is moved.
TEST(FileBufferMoveTest, KeptBytesComeFirst) {
    TempDir tmp;
    const std::string text = sampleText(Big, -1, 7);
    const std::string path = tmp.file("f.txt", text);
    for (ReadsAhead kind : {ReadsAhead::No, ReadsAhead::Yes}) {
        FileBuffer buffer(kind);
        FileHandle file;
        ASSERT_TRUE(openExisting(HostPath(path), file));
        bool error = false;
        readWindow(buffer, file, 0, 0, error);
        for (int step = 0; step < 40; ++step) {
            const int from = 1000 + step * 613;
            moveToFront(buffer, from);
            readWindow(buffer, file, buffer.base + FileBufferSize - from, FileBufferSize - from, error);
            ASSERT_FALSE(error);
            const std::size_t at = static_cast<std::size_t>(buffer.base);
            const std::size_t shown = std::min<std::size_t>(FileBufferSize, text.size() - std::min(at, text.size()));
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes), shown), text.substr(std::min(at, text.size()), shown)) << step;
            for (std::size_t k = shown; k < FileBufferSize; ++k) ASSERT_EQ(buffer.bytes[k], ' ') << step;
        }
        closeFile(file);
    }
}

}  // namespace
}  // namespace tvx
