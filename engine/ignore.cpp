/*
 * Turns the text of ignore files into rules and decides by them whether an entry is left out.
 * parseIgnoreFile makes one rule of each usable line, verdictOf tries one file's rules from last
 * to first, and isIgnored asks a scope's files in order of precedence. The first verdict other
 * than None ends the search, so Included stops it just as Ignored does.
 */
#include "engine/ignore.h"

#include "platform/host.h"

namespace tvx {

namespace {

// Never returns an empty vector: an empty path gives one empty segment, and "a//b" gives "a", ""
// and "b". verdictOf relies on this for segments[0] and for its components.
std::vector<std::string> segmentsOf(std::string_view path) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t cut = path.find('/', from);
        out.emplace_back(path.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
        if (cut == std::string_view::npos) return out;
        from = cut + 1;
    }
}

// Pattern segments against path components, worked out from the ends back (after[j]: the
// pattern's segments from the one after this against the path from j on), so that no
// pattern, whatever its "**", costs more than its segments times the path's components.
bool segmentsMatch(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
    const std::size_t n = path.size();
    std::vector<char> after(n + 1, 0), here(n + 1, 0);
    after[n] = 1;  // no segments left: only the path's end matches
    for (std::size_t i = pattern.size(); i-- > 0;) {
        if (pattern[i] == "**") {
            const bool last = i + 1 == pattern.size();
            // Any number of components, at least one at the pattern's end ("x/**": what
            // is inside x, not x).
            char any = 0;
            for (std::size_t j = n + 1; j-- > 0;) {
                any = any || after[j];
                here[j] = last ? j < n : any;
            }
        } else {
            for (std::size_t j = 0; j <= n; ++j)
                here[j] = j < n && after[j + 1] && wildcardMatches(pattern[i], path[j]);
        }
        // Both branches write every here[j], so the old row swapped in needs no clearing.
        after.swap(here);
    }
    return after[0] != 0;
}

IgnoreVerdict verdictIn(const std::vector<std::shared_ptr<const IgnoreFile>>& files, std::string_view hostPath,
                        bool isDirectory) {
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const IgnoreFile& file = **it;
        // base ends in "/", so the prefix test respects whole names: "/a/b/" does not cover
        // "/a/bc".
        if (hostPath.substr(0, file.base.size()) != file.base) continue;
        const IgnoreVerdict v = verdictOf(file, hostPath.substr(file.base.size()), isDirectory);
        if (v != IgnoreVerdict::None) return v;
    }
    return IgnoreVerdict::None;
}

}  // namespace

IgnoreFile parseIgnoreFile(const std::string& base, std::string_view text) {
    IgnoreFile file;
    file.base = base;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(from, end - from));
        from = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // Blanks at the end do not count, unless a backslash keeps the last one.
        while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
            line.pop_back();
        IgnoreRule rule;
        if (!line.empty() && line[0] == '!') {
            rule.negated = true;
            line.erase(0, 1);
        }
        if (!line.empty() && line.back() == '/') {
            rule.directoryOnly = true;
            line.pop_back();
        }
        // Tested once the final "/" is gone, so "build/" still matches by name at any depth, while
        // "/build" and "src/build" are tied to base. The leading "/" then goes, as it would add an
        // empty segment.
        rule.anchored = line.find('/') != std::string::npos;
        if (rule.anchored && line[0] == '/') line.erase(0, 1);
        // A lone "!" or "/" leaves no pattern.
        if (line.empty()) continue;
        rule.segments = segmentsOf(line);
        file.rules.push_back(std::move(rule));
    }
    return file;
}

IgnoreVerdict verdictOf(const IgnoreFile& file, std::string_view relative, bool isDirectory) {
    std::vector<std::string> components;
    std::string name;
    // With "*.log" followed by "!keep.log", keep.log meets the negated rule first and is Included.
    for (auto it = file.rules.rbegin(); it != file.rules.rend(); ++it) {
        const IgnoreRule& rule = *it;
        if (rule.directoryOnly && !isDirectory) continue;
        bool matched;
        if (rule.anchored) {
            if (components.empty()) components = segmentsOf(relative);
            matched = segmentsMatch(rule.segments, components);
        } else {
            // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole path is the name.
            if (name.empty()) name = std::string(relative.substr(relative.rfind('/') + 1));
            matched = wildcardMatches(rule.segments[0], name);
        }
        if (matched) return rule.negated ? IgnoreVerdict::Included : IgnoreVerdict::Ignored;
    }
    return IgnoreVerdict::None;
}

bool isIgnored(const IgnoreScope& scope, std::string_view hostPath, bool isDirectory) {
    IgnoreVerdict v = verdictIn(scope.dotIgnores, hostPath, isDirectory);
    if (v == IgnoreVerdict::None) v = verdictIn(scope.gitIgnores, hostPath, isDirectory);
    // Asked last, so a "!" rule in an ignore file that matches the entry overrides the exclude
    // file.
    if (v == IgnoreVerdict::None && scope.gitExclude) {
        const IgnoreFile& exclude = *scope.gitExclude;
        if (hostPath.substr(0, exclude.base.size()) == exclude.base)
            v = verdictOf(exclude, hostPath.substr(exclude.base.size()), isDirectory);
    }
    return v == IgnoreVerdict::Ignored;
}

}  // namespace tvx
