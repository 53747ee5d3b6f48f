// File-name patterns, the Skip and Scan Lists, and the decision which files are read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_options.h"

namespace tvx {

// A name in the 8 + 3 form: the name part and the extension part, each padded with blanks.
// In a pattern ? stands for any one character, the filling blanks included.
struct NamePattern {
    std::array<char, 11> chars{};
    std::string text() const { return std::string(chars.data(), chars.size()); }
    bool operator==(const NamePattern&) const = default;
};

// All the names that two list lines can yield (one-character names between blanks).
constexpr int MaxListPatterns = 2 * ((MaxSettingsLineLength + 1) / 2);
constexpr int MaxNameLength = 255;  // the longest name a host directory holds

// A pattern as a name that does not fit 8.3 (or any name, when the pattern itself does
// not fit) is matched against: whole, letter case ignored, * any run of characters
// (periods too), ? exactly one character. * alone and *.* match every name.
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
    bool anyName = false;  // one of them matches every name (*.*)
};

// A Skip List entry ending in "\" or "/" names directories, not files, to keep out of the
// search: such a directory is not entered. The Scan List names files only.
bool isDirectoryEntry(std::string_view entry);
enum class ListKind { Skip, Scan };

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
// A file spec holds one pattern or several separated by this character (*.c;*.h;Makefile).
constexpr char FileSpecSeparator = ';';

struct FileSelector {
    PatternList scanPatterns;
    PatternList skipPatterns;
    PatternList skipDirectories;  // the Skip List's directory entries, without their "\" or "/"
    PatternList fileSpecs;        // the file spec's patterns
    std::vector<std::string> fileSpecNames;  // the same in upper case, as typed
    FileSelection selection = FileSelection::FileSpec;
};

FileSelector prepareFileSelection(const SearchOptions& options);
bool isOnSkipList(const FileSelector& s, const std::string& name);
bool isFileSelected(const FileSelector& s, const std::string& name);
// Whether a pattern of the file spec that begins with a period (.bashrc, .*rc) matches the
// name: such a pattern selects hidden names, which the search otherwise leaves out.
bool specNamesHidden(const FileSelector& s, const std::string& name);
// Whether the walk enters a directory of this name: not when the selection uses the Skip
// List (1 and 3) and one of its directory entries matches the name.
bool entersDirectory(const FileSelector& s, const std::string& name);

// One name or pattern: up to MaxNameLength characters a host name may hold, less "/", "\",
// ":" and control codes (one that begins with a period names hidden names). A text of the
// 8.3 form keeps the rule of at most one * in its name part and one in its extension.
bool isValidNamePattern(const std::string& text);
// A file spec: empty (none), or patterns valid each, separated by ";" (blanks around
// each not counted, empty ones passed over, at least one there).
bool isValidFileSpec(const std::string& text);
// Blank-separated names, each a valid name pattern; on the Skip List a name may end in one
// "\" or "/" (a directory entry).
bool isValidListLine(const std::string& line, ListKind kind);

}  // namespace tvx
