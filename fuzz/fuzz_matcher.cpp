// Request preparation, both folds, both renders and scoring with marking, on any window
// bounds, any file bytes and any printable request; and the Formatted cut of the bytes
// from the window's start.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/match.h"
#include "engine/search_loop.h"
#include "engine/search_sink.h"

using namespace tvx;

namespace {

PreparedRequest request;
FileBuffer buffer;
MatchWindow window;
int tabWidth = 5;
std::uint8_t (&MatchBuffer)[WindowBufferSize] = window.match;
std::uint8_t (&HighlightLevels)[WindowBufferSize] = window.levels;
std::uint8_t (&DisplayBuffer)[WindowBufferSize] = window.display;

void foldStream(int first, int last) { foldStreamWindow(request, buffer, first, last, window); }
void foldFormatted(int first, int last) { foldFormattedWindow(request, buffer, first, last, tabWidth, window); }
void renderStream(int first, int last) { renderStreamWindow(buffer, first, last, window); }
void renderFormatted(int first, int last) { renderFormattedWindow(buffer, first, last, tabWidth, window); }
std::int16_t score(int length, bool mark) { return scoreWindow(request, window, length, mark); }

void check(bool ok) {
    if (!ok) std::abort();
}

void checkWindowBuffers() {
    for (int k = 960; k < WindowBufferSize; ++k) check(MatchBuffer[k] == Blank);
    // Folded text is printable ASCII or a letter code of a letter beyond ASCII.
    for (int k = 0; k < WindowBufferSize; ++k)
        check((MatchBuffer[k] >= 0x20 && MatchBuffer[k] < 0x7F) || MatchBuffer[k] >= FirstLetterCode);
}

// Scores with marking and without, on the vector paths and on the plain loops: all four
// agree, and so do the levels of the two marked runs.
void scoreBoth(int length) {
    std::uint8_t levels[WindowBufferSize];
    useVectorPaths(false);
    std::int16_t marked = score(length, true);
    std::memcpy(levels, HighlightLevels, sizeof levels);
    check(score(length, false) == marked);
    useVectorPaths(true);
    check(score(length, false) == marked);
    check(score(length, true) == marked);
    check(std::memcmp(levels, HighlightLevels, sizeof levels) == 0);
    check(marked >= 0);
    for (int flag = 0; flag < 5; ++flag) highlightThreshold(static_cast<FlagLevel>(flag), window);
}

// Runs one fold or render on the plain loops and then on the vector paths; both leave the
// same buffer.
void bothPaths(void (*operation)(int, int), const std::uint8_t* buffer, int first, int last) {
    std::uint8_t plain[WindowBufferSize];
    useVectorPaths(false);
    operation(first, last);
    std::memcpy(plain, buffer, sizeof plain);
    useVectorPaths(true);
    operation(first, last);
    check(std::memcmp(plain, buffer, sizeof plain) == 0);
}

// The Formatted window from showPos, cut on the plain loops and on the vector paths: both
// give the same window and the next one's starts. showPos leaves room for the twelve rows,
// so that no refill is needed.
void cutBoth(int showPos) {
    WindowState got[2];
    FileHandle none;
    SilentSink noKeys;
    for (bool vector : {false, true}) {
        useVectorPaths(vector);
        WindowState& w = got[vector];
        w.windowStart = w.showPos = showPos;
        buffer.base = 0;
        nextFormattedWindow(w, buffer, none, FilePos{1} << 40, tabWidth, noKeys);
        check(buffer.base == 0 && !w.diskError);
    }
    check(got[0].windowEnd == got[1].windowEnd && got[0].nextStart == got[1].nextStart &&
          got[0].nextShowPos == got[1].nextShowPos && got[0].lastWindow == got[1].lastWindow);
    check(got[0].nextShowPos > showPos && got[0].nextStart >= got[0].nextShowPos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    tabWidth = in.ConsumeIntegralInRange<int>(1, 9);
    std::string text = in.ConsumeRandomLengthString(80);
    for (char& c : text) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 95);
    prepareRequest(text, request);

    const int first = in.ConsumeIntegralInRange<int>(0, FileBufferSize - 1);
    const int last = in.ConsumeIntegralInRange<int>(first, first + 959);
    const int length = in.ConsumeIntegralInRange<int>(-5, 2000);
    std::string bytes = in.ConsumeRemainingBytesAsString();
    std::memset(buffer.bytes, Blank, FileBufferSize);
    // The text goes where the window reads it, repeated when short, so windows see it.
    if (!bytes.empty())
        for (int k = first; k <= last && k < FileBufferSize; ++k)
            buffer.bytes[k] = static_cast<std::uint8_t>(bytes[(k - first) % bytes.size()]);

    renderStream(first, last);
    bothPaths(foldStream, MatchBuffer, first, last);
    checkWindowBuffers();
    scoreBoth(last - first + 1);
    scoreBoth(length);

    bothPaths(renderFormatted, DisplayBuffer, first, last);
    bothPaths(foldFormatted, MatchBuffer, first, last);
    checkWindowBuffers();
    scoreBoth(960);
    scoreBoth(length);

    if (first <= FileBufferSize - 4 * 1024) cutBoth(first);
    return 0;
}
