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

// The walk itself, by host path: a hit keeps the host path of its file, so a name that the
// program's path form cannot hold (a "\" or a control character in it) is still opened
// as itself and never through its C:\ form, which could name another file.
void walkHostDirectory(const DirectoryPaths& dir, bool descend, int& status) {
    status = WalkCompleted;
    // Paths are held in 80 characters: a directory whose own path passes that has no file
    // that could be named, and nothing below it is entered.
    if (dir.shown.size() > MaxPathLength) return;

    // File pass: hidden and system entries are never listed with this mask. Its listing
    // holds exactly the directories that the directory pass (mask: directory only) would
    // give, in the same order, so they are kept from it rather than listed a second time.
    std::vector<std::string> pending;
    FindState find;
    DirEntry entry;
    for (bool found = findFirstIn(dir.host, "*.*", AttrReadOnly | AttrDirectory | AttrArchive, find, entry); found;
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
        walkHostDirectory({dir.host + name + "/", dir.shown + shownName(name) + "\\"}, true, status);
        if (status > WalkCompleted) return;
    }
}

}  // namespace

WalkStatus walkSearchArea() {
    // A blank start path is the current directory by its host path; a start path that
    // cannot be named (fullPath gives "") walks nothing rather than a wider area.
    std::string host;
    if (searchSpecs.searchArea == 2) {
        std::string start = fullPath(searchSpecs.startPath);
        host = hostPathOf(start.empty() ? "C:\\" : start.substr(0, 2) + "\\");
    } else if (startDirectoryNamed(searchSpecs.startPath)) {
        host = searchSpecs.startPath.empty() ? currentHostDirectory() : hostPathOf(fullPath(searchSpecs.startPath));
    }
    int status = WalkCompleted;
    if (!host.empty() && searchSpecs.searchArea >= 0 && searchSpecs.searchArea <= 2)
        walkHostDirectory(directoryPathsOf(host), searchSpecs.searchArea != 0, status);
    return static_cast<WalkStatus>(status);
}

void walkDirectory(const std::string& directory, bool descend, int& status) {
    status = WalkCompleted;
    std::string host = hostPathOf(directory);
    if (!host.empty()) walkHostDirectory(directoryPathsOf(host), descend, status);
}

}  // namespace tvx
