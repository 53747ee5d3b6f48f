// File-name keys, patterns, validity and the file selection on any bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "engine/patterns.h"

using namespace tvx;

// The unread tail of the input becomes name, used both as a file name and as a pattern, so
// expandPattern gets bytes no list line would limit. Most results are dropped: a run fails by
// crashing or by the count check below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    SearchOptions options;
    options.fileSpec = in.ConsumeRandomLengthString(300);
    for (auto& line : options.skipList) line = in.ConsumeRandomLengthString(300);
    for (auto& line : options.scanList) line = in.ConsumeRandomLengthString(300);
    const std::string name = in.ConsumeRemainingBytesAsString();

    isValidFileSpec(options.fileSpec);
    isValidFileSpec(name);
    for (const auto& line : options.skipList) isValidListLine(line, ListKind::Skip);
    for (const auto& line : options.scanList) isValidListLine(line, ListKind::Scan);
    NamePattern key = nameKey(name);
    NamePattern pattern = expandPattern(name);
    patternMatches(pattern, key);
    fileNameMatches(options.fileSpec, name);

    // However many patterns the lines of up to 300 bytes spell out, each prepared list must stay
    // within MaxListPatterns.
    FileSelector selector = prepareFileSelection(options);
    if (selector.scanPatterns.count > MaxListPatterns || selector.skipPatterns.count > MaxListPatterns ||
        selector.skipDirectories.count > MaxListPatterns)
        std::abort();
    // Overrides the selection that was prepared, so the same patterns are tried under each value
    // from -1 to 4.
    for (int selection = -1; selection <= 4; ++selection) {
        selector.selection = static_cast<FileSelection>(selection);
        isFileSelected(selector, name);
        entersDirectory(selector, name);
    }
    return 0;
}
