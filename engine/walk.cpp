#include "engine/walk.h"

#include <vector>

#include "engine/startpath.h"
#include "platform/host.h"

namespace tvx {

namespace {

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

WalkStatus walkSearchArea(const std::string& startPath, SearchArea area, FileVisitor& visitor) {
    std::string start = fullPath(startPath);
    // A typed start path is in upper case; walking its host letter case instead names every
    // file as the host does, so each open finds it at once and hits show the real names.
    std::string host = hostPathOf(start);
    if (!host.empty() && area != SearchArea::WholeDrive) {
        bool slash = !start.empty() && start.back() == '\\';
        start = programPathOf(host);
        if (slash && start.back() != '\\') start += '\\';
    }
    switch (area) {
    case SearchArea::StartDirectory: return walkDirectory(start, false, visitor);
    case SearchArea::WithSubdirectories: return walkDirectory(start, true, visitor);
    case SearchArea::WholeDrive: return walkDirectory(start.substr(0, 2) + "\\", true, visitor);
    default: return WalkStatus::Completed;
    }
}

WalkStatus walkDirectory(const std::string& directory, bool descend, FileVisitor& visitor) {
    std::string dir = directory;
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    // Paths are held in 80 characters: a directory whose own path passes that has no file
    // that could be named, and nothing below it is entered.
    if (dir.size() > static_cast<std::size_t>(MaxPathLength)) return WalkStatus::Completed;

    // File pass: hidden and system entries are never listed with this mask. Its listing
    // holds exactly the directories that the directory pass (mask: directory only) would
    // give, in the same order, so they are kept from it rather than listed a second time.
    std::vector<std::string> pending;
    FindState find;
    DirEntry entry;
    for (bool found = findFirst(dir + "*.*", AttrReadOnly | AttrDirectory | AttrArchive, find, entry); found;
         found = findNext(find, entry)) {
        if (entry.attr & AttrDirectory) {
            if (descend && !isDotEntry(entry.name)) pending.push_back(entry.name);
            continue;
        }
        WalkStatus status = visitor.visitFile(dir, entry.name);
        if (status != WalkStatus::Completed) return status;
    }
    find = FindState{};  // the listing is not needed while the subdirectories are walked
    if (!descend) return WalkStatus::Completed;

    // Directory pass: the subdirectories in the order found, entered after all files.
    for (const std::string& name : pending) {
        WalkStatus status = walkDirectory(dir + name + "\\", true, visitor);
        if (status != WalkStatus::Completed) return status;
    }
    return WalkStatus::Completed;
}

}  // namespace tvx
