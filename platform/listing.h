// Directory listing in the program's terms: entries with DOS attributes, in name order,
// and the listed directory held open so that its files open relative to it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace tvx {

using FilePos = std::int64_t;  // every file position and size is 64-bit

enum : std::uint8_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolume = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
};

struct DirEntry {
    std::string name;  // the real name (its letter case kept)
    std::uint8_t attr = 0;
    FilePos size = 0;
    bool link = false;  // a symbolic link (attr and size are those of what it points to)
};

// A listed directory held open, so that its files are opened relative to it without
// their paths being looked up again. Closed when the last holder lets it go.
class HeldDirectory {
public:
    explicit HeldDirectory(int fd) : fd_(fd) {}
    ~HeldDirectory();
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;
    int fd() const { return fd_; }
    // The descriptor, no longer closed by this.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

struct FindState {
    std::vector<DirEntry> entries;  // matching entries in directory order
    std::size_t next = 0;
    std::shared_ptr<const HeldDirectory> directory;  // the directory listed by findFirstIn
    // The directory could not be listed (no permission, gone, a path past the host's
    // limit), or its entries could not be looked at: what it holds is not known.
    bool refused = false;
    // Refused because the process (or the host) had no file descriptor free: once one is
    // freed the listing may well work.
    bool noDescriptor = false;
};

// How much a listing finds out of each entry. Full: everything. ForSearch: a regular file as the directory entry's type says it is, without
// its size (-1) or read-only bit; whether it is still one and may be read is left to its
// opening (openFileIn), which a search makes anyway. Every other entry as Full.
// SizedForSearch: as ForSearch, with a regular file's size where a look at it finds one
// (-1 where it does not: the entry is listed exactly as ForSearch lists it), for the first
// MostSizedFiles regular files: the lookups of a huge directory would hold up whoever
// waits for its listing longer than they spare it.
enum class ListingDetail : std::uint8_t { Full, ForSearch, SizedForSearch };
constexpr std::size_t MostSizedFiles = 4096;
// A name against a shell wildcard pattern as the host matches them (fnmatch): * and ?,
// [...] classes, \ escaping the next character; a leading period is an ordinary character.
bool wildcardMatches(const std::string& pattern, const std::string& name);

// The entries of a directory given by its host path that match a name pattern ("*.*"),
// names as the host has them, whatever bytes they hold. Entries whose hidden, system or
// directory bits are not in mask are skipped. "." and ".." come first in a subdirectory.
// A failed find is simply "no entry" (and state.refused).
// progress, when given, is moved on as the listing goes (each block of entries read, each
// entry looked at), for a thread that waits for it to tell a listing going on from one whose
// thread is held up.
bool findFirstIn(const HostPath& hostDir, const std::string& namePattern, std::uint8_t mask,
                 FindState& state, DirEntry& entry, ListingDetail detail = ListingDetail::Full,
                 std::atomic<std::uint32_t>* progress = nullptr);
bool findNext(FindState& state, DirEntry& entry);  // the listing's next entry

}  // namespace tvx
