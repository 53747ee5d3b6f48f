// Ignore files as git reads them (.gitignore, .git/info/exclude) and as ripgrep reads
// .ignore: which entries of a tree a search leaves out.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

// One line of an ignore file. Its pattern is cut at each "/" into segments matched one
// path component each with the host's wildcard match; a segment "**" stands for any
// number of components (at least one at the pattern's end).
struct IgnoreRule {
    std::vector<std::string> segments;
    bool negated = false;        // "!": what it matches is taken back in
    bool directoryOnly = false;  // a final "/": it matches directories only
    bool anchored = false;       // a "/" before its end: matched from the file's directory, else the name alone
};

// An ignore file of one directory: base is that directory's host path, ending in "/".
struct IgnoreFile {
    std::string base;
    std::vector<IgnoreRule> rules;
};

IgnoreFile parseIgnoreFile(const std::string& base, std::string_view text);

enum class IgnoreVerdict { None, Ignored, Included };
// The last rule of the file that matches the entry decides. relative: its path from base.
IgnoreVerdict verdictOf(const IgnoreFile& file, std::string_view relative, bool isDirectory);

// The ignore files in force in one directory of a walk, the shallowest first: those of
// .ignore, those of .gitignore (inside a git work tree only, from its top down), and the
// work tree's .git/info/exclude. A directory without ignore files shares its parent's.
struct IgnoreScope {
    std::vector<std::shared_ptr<const IgnoreFile>> dotIgnores;
    std::vector<std::shared_ptr<const IgnoreFile>> gitIgnores;
    std::shared_ptr<const IgnoreFile> gitExclude;
    bool inGitTree = false;
    bool empty() const { return dotIgnores.empty() && gitIgnores.empty() && !gitExclude; }
};

// Whether the entry at hostPath is left out: any .ignore before any .gitignore, before the
// exclude file; among files of one kind, the deepest one that has a say.
bool isIgnored(const IgnoreScope& scope, std::string_view hostPath, bool isDirectory);

}  // namespace tvx
