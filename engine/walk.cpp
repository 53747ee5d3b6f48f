#include "files/walk.h"

#include <vector>

#include "engine/search_loop.h"
#include "files/startpath.h"
#include "platform/host.h"
#include "shell/settings.h"

namespace tvx {

namespace {

constexpr std::size_t MaxPathLength = 80;

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

WalkStatus walkSearchArea() {
    std::string start = fullPath(searchSpecs.startPath);
    // A typed start path is in upper case; walking its host letter case instead names every
    // file as the host does, so each open finds it at once and hits show the real names.
    std::string host = hostPathOf(start);
    if (!host.empty() && searchSpecs.searchArea != 2) {
        bool slash = !start.empty() && start.back() == '\\';
        start = programPathOf(host);
        if (slash && start.back() != '\\') start += '\\';
    }
    int status = WalkCompleted;
    switch (searchSpecs.searchArea) {
    case 0:
        walkDirectory(start, false, status);
        break;
    case 1:
        walkDirectory(start, true, status);
        break;
    case 2:
        walkDirectory(start.substr(0, 2) + "\\", true, status);
        break;
    default:
        break;
    }
    return static_cast<WalkStatus>(status);
}

void walkDirectory(const std::string& directory, bool descend, int& status) {
    std::string dir = directory;
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    status = WalkCompleted;
    // Paths are held in 80 characters: a directory whose own path passes that has no file
    // that could be named, and nothing below it is entered.
    if (dir.size() > MaxPathLength) return;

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
        bool aborted = false, failed = false;
        considerFile(dir, entry.name, aborted, failed);
        if (failed) {
            status = WalkFailed;
            return;
        }
        if (aborted) {
            status = WalkStopped;
            return;
        }
    }
    find = FindState{};  // the listing is not needed while the subdirectories are walked
    if (!descend) return;

    // Directory pass: the subdirectories in the order found, entered after all files.
    for (const std::string& name : pending) {
        walkDirectory(dir + name + "\\", true, status);
        if (status > WalkCompleted) return;
    }
}

}  // namespace tvx
