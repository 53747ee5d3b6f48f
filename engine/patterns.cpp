#include "engine/patterns.h"

#include <string_view>

#include "engine/chars.h"

namespace tvx {

namespace {

// A text cut into its name and extension: a leading drive and everything up to the last
// backslash set aside, then split at the first period not followed by a period or a
// backslash. The extension keeps its period.
struct SplitName {
    std::string_view name;  // at most 8 characters
    std::string_view ext;   // at most 4, the period included
    bool setAside = false;  // a drive or a path was removed
    bool cutOff = false;    // the name or the extension was cut
};

SplitName splitName(std::string_view text) {
    SplitName s;
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        text.remove_prefix(2);
        s.setAside = true;
    }
    std::size_t slash = text.rfind('\\');
    if (slash != std::string_view::npos) {
        text.remove_prefix(slash + 1);
        s.setAside = true;
    }
    std::size_t dot = std::string_view::npos;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '.') continue;
        if (k + 1 < text.size() && (text[k + 1] == '.' || text[k + 1] == '\\')) continue;
        dot = k;
        break;
    }
    std::string_view name = text.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot);
    s.cutOff = name.size() > 8 || ext.size() > 4;
    s.name = name.substr(0, 8);
    s.ext = ext.substr(0, 4);
    return s;
}

// Both parts padded to 8 and 3; with wildcards, a * and every later place of its part
// become ?.
NamePattern formPattern(const SplitName& s, bool wildcards) {
    NamePattern p;
    p.chars.fill(' ');
    std::string_view ext = s.ext.empty() ? s.ext : s.ext.substr(1);
    auto fill = [&](std::string_view part, int at, int width) {
        bool star = false;
        for (int k = 0; k < width; ++k) {
            char c = k < static_cast<int>(part.size()) ? part[k] : ' ';
            if (wildcards && c == '*') star = true;
            p.chars[at + k] = star ? '?' : c;
        }
    };
    fill(s.name, 0, 8);
    fill(ext, 8, 3);
    return p;
}

// Calls take(name) for each blank-separated name of text, left to right, until it
// returns false; returns false when it did.
template <typename Take>
bool eachName(const std::string& text, Take take) {
    std::size_t k = 0;
    while (k < text.size()) {
        if (text[k] == ' ') {
            ++k;
            continue;
        }
        std::size_t end = text.find(' ', k);
        if (!take(text.substr(k, end - k))) return false;
        k = end;
    }
    return true;
}

void buildList(const std::string (&lines)[2], PatternList& list) {
    list = PatternList{};
    std::string text = " ";
    text.append(upperCase(lines[0])).append(" ").append(upperCase(lines[1])).append(" ");
    eachName(text, [&](const std::string& name) {
                 if (list.count >= MaxListPatterns) return false;
                 list.entries[list.count++] = expandPattern(name);
                 return true;
             });
}

bool onList(const PatternList& list, const NamePattern& key) {
    for (int k = 0; k < list.count; ++k)
        if (patternMatches(list.entries[k], key)) return true;
    return false;
}

// A file name split once for all the tests of one file: upper, its split and its key.
struct NameParts {
    std::string upper;
    SplitName split;
    NamePattern key;
    explicit NameParts(const std::string& name)
        : upper(upperCase(name)), split(splitName(upper)), key(formPattern(split, false)) {}
    NameParts(const NameParts&) = delete;  // split views upper
};

bool skipped(const FileSelector& s, const NameParts& n) {
    std::string named(n.split.name);
    named += n.split.ext;
    if (s.fileSpecUpper == named) return false;  // named exactly: never skipped
    return onList(s.skipPatterns, n.key);
}

}  // namespace

NamePattern nameKey(const std::string& fileName) {
    return formPattern(splitName(upperCase(fileName)), false);
}

NamePattern expandPattern(const std::string& text) { return formPattern(splitName(text), true); }

bool patternMatches(const NamePattern& pattern, const NamePattern& key) {
    for (std::size_t k = 0; k < pattern.chars.size(); ++k)
        if (pattern.chars[k] != '?' && pattern.chars[k] != key.chars[k]) return false;
    return true;
}

FileSelector prepareFileSelection(const SearchOptions& options) {
    FileSelector s;
    buildList(options.scanList, s.scanPatterns);
    buildList(options.skipList, s.skipPatterns);
    s.fileSpecUpper = upperCase(options.fileSpec);
    s.fileSpecPattern = expandPattern(s.fileSpecUpper);
    s.selection = options.selection;
    return s;
}

bool matchesFileSpec(const FileSelector& s, const std::string& name) {
    return patternMatches(s.fileSpecPattern, nameKey(name));
}

bool isOnScanList(const FileSelector& s, const std::string& name) { return onList(s.scanPatterns, nameKey(name)); }

bool isOnSkipList(const FileSelector& s, const std::string& name) { return skipped(s, NameParts(name)); }

bool isFileSelected(const FileSelector& s, const std::string& name) {
    const NameParts n(name);
    auto spec = [&] { return patternMatches(s.fileSpecPattern, n.key); };
    auto scan = [&] { return onList(s.scanPatterns, n.key); };
    switch (s.selection) {
        case FileSelection::FileSpec: return spec();
        case FileSelection::FileSpecLessSkipList: return spec() && !skipped(s, n);
        case FileSelection::FileSpecPlusScanList: return spec() || scan();
        case FileSelection::FileSpecPlusScanListLessSkipList: return (spec() || scan()) && !skipped(s, n);
        default: return false;
    }
}

bool isValidFileSpec(const std::string& text) {
    if (text.empty()) return true;
    const std::string upper = upperCase(text);
    if (upper.size() > 12) return false;
    if (upper.find('.') != upper.rfind('.')) return false;
    SplitName s = splitName(upper);
    if (s.setAside || s.cutOff || s.name.empty()) return false;
    auto stars = [](std::string_view part) {
        int n = 0;
        for (char c : part) n += c == '*';
        return n;
    };
    return stars(s.name) <= 1 && stars(s.ext) <= 1;
}

bool isValidListLine(const std::string& line) {
    if (line.empty()) return true;
    std::string text = " ";
    text.append(line).append(" ");
    return eachName(text, [](const std::string& name) { return isValidFileSpec(name); });
}

}  // namespace tvx
