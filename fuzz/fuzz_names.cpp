// File-name keys, patterns, validity and the file selection on any bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "files/patterns.h"
#include "shell/request.h"
#include "shell/settings.h"

using namespace tvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    searchRequest.fileSpec = in.ConsumeRandomLengthString(90);
    for (auto& line : searchSpecs.skipList) line = in.ConsumeRandomLengthString(90);
    for (auto& line : searchSpecs.scanList) line = in.ConsumeRandomLengthString(90);
    const std::string name = in.ConsumeRemainingBytesAsString();

    isValidFileSpec(searchRequest.fileSpec);
    isValidFileSpec(name);
    for (const auto& line : searchSpecs.skipList) isValidListLine(line);
    NamePattern key = nameKey(name);
    NamePattern pattern = expandPattern(name);
    patternMatches(pattern, key);
    fileNameMatches(searchRequest.fileSpec, name);

    prepareFileSelection();
    if (scanPatterns.count > MaxListPatterns || skipPatterns.count > MaxListPatterns) std::abort();
    for (int selection = -1; selection <= 4; ++selection) {
        searchSpecs.fileSelection = static_cast<std::int16_t>(selection);
        isFileSelected(name);
    }
    return 0;
}
