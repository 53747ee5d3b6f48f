#include "engine/ignore.h"

#include "platform/host.h"

namespace tvx {

namespace {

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

// Pattern segments from i on against path components from j on.
bool segmentsMatch(const std::vector<std::string>& pattern, std::size_t i, const std::vector<std::string>& path,
                   std::size_t j) {
    if (i == pattern.size()) return j == path.size();
    if (pattern[i] == "**") {
        if (i + 1 == pattern.size()) return j < path.size();  // "x/**": everything inside x, not x
        for (std::size_t k = j; k <= path.size(); ++k)
            if (segmentsMatch(pattern, i + 1, path, k)) return true;
        return false;
    }
    return j < path.size() && wildcardMatches(pattern[i], path[j]) && segmentsMatch(pattern, i + 1, path, j + 1);
}

IgnoreVerdict verdictIn(const std::vector<std::shared_ptr<const IgnoreFile>>& files, std::string_view hostPath,
                        bool isDirectory) {
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const IgnoreFile& file = **it;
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
        rule.anchored = line.find('/') != std::string::npos;
        if (rule.anchored && line[0] == '/') line.erase(0, 1);
        if (line.empty()) continue;
        rule.segments = segmentsOf(line);
        file.rules.push_back(std::move(rule));
    }
    return file;
}

IgnoreVerdict verdictOf(const IgnoreFile& file, std::string_view relative, bool isDirectory) {
    std::vector<std::string> components;
    std::string name;
    for (auto it = file.rules.rbegin(); it != file.rules.rend(); ++it) {
        const IgnoreRule& rule = *it;
        if (rule.directoryOnly && !isDirectory) continue;
        bool matched;
        if (rule.anchored) {
            if (components.empty()) components = segmentsOf(relative);
            matched = segmentsMatch(rule.segments, 0, components, 0);
        } else {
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
    if (v == IgnoreVerdict::None && scope.gitExclude) {
        const IgnoreFile& exclude = *scope.gitExclude;
        if (hostPath.substr(0, exclude.base.size()) == exclude.base)
            v = verdictOf(exclude, hostPath.substr(exclude.base.size()), isDirectory);
    }
    return v == IgnoreVerdict::Ignored;
}

}  // namespace tvx
