// The file-choice step: before a file is read (or a directory entered), which of the
// walk's entries a search leaves out by its rules (hidden names, symbolic links, ignore
// files), and how a taken file is read (compressed or not). Pure decisions on what the
// listing gives, so they are the same whichever thread walks; each rule's count is kept.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ignore.h"
#include "engine/search_options.h"
#include "platform/host.h"
#include "platform/streams.h"

namespace tvx {

struct FileSelector;
struct DirectoryPaths;

// What the rules left out, and what a file's reading ran into.
enum class LeftOutRule : std::uint8_t {
    Binary,     // a NUL byte: in the first block, not searched; later, searched up to it
    Ignored,    // by an ignore file (or a work tree's .git)
    Hidden,     // a name beginning with a period
    Link,       // a symbolic link to a file
    Damaged,    // a compressed stream that ends early or is none: searched up to there
    OverLimit,  // a compressed stream that expands past its limit: searched up to there
};
constexpr int LeftOutRuleCount = 6;

struct LeftOutCounts {
    std::array<std::int64_t, LeftOutRuleCount> counts{};
    void add(LeftOutRule rule) { ++counts[static_cast<int>(rule)]; }
    std::int64_t of(LeftOutRule rule) const { return counts[static_cast<int>(rule)]; }
    bool any() const;
    void addAll(const LeftOutCounts& other);
};

// "412 binary, 1,206 ignored, 3 hidden": the rules that left something out, in the order
// above, thousands grouped by commas; "" when none did. Within room characters: the rules
// that do not fit are left off whole, behind ", ..." ("..." when not even the first fits).
std::string leftOutSummary(const LeftOutCounts& counts, std::size_t room = std::string::npos);

// The rules in a few words, for the screens: "binary, ignored, hidden, links; compressed
// read as text" ("nothing" when no rule leaves anything out).
std::string rulesInWords(const FileChoiceRules& rules);

// The rules of one search.
class FileChoice {
public:
    FileChoice() = default;
    explicit FileChoice(const FileChoiceRules& rules) : rules_(rules) {}
    const FileChoiceRules& rules() const { return rules_; }

    // A directory just listed: the ignore files it holds on top of those in force in its
    // parent (null for the start directory, whose parents' files are looked up).
    // Null when the rules read no ignore files.
    std::shared_ptr<const IgnoreScope> scopeOf(const DirectoryPaths& directory,
                                               const std::shared_ptr<const IgnoreScope>& parent,
                                               const std::vector<DirEntry>& entries) const;
    // Whether an entry of the listing is left out, and by which rule; wanted says whether
    // the file selection takes a file of that name (a directory: whether it is entered).
    // A hidden file is taken when a pattern of the file spec that begins with a period names it.
    bool leftOut(const DirectoryPaths& directory, const DirEntry& entry, const FileSelector& selection,
                 LeftOutRule& rule) const;
    // How a taken file is read.
    Compression compressionOf(const std::string& name) const {
        return rules_.decompress ? compressionOfName(name) : Compression::None;
    }

private:
    FileChoiceRules rules_;
};

}  // namespace tvx
