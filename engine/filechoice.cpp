/*
 * Decides which directory entries a search passes over, and puts the rules and the counts of what
 * was left out into words. Going down the tree, scopeOf works out the ignore rules for a directory
 * from its parent's scope and its own listing, and leftOut then tests single entries, reading that
 * scope through directory.ignores. Scopes are shared as const between directories: one that adds
 * nothing hands on its parent's, one with ignore files or a .git of its own gets an extended copy.
 */
#include "engine/filechoice.h"

#include "engine/patterns.h"
#include "engine/walk.h"

namespace tvx {

namespace {

constexpr std::size_t IgnoreFileLimit = 1 << 20;  // a longer ignore file is not read
const std::string GitDirectory = ".git", GitIgnoreName = ".gitignore", DotIgnoreName = ".ignore";

// Null stands both for a file that could not be read and for one without rules, so a scope's lists
// only ever gain files that have some.
std::shared_ptr<const IgnoreFile> readIgnoreFile(const HeldDirectory* held, const std::string& base,
                                                 const std::string& name) {
    std::string text;
    if (!readSmallFileIn(held, name, HostPath(base + name), IgnoreFileLimit, text)) return nullptr;
    auto file = std::make_shared<IgnoreFile>(parseIgnoreFile(base, text));
    if (file->rules.empty()) return nullptr;
    return file;
}

// A directory that is the top of a git work tree: its .gitignore files start afresh.
void enterWorkTree(IgnoreScope& scope, const std::string& base) {
    // Only the git rules of an enclosing tree are dropped; dotIgnores stay in force. gitExclude is
    // overwritten even with null, so an outer tree's exclude file does not carry over.
    scope.gitIgnores.clear();
    scope.inGitTree = true;
    scope.gitExclude = readIgnoreFile(nullptr, base + GitDirectory + "/info/", "exclude");
    if (scope.gitExclude) {
        // Its patterns count from the work tree's top, not from .git/info.
        auto exclude = std::make_shared<IgnoreFile>(*scope.gitExclude);
        // The parsed file is held as const, hence the copy whose base can be changed.
        exclude->base = base;
        scope.gitExclude = exclude;
    }
}

void addIgnoreFiles(IgnoreScope& scope, const HeldDirectory* held, const std::string& base, bool gitIgnore,
                    bool dotIgnore) {
    // Outside a work tree a .gitignore counts for nothing. Files are appended from the outermost
    // directory inwards.
    if (gitIgnore && scope.inGitTree)
        if (auto file = readIgnoreFile(held, base, GitIgnoreName)) scope.gitIgnores.push_back(file);
    if (dotIgnore)
        if (auto file = readIgnoreFile(held, base, DotIgnoreName)) scope.dotIgnores.push_back(file);
}

// The ignore files of the start directory's parents, from the root down.
IgnoreScope parentsScope(const std::string& start) {
    IgnoreScope scope;
    // The start directory itself is not visited, as scopeOf adds its files from the listing:
    // "/home/u/src/" gives the bases "/", "/home/" and "/home/u/", and the final slash fails cut +
    // 1 < size.
    for (std::size_t cut = start.find('/'); cut != std::string::npos && cut + 1 < start.size();
         cut = start.find('/', cut + 1)) {
        const std::string base = start.substr(0, cut + 1);
        if (entryExists(HostPath(base + GitDirectory))) enterWorkTree(scope, base);
        addIgnoreFiles(scope, nullptr, base, entryExists(HostPath(base + GitIgnoreName)),
                       entryExists(HostPath(base + DotIgnoreName)));
    }
    return scope;
}

std::string grouped(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one at k = 1 and
        // k = 4, giving 1,234,567.
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

}  // namespace

bool LeftOutCounts::any() const {
    for (std::int64_t n : counts)
        if (n > 0) return true;
    return false;
}

void LeftOutCounts::addAll(const LeftOutCounts& other) {
    for (int k = 0; k < LeftOutRuleCount; ++k) counts[k] += other.counts[k];
}

std::string leftOutSummary(const LeftOutCounts& counts, std::size_t room) {
    static const char* const Names[LeftOutRuleCount] = {"binary", "ignored", "hidden", "links", "damaged",
                                                        "over the expansion limit"};
    static const std::string More = ", ...";
    int last = -1;
    for (int k = 0; k < LeftOutRuleCount; ++k)
        if (counts.counts[k] != 0) last = k;
    std::string out;
    for (int k = 0; k <= last; ++k) {
        if (counts.counts[k] == 0) continue;
        // The longer text is built aside, so that out is still intact if it does not fit. With
        // 1200 binary, 3 hidden and room 20, "1,200 binary" passes (12 + 5), the full 22
        // characters do not, and the result is "1,200 binary, ...".
        std::string next = out.empty() ? std::string() : out + ", ";
        // Only "links" is a noun among the rules' words: one of them is "1 link".
        next += grouped(counts.counts[k]) + " " + (counts.counts[k] == 1 && k == static_cast<int>(LeftOutRule::Link) ? "link" : Names[k]);
        // Room is kept for the mark of what is left off, unless nothing would be.
        if (next.size() + (k == last ? 0 : More.size()) > room) return out.empty() ? More.substr(2) : out + More;
        out = std::move(next);
    }
    return out;
}

std::string rulesInWords(const FileChoiceRules& rules) {
    std::string out;
    auto add = [&out](bool on, const char* word) {
        if (!on) return;
        if (!out.empty()) out += ", ";
        out += word;
    };
    add(rules.skipBinary, "binary");
    add(rules.ignoreFiles, "ignored");
    // The words name what is left out, so the two flags that let entries in are negated.
    add(!rules.includeHidden, "hidden");
    add(!rules.followLinks, "links");
    if (out.empty()) out = "nothing";
    return out + (rules.decompress ? "; compressed read as text" : "; compressed read as stored");
}

std::shared_ptr<const IgnoreScope> FileChoice::scopeOf(const DirectoryPaths& directory,
                                                       const std::shared_ptr<const IgnoreScope>& parent,
                                                       const std::vector<DirEntry>& entries) const {
    if (!rules_.ignoreFiles) return nullptr;
    bool workTree = false, gitIgnore = false, dotIgnore = false;
    for (const DirEntry& e : entries) {
        // No directory test here: in linked work trees and submodules .git is a plain file.
        if (e.name == GitDirectory) workTree = true;
        else if (e.name == GitIgnoreName && !(e.attr & AttrDirectory)) gitIgnore = true;
        else if (e.name == DotIgnoreName && !(e.attr & AttrDirectory)) dotIgnore = true;
    }
    if (parent && !workTree && !gitIgnore && !dotIgnore) return parent;
    // Without a parent scope the directories above are read from disk. The result is then non-null
    // even when nothing was found, so subdirectories do not repeat that reading.
    auto scope = std::make_shared<IgnoreScope>(parent ? *parent : parentsScope(directory.host.text()));
    // Must come before addIgnoreFiles, since it clears gitIgnores and sets inGitTree, which this
    // directory's own .gitignore depends on.
    if (workTree) enterWorkTree(*scope, directory.host.text());
    addIgnoreFiles(*scope, directory.held.get(), directory.host.text(), gitIgnore, dotIgnore);
    return scope;
}

bool FileChoice::leftOut(const DirectoryPaths& directory, const DirEntry& entry, const FileSelector& selection,
                         LeftOutRule& rule) const {
    // The first rule that applies decides what the entry is counted under, and rule is written
    // only when the result is true. A hidden file passes if the selection names it, a hidden
    // directory does not.
    const bool isDirectory = (entry.attr & AttrDirectory) != 0;
    if (!entry.name.empty() && entry.name[0] == '.' && !rules_.includeHidden &&
        (isDirectory || !specNamesHidden(selection, entry.name))) {
        rule = LeftOutRule::Hidden;
        return true;
    }
    if (entry.link && !isDirectory && !rules_.followLinks) {
        rule = LeftOutRule::Link;
        return true;
    }
    // The .git directory is left out here even when hidden entries are included.
    if (rules_.ignoreFiles &&
        ((isDirectory && entry.name == GitDirectory) ||
         (directory.ignores && !directory.ignores->empty() &&
          isIgnored(*directory.ignores, directory.hostOf(entry.name).text(), isDirectory)))) {
        rule = LeftOutRule::Ignored;
        return true;
    }
    return false;
}

}  // namespace tvx
