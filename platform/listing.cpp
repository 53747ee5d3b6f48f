// Directory listing with DOS attributes.
#include "platform/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ascii.h"
#include "platform/mounts.h"
#include "platform/paths.h"

namespace tvx {

namespace {

// DOS-style name pattern, letter case ignored: ? one character, * any run; "*.*" and
// "*" match every name, and "NAME.*" also matches NAME without an extension.
bool matchFrom(const std::string& pat, std::size_t p, const char* name) {
    for (; p < pat.size(); ++p, ++name) {
        if (pat[p] == '*') {
            for (const char* rest = name;; ++rest) {
                if (matchFrom(pat, p + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name) return pat.compare(p, std::string::npos, ".*") == 0;
        if (pat[p] != '?' && upperAscii(pat[p]) != upperAscii(*name)) return false;
    }
    return *name == '\0';
}

bool matchesPattern(const std::string& pattern, const char* name) {
    if (pattern == "*.*" || pattern == "*") return true;
    return matchFrom(pattern, 0, name);
}

// Attribute byte and size of one entry of the directory open as dfd. An entry that cannot
// be looked at (the directory lacks search permission) is a system entry, and refused says so.
// Files and directories without read permission are listed as such: it is their open that
// fails, and a search counts them as not searched.
void describeEntry(int dfd, const HostPath& hostDir, dev_t dirDev, const char* name, unsigned char type,
                   ListingDetail detail, DirEntry& entry, bool& refused) {
    entry.attr = 0;
    entry.size = 0;
    if (name[0] == '.') entry.attr |= AttrHidden;
    struct stat st;
    if (detail != ListingDetail::Full && type == DT_REG) {
        entry.attr |= AttrArchive;
        entry.size = -1;
        if (detail == ListingDetail::SizedForSearch && fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            entry.size = st.st_size;
        return;
    }
    if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == EACCES) refused = true;
        entry.attr |= AttrSystem;
        return;
    }
    bool link = S_ISLNK(st.st_mode);
    entry.link = link;
    if (link && fstatat(dfd, name, &st, 0) != 0) {  // a dangling link
        entry.attr |= AttrSystem;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        entry.attr |= AttrDirectory;
        // Links to directories are never entered, so the walk cannot loop.
        if (link || (st.st_dev != dirDev && isPseudoMount(joinHost(hostDir, name)))) entry.attr |= AttrSystem;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        entry.attr |= AttrSystem;
        return;
    }
    entry.size = st.st_size;
    entry.attr |= AttrArchive;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) entry.attr |= AttrReadOnly;
    if (link && st.st_dev != dirDev && onPseudoFileSystem(joinHost(hostDir, name))) entry.attr |= AttrSystem;
}

bool wanted(std::uint8_t attr, std::uint8_t mask) {
    return (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~mask) == 0;
}

}  // namespace

bool wildcardMatches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

bool findFirstIn(const HostPath& hostPath, const std::string& namePattern, std::uint8_t mask,
                 FindState& state, DirEntry& entry, ListingDetail detail, std::atomic<std::uint32_t>* progress) {
    const auto moved = [progress] {
        if (progress) progress->fetch_add(1, std::memory_order_relaxed);
    };
    state.entries.clear();
    state.next = 0;
    state.refused = false;
    state.noDescriptor = false;
    state.directory.reset();
    if (namePattern.empty()) return false;

    const std::string& hostDir = hostPath.text();
    // Read with getdents64 into a buffer of its own: the descriptor that reads the entries
    // is the one held for the opening of the files.
    const int dfd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        state.refused = true;
        state.noDescriptor = errno == EMFILE || errno == ENFILE;
        return false;
    }
    HeldDirectory held(dfd);  // closed on every way out, unless handed to state
    struct stat dirStat;
    if (fstat(dfd, &dirStat) != 0) {
        state.refused = true;
        return false;
    }
    const bool pseudoDir = openOnPseudoFileSystem(dfd);

    std::vector<std::pair<std::string, unsigned char>> names;  // and their types
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t got = getdents64(dfd, buffer, sizeof buffer);
        if (got <= 0) break;  // the end, or an error that ends the listing there, as readdir does
        moved();
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            if (!matchesPattern(namePattern, e->d_name)) continue;
            names.emplace_back(e->d_name, e->d_type);
        }
    }
    std::sort(names.begin(), names.end());

    if (hostDir != "/") {
        for (const char* dot : {".", ".."}) {
            DirEntry special{dot, AttrDirectory, 0};
            if (matchesPattern(namePattern, dot) && wanted(special.attr, mask))
                state.entries.push_back(special);
        }
    }
    std::size_t sized = 0;  // regular files looked up for their size
    for (const auto& [name, type] : names) {
        moved();
        DirEntry e;
        e.name = name;
        const bool sizes = detail == ListingDetail::SizedForSearch && type == DT_REG && sized++ < MostSizedFiles;
        describeEntry(dfd, hostPath, dirStat.st_dev, name.c_str(), type,
                      detail == ListingDetail::SizedForSearch && !sizes ? ListingDetail::ForSearch : detail, e,
                      state.refused);
        if (pseudoDir) e.attr |= AttrSystem;
        if (!wanted(e.attr, mask)) continue;
        state.entries.push_back(std::move(e));
    }
    // The directory stays open for the opening of its files.
    state.directory = std::make_shared<const HeldDirectory>(dfd);
    held.release();
    return findNext(state, entry);
}

bool findNext(FindState& state, DirEntry& entry) {
    if (state.next >= state.entries.size()) return false;
    entry = state.entries[state.next++];
    return true;
}

HeldDirectory::~HeldDirectory() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace tvx
