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
WalkStatus walkHostDirectory(DirectoryPaths dir, const WalkKey& key, bool descend, FileVisitor& visitor) {
    // File pass: system entries are never listed with this mask; hidden ones are, for the
    // visitor to judge. Its listing holds exactly the directories that the directory pass
    // (mask: directory only) would give, in the same order, so they are kept from it
    // rather than listed a second time.
    struct Pending {
        std::string name;
        std::uint32_t index;  // in the listing
    };
    std::vector<Pending> pending;
    std::size_t asked = 0;  // pending[0, asked) are told to listAhead
    const auto tell = [&](const Pending& p) {
        WalkKey sub = key;
        sub.push_back(p.index);
        return visitor.listAhead(dir.hostOf(p.name + "/"), sub);
    };
    FindState find;
    DirEntry entry;
    // The files are taken as their directory entries type them: opening each finds out the rest.
    bool found = false;
    if (!visitor.takeListing(dir.host, key, find, entry, found)) {
        do {
            found = listForWalk(dir.host, find, entry);
        } while (find.noDescriptor && visitor.freeDescriptors());
    }
    if (find.refused) visitor.onDirectoryRefused(dir);
    dir.held = find.directory;
    if (found) visitor.onDirectoryListed(dir, find.entries);
    for (; found; found = findNext(find, entry)) {
        if (!visitor.takesEntry(dir, entry)) continue;
        if (entry.attr & AttrDirectory) {
            if (descend && !isDotEntry(entry.name) && visitor.entersDirectory(entry.name)) {
                pending.push_back({entry.name, static_cast<std::uint32_t>(find.next - 1)});
                if (asked + 1 == pending.size() && tell(pending.back())) ++asked;
            }
            continue;
        }
        WalkStatus status = visitor.visitFile(dir, entry);
        if (status != WalkStatus::Completed) return status;
    }
    find = FindState{};  // the listing is not needed while the subdirectories are walked
    visitor.letGoOf(std::move(dir.held));
    if (!descend) return WalkStatus::Completed;

    // Directory pass: the subdirectories in the order found, entered after all files.
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const Pending& p = pending[k];
        if (asked <= k) asked = k + 1;  // entered now: listed on this thread if not ahead
        while (asked < pending.size() && tell(pending[asked])) ++asked;
        // A listing made ahead may have made way for one the walk comes to sooner.
        if (k + 1 < asked) tell(pending[k + 1]);
        DirectoryPaths sub{dir.hostOf(p.name + "/"), dir.shown + shownName(p.name) + "\\"};
        sub.ignores = dir.ignores;
        WalkKey subKey = key;
        subKey.push_back(p.index);
        WalkStatus status = walkHostDirectory(std::move(sub), subKey, true, visitor);
        if (status != WalkStatus::Completed) return status;
    }
    return WalkStatus::Completed;
}

}  // namespace

bool listForWalk(const HostPath& hostDirectory, FindState& find, DirEntry& first, ListingDetail detail,
                 std::atomic<std::uint32_t>* progress) {
    return findFirstIn(hostDirectory, "*.*", AttrReadOnly | AttrHidden | AttrDirectory | AttrArchive, find, first,
                       detail, progress);
}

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
    return walkHostDirectory(directoryPathsOf(host), WalkKey{}, area != SearchArea::StartDirectory, visitor);
}

}  // namespace tvx
