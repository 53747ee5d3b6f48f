// Ignore files and the paths matched against them, on any bytes: parsing never fails, and
// every path gets a verdict, through the file alone and through a scope of files.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/ignore.h"

using namespace tvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(2000);
    const bool isDirectory = in.ConsumeBool();
    const std::string path = in.ConsumeRemainingBytesAsString();

    auto file = std::make_shared<IgnoreFile>(parseIgnoreFile("/r/", text));
    for (const IgnoreRule& rule : file->rules)
        if (rule.segments.empty()) std::abort();  // an empty pattern is no rule
    verdictOf(*file, path, isDirectory);
    IgnoreScope scope;
    scope.dotIgnores.push_back(file);
    scope.gitIgnores.push_back(file);
    scope.gitExclude = file;
    isIgnored(scope, "/r/" + path, isDirectory);
    isIgnored(scope, path, isDirectory);
    return 0;
}
