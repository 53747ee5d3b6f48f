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

// The file of case c read through a buffer that reads only what is asked (plain) and one
// that reads ahead and keeps its blanks (ahead, as the search session's), as a search
// loop reads it: after the first read and after every window the cutters make, the whole
// view, the base, the NUL found and the window state are the same, to the file's end.
void readBoth(FileBuffer& plain, FileBuffer& ahead, const TempDir& tmp, const BufferCase& c) {
    const std::string path = tmp.file(c.name, sampleText(c.size, c.nulAt, static_cast<unsigned>(c.size)));
    FileBuffer* buffers[2] = {&plain, &ahead};
    FileHandle files[2];
    WindowState w[2];
    FilePos textEnd[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(openExisting(HostPath(path), files[k]));
        textEnd[k] = fileLength(files[k]);
        buffers[k]->base = c.start;
        buffers[k]->stopAtNul = c.stopAtNul;
        buffers[k]->nulAt = -1;
        buffers[k]->readAheadEnd = c.readAheadEnd;
    }
    if (c.truncateTo >= 0) {
        ASSERT_EQ(truncate(path.c_str(), c.truncateTo), 0);
    }
    for (int k = 0; k < 2; ++k) {
        bool error = true;
        stopAtFirstNul(*buffers[k], 0, readWindow(*buffers[k], files[k], c.start, 0, error));
        EXPECT_FALSE(error);
    }
    auto same = [&](int window) {
        ASSERT_EQ(std::memcmp(plain.bytes, ahead.bytes, FileBufferSize), 0) << c.name << " window " << window;
        ASSERT_EQ(plain.base, ahead.base) << c.name << " window " << window;
        ASSERT_EQ(plain.nulAt, ahead.nulAt) << c.name << " window " << window;
        ASSERT_EQ(w[0].windowStart, w[1].windowStart) << c.name << " window " << window;
        ASSERT_EQ(w[0].windowEnd, w[1].windowEnd) << c.name << " window " << window;
        ASSERT_EQ(w[0].showPos, w[1].showPos) << c.name << " window " << window;
        ASSERT_EQ(w[0].lastWindow, w[1].lastWindow) << c.name << " window " << window;
        ASSERT_EQ(w[0].diskError, w[1].diskError) << c.name << " window " << window;
    };
    same(-1);
    for (int window = 0; window < 100000 && !w[0].lastWindow && !w[0].diskError; ++window) {
        for (int k = 0; k < 2; ++k) {
            const FilePos end = knownTextEnd(*buffers[k], files[k], textEnd[k]);
            if (c.formatted) nextFormattedWindow(w[k], *buffers[k], files[k], end, 8, noKeys);
            else nextStreamWindow(w[k], *buffers[k], files[k], end, noKeys);
            w[k].windowStart = w[k].nextStart;
            w[k].showPos = w[k].nextShowPos;
        }
        same(window);
    }
    EXPECT_TRUE(w[0].lastWindow) << c.name;
    for (FileHandle& file : files) closeFile(file);
}

TEST_P(FileBufferTest, ReadingAheadShowsWhatReadingAsAskedShows) {
    TempDir tmp;
    FileBuffer plain, ahead(FileBuffer::KeepsBlanks, ReadsAhead::Yes);
    readBoth(plain, ahead, tmp, GetParam());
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

// One pair of buffers through files of every kind one after another, as a search reads
// them: what one file left in the buffer (its blanks, the store read ahead) never shows
// in the next.
TEST(FileBufferSequenceTest, FilesOneAfterAnotherShowTheirOwnBytes) {
    TempDir tmp;
    FileBuffer plain, ahead(FileBuffer::KeepsBlanks, ReadsAhead::Yes);
    const BufferCase files[] = {{"big1", Big, -1, false, false, -1, 0, -1},
                                {"small1", 431, -1, false, false, -1, 0, -1},
                                {"small2", 300, -1, false, true, -1, 0, -1},
                                {"nul1", Big, ReadAheadBytes + 999, true, false, -1, 0, -1},
                                {"view1", FileBufferSize + 1000, -1, false, true, -1, 0, -1},
                                {"small3", 5000, -1, false, false, -1, 0, -1},
                                {"range1", Big, -1, false, false, 150000, 88000, -1},
                                {"tiny1", 10, -1, false, false, -1, 0, -1}};
    for (const BufferCase& c : files) readBoth(plain, ahead, tmp, c);
}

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
