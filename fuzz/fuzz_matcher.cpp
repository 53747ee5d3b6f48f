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

void score(int length) {
    std::int16_t marked = scoreWindow(length, true);
    check(marked >= 0);
    check(scoreWindow(length, false) == marked);
    for (int flag = 0; flag < 5; ++flag) highlightThreshold(flag);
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

    foldStreamWindow(first, last);
    checkWindowBuffers();
    renderStreamWindow(first, last);
    score(last - first + 1);
    score(length);

    foldFormattedWindow(first, last);
    checkWindowBuffers();
    renderFormattedWindow(first, last);
    score(960);
    score(length);
    return 0;
}
