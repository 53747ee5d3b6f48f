#include "engine/walk.h"

#include <vector>

#include "engine/startpath.h"
#include "platform/host.h"

namespace tvx {

namespace {

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

// The walk itself, by host path: a hit keeps the host path of its file, so a name that the
// program's path form cannot hold (a "\" or a control character in it) is still opened
// as itself and never through its C:\ form, which could name another file.
WalkStatus walkHostDirectory(DirectoryPaths dir, bool descend, FileVisitor& visitor) {
    // File pass: system entries are never listed with this mask; hidden ones are, for the
    // visitor to judge. Its listing holds exactly the directories that the directory pass
    // (mask: directory only) would give, in the same order, so they are kept from it
    // rather than listed a second time.
    std::vector<std::string> pending;
    FindState find;
    DirEntry entry;
    // The files are taken as their directory entries type them: opening each finds out the rest.
    bool found = false;
    do {
        found = findFirstIn(dir.host, "*.*", AttrReadOnly | AttrHidden | AttrDirectory | AttrArchive, find, entry,
                            ListingDetail::ForSearch);
    } while (find.noDescriptor && visitor.freeDescriptors());
    if (find.refused) visitor.onDirectoryRefused(dir);
    dir.held = find.directory;
    if (found) visitor.onDirectoryListed(dir, find.entries);
    for (; found; found = findNext(find, entry)) {
        if (!visitor.takesEntry(dir, entry)) continue;
        if (entry.attr & AttrDirectory) {
            if (descend && !isDotEntry(entry.name) && visitor.entersDirectory(entry.name)) pending.push_back(entry.name);
            continue;
        }
        WalkStatus status = visitor.visitFile(dir, entry.name);
        if (status != WalkStatus::Completed) return status;
    }
    find = FindState{};  // the listing is not needed while the subdirectories are walked
    dir.held.reset();
    if (!descend) return WalkStatus::Completed;

    // Directory pass: the subdirectories in the order found, entered after all files.
    for (const std::string& name : pending) {
        DirectoryPaths sub{dir.hostOf(name + "/"), dir.shown + shownName(name) + "\\"};
        sub.ignores = dir.ignores;
        WalkStatus status = walkHostDirectory(std::move(sub), true, visitor);
        if (status != WalkStatus::Completed) return status;
    }
    return WalkStatus::Completed;
}

}  // namespace

DirectoryPaths directoryPathsOf(const HostPath& hostDirectory) {
    const std::string& host = hostDirectory.text();
    DirectoryPaths d{HostPath(host.empty() || host.back() != '/' ? host + '/' : host), shownPathOf(hostDirectory)};
    if (d.shown.empty() || d.shown.back() != '\\') d.shown += '\\';
    return d;
}

WalkStatus walkSearchArea(const std::string& startPath, SearchArea area, FileVisitor& visitor) {
    HostPath host;
    if (area == SearchArea::WholeDrive) {
        const std::string start = fullPath(startPath).text();
        host = hostPathOf(ProgramPath(start.empty() ? "C:\\" : start.substr(0, 2) + "\\"));
    } else if (startDirectoryNamed(startPath)) {
        host = startDirectoryOf(startPath);
    }
    const bool known = area == SearchArea::StartDirectory || area == SearchArea::WithSubdirectories ||
                       area == SearchArea::WholeDrive;
    if (host.empty() || !known) return WalkStatus::Completed;
    return walkHostDirectory(directoryPathsOf(host), area != SearchArea::StartDirectory, visitor);
}

}  // namespace tvx
