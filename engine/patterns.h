// File-name patterns, the Skip and Scan Lists, and the decision which files are read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// A pattern as a name that does not fit 8.3 (or any name, when the pattern itself does
// not fit) is matched against: whole, letter case ignored, * any run of characters
// (periods too), ? exactly one character.
struct WholePattern {
    std::string text;         // upper case, without a final period
    bool fits83 = false;      // 8.3 names go by the pattern's 8 + 3 form
    bool anyName = false;     // *.*: every name
    bool periodless = false;  // no period or a final one: only names without a period
    bool starThenText = false;  // * and then no wildcard (*.json): the name's end decides
};

struct PatternList {
    NamePattern entries[MaxListPatterns];   // the 8 + 3 forms
    WholePattern wholes[MaxListPatterns];   // the same patterns, entry by entry
    int count = 0;
};

// The 11-character key of a file name, compared in upper case (host names keep their case).
NamePattern nameKey(const std::string& fileName);
NamePattern expandPattern(const std::string& text);
bool patternMatches(const NamePattern& pattern, const NamePattern& key);
// A name or pattern of the 8.3 form: at most one period, 1 to 8 characters before it, at
// most 3 after it, and no drive colon or backslash (no DOS name holds those).
bool fits83(std::string_view text);
// The rule the file selection applies: the 8 + 3 forms when both pattern and name fit
// 8.3, else the whole-name match.
bool fileNameMatches(const std::string& pattern, const std::string& name);

// The decision which files a search reads, prepared once per search from its options.
struct FileSelector {
    PatternList scanPatterns;
    PatternList skipPatterns;
    NamePattern fileSpecPattern = expandPattern("");
    WholePattern fileSpecWhole;  // the file spec's whole form
    std::string fileSpecUpper;   // the file spec in upper case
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
