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

// upper: a pattern already in upper case.
WholePattern wholePattern(const std::string& upper) {
    WholePattern w;
    w.fits83 = fits83(upper);
    w.anyName = upper == "*.*" || upper == "*";
    w.periodless = upper.find('.') == std::string::npos || upper.back() == '.';
    w.text = upper;
    if (!w.text.empty() && w.text.back() == '.') w.text.pop_back();
    w.starThenText = !w.text.empty() && w.text[0] == '*' && w.text.find_first_of("*?", 1) == std::string::npos;
    return w;
}

// A whole name against a whole pattern, both in upper case: * any run, ? one character.
// On a mismatch the last * seen takes one character more and matching goes on after it;
// an earlier * never needs another try, so no name costs more than its length times the
// pattern's.
bool wholeMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

struct NameShape {
    bool fits83 = false;
    bool hasPeriod = false;
};

// One pass over a name: whether it holds a period, and whether it fits 8.3.
NameShape nameShape(std::string_view text) {
    std::size_t periods = 0, dot = 0;
    bool dosCharacters = true;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '.') {
            if (periods++ == 0) dot = k;
        } else if (text[k] == ':' || text[k] == '\\') {
            dosCharacters = false;
        }
    }
    NameShape shape;
    shape.hasPeriod = periods > 0;
    if (!dosCharacters || periods > 1) return shape;
    if (periods == 0) shape.fits83 = !text.empty() && text.size() <= 8;
    else shape.fits83 = dot >= 1 && dot <= 8 && text.size() - dot - 1 <= 3;
    return shape;
}

// A file name prepared once for all the tests of one file: in upper case, its shape, and
// the 8 + 3 key of a name that fits 8.3.
struct NameParts {
    std::string upper;
    NameShape shape;
    NamePattern key{};
    explicit NameParts(const std::string& name) : upper(upperCase(name)), shape(nameShape(upper)) {
        if (shape.fits83) key = formPattern(splitName(upper), false);
    }
};

bool matches(const NamePattern& form, const WholePattern& whole, const NameParts& n) {
    if (whole.anyName) return true;
    if (whole.fits83 && n.shape.fits83) return patternMatches(form, n.key);
    if (whole.periodless && n.shape.hasPeriod) return false;
    if (whole.starThenText) {  // the usual *.ext, without the general match
        const std::size_t tail = whole.text.size() - 1;
        return n.upper.size() >= tail && n.upper.compare(n.upper.size() - tail, tail, whole.text, 1) == 0;
    }
    return !whole.text.empty() && wholeMatches(whole.text, n.upper);
}

void addPattern(PatternList& list, const std::string& name) {
    if (list.count >= MaxListPatterns) return;
    list.entries[list.count] = expandPattern(name);
    list.wholes[list.count] = wholePattern(name);
    list.anyName = list.anyName || list.wholes[list.count].anyName;
    ++list.count;
}

// The names of two list lines: file entries into files, directory entries (without their
// final "\" or "/") into directories, or dropped when there is no such list.
void buildList(const std::string (&lines)[2], PatternList& files, PatternList* directories) {
    files = PatternList{};
    if (directories) *directories = PatternList{};
    std::string text = " ";
    text.append(upperCase(lines[0])).append(" ").append(upperCase(lines[1])).append(" ");
    eachName(text, [&](const std::string& name) {
                 if (!isDirectoryEntry(name)) addPattern(files, name);
                 else if (directories) addPattern(*directories, name.substr(0, name.size() - 1));
                 return true;
             });
}

bool onList(const PatternList& list, const NameParts& n) {
    for (int k = 0; k < list.count; ++k)
        if (matches(list.entries[k], list.wholes[k], n)) return true;
    return false;
}

bool usesSkipList(FileSelection selection) {
    return selection == FileSelection::FileSpecLessSkipList || selection == FileSelection::FileSpecPlusScanListLessSkipList;
}

bool specMatches(const FileSelector& s, const NameParts& n) { return onList(s.fileSpecs, n); }

bool skipped(const FileSelector& s, const NameParts& n) {
    for (const std::string& named : s.fileSpecNames)
        if (named == n.upper) return false;  // named exactly: never skipped
    return onList(s.skipPatterns, n);
}

// Calls take(pattern) for each pattern of a file spec, blanks around it removed and empty
// ones passed over, until it returns false; returns false when it did.
template <typename Take>
bool eachSpecPattern(const std::string& spec, Take take) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t cut = spec.find(FileSpecSeparator, from);
        const std::string piece = trimmedBlanks(spec.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (!piece.empty() && !take(piece)) return false;
        if (cut == std::string::npos) return true;
        from = cut + 1;
    }
}

}  // namespace

NamePattern nameKey(const std::string& fileName) {
    return formPattern(splitName(upperCase(fileName)), false);
}

NamePattern expandPattern(const std::string& text) { return formPattern(splitName(text), true); }

bool patternMatches(const NamePattern& pattern, const NamePattern& key) {
    // The extension first: most patterns of a list (*.EXE) differ from a name only there.
    auto differs = [&](std::size_t k) { return pattern.chars[k] != '?' && pattern.chars[k] != key.chars[k]; };
    for (std::size_t k = 8; k < pattern.chars.size(); ++k)
        if (differs(k)) return false;
    for (std::size_t k = 0; k < 8; ++k)
        if (differs(k)) return false;
    return true;
}

bool fits83(std::string_view text) { return nameShape(text).fits83; }

bool fileNameMatches(const std::string& pattern, const std::string& name) {
    const std::string upper = upperCase(pattern);
    return matches(expandPattern(upper), wholePattern(upper), NameParts(name));
}

FileSelector prepareFileSelection(const SearchOptions& options) {
    FileSelector s;
    buildList(options.scanList, s.scanPatterns, nullptr);
    buildList(options.skipList, s.skipPatterns, &s.skipDirectories);
    eachSpecPattern(upperCase(options.fileSpec), [&](const std::string& pattern) {
        addPattern(s.fileSpecs, pattern);
        s.fileSpecNames.push_back(pattern);
        return true;
    });
    s.selection = options.selection;
    return s;
}

bool isOnSkipList(const FileSelector& s, const std::string& name) { return skipped(s, NameParts(name)); }

bool isFileSelected(const FileSelector& s, const std::string& name) {
    // The usual *.* without the Skip List takes every file: the name need not be prepared.
    if (s.fileSpecs.anyName &&
        (s.selection == FileSelection::FileSpec || s.selection == FileSelection::FileSpecPlusScanList))
        return true;
    const NameParts n(name);
    auto spec = [&] { return specMatches(s, n); };
    auto scan = [&] { return onList(s.scanPatterns, n); };
    switch (s.selection) {
        case FileSelection::FileSpec: return spec();
        case FileSelection::FileSpecLessSkipList: return spec() && !skipped(s, n);
        case FileSelection::FileSpecPlusScanList: return spec() || scan();
        case FileSelection::FileSpecPlusScanListLessSkipList: return (spec() || scan()) && !skipped(s, n);
        default: return false;
    }
}

bool specNamesHidden(const FileSelector& s, const std::string& name) {
    const NameParts n(name);
    for (int k = 0; k < s.fileSpecs.count; ++k)
        if (s.fileSpecNames[static_cast<std::size_t>(k)][0] == '.' && matches(s.fileSpecs.entries[k], s.fileSpecs.wholes[k], n))
            return true;
    return false;
}

bool entersDirectory(const FileSelector& s, const std::string& name) {
    if (!usesSkipList(s.selection) || s.skipDirectories.count == 0) return true;
    return !onList(s.skipDirectories, NameParts(name));
}

bool isDirectoryEntry(std::string_view entry) {
    return !entry.empty() && (entry.back() == '\\' || entry.back() == '/');
}

bool isValidFileSpec(const std::string& typed) {
    const std::string text = trimmedBlanks(typed);  // the blanks at its ends are not part of it
    if (text.empty()) return true;
    int patterns = 0;
    return eachSpecPattern(text, [&](const std::string& pattern) {
               ++patterns;
               return isValidNamePattern(pattern);
           }) &&
           patterns > 0;
}

bool isValidNamePattern(const std::string& text) {
    if (text.empty() || text.size() > MaxNameLength || text == "." || text == "..") return false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    // The 8 + 3 form would ignore what follows a second * of a part, so there it is refused.
    const std::string upper = upperCase(text);
    if (!fits83(upper)) return true;
    SplitName s = splitName(upper);
    auto stars = [](std::string_view part) {
        int n = 0;
        for (char c : part) n += c == '*';
        return n;
    };
    return stars(s.name) <= 1 && stars(s.ext) <= 1;
}

bool isValidListLine(const std::string& line, ListKind kind) {
    if (line.empty()) return true;
    std::string text = " ";
    text.append(line).append(" ");
    return eachName(text, [kind](const std::string& name) {
        if (kind == ListKind::Scan || !isDirectoryEntry(name)) return isValidNamePattern(name);
        return name.size() > 1 && isValidNamePattern(name.substr(0, name.size() - 1));
    });
}

}  // namespace tvx
