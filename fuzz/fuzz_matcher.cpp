// Request preparation, both folds, both renders and scoring with marking, on any window
// bounds, any file bytes and any printable request.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/match.h"
#include "shell/settings.h"

using namespace tvx;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkWindowBuffers() {
    for (int k = 960; k < WindowBufferSize; ++k) check(MatchBuffer[k] == Blank);
    for (int k = 0; k < WindowBufferSize; ++k) check(MatchBuffer[k] >= 0x20 && MatchBuffer[k] < 0x7F);
}

// Scores with marking and without, on the vector paths and on the plain loops: all four
// agree, and so do the levels of the two marked runs.
void score(int length) {
    std::uint8_t levels[WindowBufferSize];
    useVectorPaths(false);
    std::int16_t marked = scoreWindow(length, true);
    std::memcpy(levels, HighlightLevels, sizeof levels);
    check(scoreWindow(length, false) == marked);
    useVectorPaths(true);
    check(scoreWindow(length, false) == marked);
    check(scoreWindow(length, true) == marked);
    check(std::memcmp(levels, HighlightLevels, sizeof levels) == 0);
    check(marked >= 0);
    for (int flag = 0; flag < 5; ++flag) highlightThreshold(flag);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    utilitySettings.tabWidth = in.ConsumeIntegralInRange<std::uint8_t>(1, 9);
    std::string request = in.ConsumeRandomLengthString(80);
    for (char& c : request) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 95);
    prepareRequest(request);

    const int first = in.ConsumeIntegralInRange<int>(0, FileBufferSize - 1);
    const int last = in.ConsumeIntegralInRange<int>(first, first + 959);
    const int length = in.ConsumeIntegralInRange<int>(-5, 2000);
    std::string bytes = in.ConsumeRemainingBytesAsString();
    std::memset(FileBuffer, Blank, sizeof FileBuffer);
    // The text goes where the window reads it, repeated when short, so windows see it.
    if (!bytes.empty())
        for (int k = first; k <= last && k < FileBufferSize; ++k)
            FileBuffer[k] = static_cast<std::uint8_t>(bytes[(k - first) % bytes.size()]);

    renderStreamWindow(first, last);
    bothPaths(foldStreamWindow, MatchBuffer, first, last);
    checkWindowBuffers();
    score(last - first + 1);
    score(length);

    bothPaths(renderFormattedWindow, DisplayBuffer, first, last);
    bothPaths(foldFormattedWindow, MatchBuffer, first, last);
    checkWindowBuffers();
    score(960);
    score(length);
    return 0;
}
