// The directory walk: every file of the search area, handed in order to a visitor.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ignore.h"
#include "engine/search_options.h"
#include "platform/host.h"

namespace tvx {

enum class WalkStatus {
    Completed,
    Stopped,  // the visitor was told to stop (Esc)
    Failed,   // a file could not be read or closed
};

// A directory of the walk by its two names: the host path that opens its files, and its
// path as the program shows it (the C:\ form of shownPathOf). Both end in a separator.
struct DirectoryPaths {
    HostPath host;      // "/home/user/"
    std::string shown;  // "C:\home\user\"
    // The directory as its listing holds it open, while the walk visits its files: they
    // are opened relative to it. None: they are opened by host path.
    std::shared_ptr<const HeldDirectory> held = nullptr;
    // The ignore files in force in it, as the visitor derived them (onDirectoryListed).
    std::shared_ptr<const IgnoreScope> ignores = nullptr;

    // The host path of a file or directory in it.
    HostPath hostOf(const std::string& name) const { return HostPath(host.text() + name); }
};
DirectoryPaths directoryPathsOf(const HostPath& hostDirectory);

// The place of a directory in the walk's order: the index of each directory's entry in its
// parent's listing, from the start directory (the empty key) down. Keys compare as the walk
// comes to their directories: a directory before those below it, those in listing order.
using WalkKey = std::vector<std::uint32_t>;

// Called for each file of the walk; anything but Completed ends the walk at every level.
class FileVisitor {
public:
    virtual ~FileVisitor() = default;
    // entry.name is the directory entry's name, as the host has it; entry.size the file's
    // size when its listing looked it up, else -1.
    virtual WalkStatus visitFile(const DirectoryPaths& directory, const DirEntry& entry) = 0;
    // Whether the walk goes into the subdirectory of this name.
    virtual bool entersDirectory(const std::string& name) {
        (void)name;
        return true;
    }
    // A directory of the walk that could not be listed: nothing in it is visited.
    virtual void onDirectoryRefused(const DirectoryPaths& directory) { (void)directory; }
    // A directory just listed (its entries, hidden ones among them), before any entry is
    // looked at: what the visitor derives from the listing goes into directory (its
    // ignores start as its parent's; the start directory's as null).
    virtual void onDirectoryListed(DirectoryPaths& directory, const std::vector<DirEntry>& entries) {
        (void)directory;
        (void)entries;
    }
    // Whether the walk takes an entry at all, before the visit of a file or the question
    // whether to enter a directory: by default every entry but a hidden one.
    virtual bool takesEntry(const DirectoryPaths& directory, const DirEntry& entry) {
        (void)directory;
        return !(entry.attr & AttrHidden);
    }
    // The walk is through with the files of a directory: what it holds of it (its last
    // holder closes it) is the visitor's to let go of.
    virtual void letGoOf(std::shared_ptr<const HeldDirectory> held) { (void)held; }
    // A directory could not be listed for want of a file descriptor: true when the visitor
    // has closed some of its own (the listing is then tried again).
    virtual bool freeDescriptors() { return false; }
    // A subdirectory the walk will enter (by host path, ending in a separator, and its place
    // in the walk): a visitor may have it listed ahead, on another thread, with listForWalk.
    // The walk tells them in the order it enters them, from when its parent is listed, while
    // the answer is true (listed ahead); after a false, the rest are told again before each
    // one is entered, and the one after the directory entered once more.
    virtual bool listAhead(const HostPath& host, const WalkKey& key) {
        (void)host;
        (void)key;
        return false;
    }
    // When the walk enters a directory (every directory before it in the walk is behind it):
    // its listing made ahead, as listForWalk gives it (true, with find, first and found set;
    // its files may carry their sizes as well), or false, and the walk lists it itself.
    virtual bool takeListing(const HostPath& host, const WalkKey& key, FindState& find, DirEntry& first,
                             bool& found) {
        (void)host;
        (void)key;
        (void)find;
        (void)first;
        (void)found;
        return false;
    }
};

// The listing of a directory as the walk takes it: every entry but system ones (the
// visitor judges hidden ones), files typed as their directory entries say; the first in first.
bool listForWalk(const HostPath& hostDirectory, FindState& find, DirEntry& first,
                 ListingDetail detail = ListingDetail::ForSearch, std::atomic<std::uint32_t>* progress = nullptr);

// Walks the start directory (a start path as typed, see startDirectoryOf; blank: the
// current directory by its host path), the tree below it or its whole drive. A start
// path that names no directory walks nothing rather than a wider area.
WalkStatus walkSearchArea(const std::string& startPath, SearchArea area, FileVisitor& visitor);

}  // namespace tvx
