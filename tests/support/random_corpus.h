// Random directory trees and search requests for comparing whole searches. Everything is
// drawn from one seeded generator with plain integer arithmetic, so a seed gives the same
// files and requests on every machine and every build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/search_options.h"
#include "support/rules.h"

namespace tvx::test {

struct CorpusFile {
    std::string path;     // relative, '/' between directories
    std::string content;
};

struct SearchCase {
    std::vector<CorpusFile> files;
    std::string text;      // the search text
    std::string fileSpec;
    int mode = 0;          // 0 Stream/all, 1 Formatted/all, 2 Stream/one, 3 Formatted/one
    int tabWidth = 5;
    int area = 1;          // 0 the start directory only, 1 and below
    int selection = 0;     // 0..3
    std::string skipList, scanList;
};

// A small linear congruential generator (Knuth's MMIX constants); below(n) is its high
// bits modulo n.
struct CaseRandom {
    std::uint64_t state;
    explicit CaseRandom(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

inline const std::vector<std::string>& caseWords() {
    static const std::vector<std::string> words = {
        "elephant", "parade", "receive", "buffer", "the", "of", "a", "in", "on", "is", "it",
        "search", "file", "window", "length", "return", "size", "text", "match", "score",
        "tolvenix", "fuzzy", "remember", "near", "as", "you", "can", "$10,500.99", "i.e.",
        "x", "go", "to", "at", "abc", "abcd", "zebra", "quick", "brown", "fox", "jumps"};
    return words;
}

// A word with a letter dropped, doubled or changed now and then.
inline std::string misspelt(CaseRandom& r, std::string w) {
    if (w.size() > 3 && r.chance(30)) {
        std::size_t at = static_cast<std::size_t>(r.below(static_cast<int>(w.size())));
        switch (r.below(3)) {
        case 0: w.erase(at, 1); break;
        case 1: w.insert(at, 1, w[at]); break;
        default: w[at] = static_cast<char>('a' + r.below(26)); break;
        }
    }
    if (r.chance(20)) w[0] = static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 32 : w[0]);
    return w;
}

inline std::string caseText(CaseRandom& r, std::size_t size) {
    static const char* const separators[] = {" ", " ", " ", " ", ", ", ". ", "! ", "? ", "\r\n",
                                             "\n", "\t", " \"", ": ", "; ", "\r\n\r\n", "  "};
    std::string s;
    while (s.size() < size) {
        int pick = r.below(100);
        if (pick < 80) {
            s += misspelt(r, caseWords()[static_cast<std::size_t>(r.below(static_cast<int>(caseWords().size())))]);
        } else if (pick < 90) {
            for (int k = r.below(12); k >= 0; --k) s += static_cast<char>('a' + r.below(26));
        } else if (pick < 95) {
            s += static_cast<char>(r.below(256));  // control and high-bit bytes
        } else {
            s += std::string(static_cast<std::size_t>(r.below(100)), ' ');
        }
        s += separators[r.below(16)];
    }
    s.resize(size);
    return s;
}

inline SearchCase makeSearchCase(std::uint64_t seed) {
    CaseRandom r(seed);
    SearchCase c;
    static const char* const dirs[] = {"", "", "sub/", "sub/deep/", "other/", "other/b/"};
    static const char* const names[] = {"notes", "a", "readme", "longername", "b1", "data", "zz"};
    static const char* const exts[] = {".txt", ".TXT", ".doc", ".h", "", ".exe", ".md"};
    const int fileCount = 2 + r.below(14);
    for (int k = 0; k < fileCount; ++k) {
        CorpusFile f;
        f.path = std::string(dirs[r.below(6)]) + names[r.below(7)] + std::to_string(k) + exts[r.below(7)];
        int size = r.chance(10) ? r.below(50) : r.chance(25) ? 25000 + r.below(40000) : r.below(9000);
        f.content = caseText(r, static_cast<std::size_t>(size));
        c.files.push_back(f);
    }
    const int words = 1 + r.below(5);
    for (int k = 0; k < words; ++k) {
        if (k) c.text += r.chance(10) ? "  " : " ";
        c.text += misspelt(r, caseWords()[static_cast<std::size_t>(r.below(static_cast<int>(caseWords().size())))]);
    }
    if (c.text.size() > 80) c.text.resize(80);
    static const char* const specs[] = {"*.TXT", "*.*", "*.*", "*.*", "*.TXT", "*.H", "A*.*", "NOTES*.TXT", "", "*."};
    c.fileSpec = specs[r.below(10)];
    c.mode = static_cast<int>(seed % 4);
    c.tabWidth = 1 + r.below(9);
    c.area = r.below(2);
    c.selection = r.below(4);
    static const char* const lists[] = {"", "*.EXE *.DOC", "*.TXT", "B1*.* *.MD", "README*.*"};
    c.skipList = lists[r.below(5)];
    c.scanList = lists[r.below(5)];
    if (c.fileSpec.empty() && c.selection < 2) c.fileSpec = "*.*";
    return c;
}

// What the case asks a search session for, from the current directory.
inline SearchOptions caseOptions(const SearchCase& c) {
    SearchOptions o;
    o.area = static_cast<SearchArea>(c.area);
    o.selection = static_cast<FileSelection>(c.selection);
    o.skipList[0] = c.skipList;
    o.scanList[0] = c.scanList;
    o.layout = c.mode % 2 ? DisplayLayout::Formatted : DisplayLayout::Stream;
    o.matches = c.mode >= 2 ? MatchesPerFile::Best : MatchesPerFile::All;
    o.tabWidth = c.tabWidth;
    o.searchText = c.text;
    o.fileSpec = c.fileSpec;
    o.rules = everyFileAsItIs();  // the corpora hold NUL bytes by chance
    return o;
}

// One hit as a comparison line: score, offset and the path below the corpus root.
inline std::string hitLine(int score, long long offset, const std::string& relativePath) {
    return std::to_string(score) + " " + std::to_string(offset) + " " + relativePath;
}

// FNV-1a over the lines, for a short record of a long list.
inline std::uint64_t digestOf(const std::vector<std::string>& lines) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& line : lines) {
        for (unsigned char c : line) h = (h ^ c) * 1099511628211ull;
        h = (h ^ '\n') * 1099511628211ull;
    }
    return h;
}

}  // namespace tvx::test
