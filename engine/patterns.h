// File-name patterns, the Skip and Scan Lists, and the decision which files are read.
#pragma once
#include <array>
#include <cstdint>
#include <string>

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

extern PatternList scanPatterns;
extern PatternList skipPatterns;
extern NamePattern fileSpecPattern;

// The 11-character key of a file name, compared in upper case (host names keep their case).
NamePattern nameKey(const std::string& fileName);
NamePattern expandPattern(const std::string& text);
bool patternMatches(const NamePattern& pattern, const NamePattern& key);

// Builds scanPatterns, skipPatterns and fileSpecPattern from the settings and the file spec;
// the tests below use the file spec as found here.
void prepareFileSelection();
bool matchesFileSpec(const std::string& name);
bool isOnScanList(const std::string& name);
bool isOnSkipList(const std::string& name);
bool isFileSelected(const std::string& name);

bool isValidFileSpec(const std::string& text);
bool isValidListLine(const std::string& line);

}  // namespace tvx
