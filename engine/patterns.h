// File-name patterns, the Skip and Scan Lists, and the decision which files are read.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/search_options.h"

namespace tvx {

// A name in the 8 + 3 form: the name part and the extension part, each padded with blanks.
// In a pattern ? stands for any one character, the filling blanks included.
struct NamePattern {
    std::array<char, 11> chars{};
    std::string text() const { return std::string(chars.data(), chars.size()); }
    bool operator==(const NamePattern&) const = default;
};

constexpr int MaxListPatterns = 80;  // all that two 80-character lines can yield

struct PatternList {
    NamePattern entries[MaxListPatterns];
    int count = 0;
};

// The 11-character key of a file name, compared in upper case (host names keep their case).
NamePattern nameKey(const std::string& fileName);
NamePattern expandPattern(const std::string& text);
bool patternMatches(const NamePattern& pattern, const NamePattern& key);

// The decision which files a search reads, prepared once per search from its options.
struct FileSelector {
    PatternList scanPatterns;
    PatternList skipPatterns;
    NamePattern fileSpecPattern = expandPattern("");
    std::string fileSpecUpper;  // the file spec in upper case
    FileSelection selection = FileSelection::FileSpec;
};

FileSelector prepareFileSelection(const SearchOptions& options);
bool matchesFileSpec(const FileSelector& s, const std::string& name);
bool isOnScanList(const FileSelector& s, const std::string& name);
bool isOnSkipList(const FileSelector& s, const std::string& name);
bool isFileSelected(const FileSelector& s, const std::string& name);

bool isValidFileSpec(const std::string& text);
bool isValidListLine(const std::string& line);

}  // namespace tvx
