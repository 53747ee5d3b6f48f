// Host services in the program's own terms: DOS-style paths on drive C:, directory
// listing with DOS attributes, existing files opened under one access mode, text output
// streams and the program's own path. This is the only layer that calls POSIX.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tvx {

using FilePos = std::int64_t;  // every file position and size is 64-bit

// ---- Paths ---------------------------------------------------------------
// C:\A\B\NAME is the host path /A/B/NAME; each component resolves to the exact name when
// present, else the first name in byte order equal to it ignoring letter case. Other
// drive letters are drives that are not ready. A host path (isHostPathForm) given where a
// program path is asked for is taken exactly, as hostPathOfTyped takes it.
// A host name holding a "\" has no program path: programPathOf and currentDirectory give
// "" for it, as they do when the current directory is gone.
std::string currentDirectory();                              // e.g. C:\home\user\work (C:\ at /)
std::string currentHostDirectory();                          // e.g. /home/user/work; "" when gone
std::string hostPathOf(const std::string& programPath);      // "" when it cannot be resolved
std::string programPathOf(const std::string& hostPath);      // absolute host path -> C:\...
// The running executable as the kernel resolved it, C:\... ("" when unknown), whatever
// its length. Taken once at start: after the file is replaced, the kernel's name for the
// running program reads "... (deleted)".
std::string ownProgramPath();
std::string homeDirectory();  // the user's home, C:\...; "" if none
std::string homeHostDirectory();  // the same as a host path, /home/user; "" if none

// A path as the user types it. Host paths (/usr/share/doc, ~ and ~/notes for the home,
// ., .., ./sub and ../sub from the current directory) are taken exactly as the host names
// them, with "." and ".." worked out; any other text is a program path (hostPathOf).
// "" when it cannot be resolved (no home, no current directory).
bool isHostPathForm(const std::string& text);
std::string hostPathOfTyped(const std::string& text);
bool isHostDirectory(const std::string& hostPath);  // an existing directory (links followed)

// How a name or a host path is shown on the screen: in the C:\ form, with every "\" inside
// a name, every control character and DEL as a blank, so it takes one cell per byte and
// one row. Only for showing: the host path itself names the file.
std::string shownName(const std::string& name);
std::string shownPathOf(const std::string& hostPath);

// The user's defaults file, a host path: $XDG_CONFIG_HOME/tolvenix/defaults, else
// $HOME/.config/tolvenix/defaults; "" when neither variable holds an absolute path.
std::string userDefaultsPath();
// False only when the host says there is no entry of that path; one that cannot be
// looked into counts as there.
bool entryExists(const std::string& hostPath);

// ---- Directory listing ----------------------------------------------------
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

// pattern: a directory followed by "*.*" (C:\WORK\*.*). Entries whose hidden, system or
// directory bits are not in mask are skipped. "." and ".." come first in a subdirectory.
// A failed find is simply "no entry" (and state.refused).
bool findFirst(const std::string& pattern, std::uint8_t mask, FindState& state, DirEntry& entry);
bool findNext(FindState& state, DirEntry& entry);
// How much a listing finds out of each entry. Full: everything. ForSearch: a regular file as the directory entry's type says it is, without
// its size (-1) or read-only bit; whether it is still one and may be read is left to its
// opening (openFileIn), which a search makes anyway. Every other entry as Full.
enum class ListingDetail : std::uint8_t { Full, ForSearch };
// The same for a directory given by its host path and a name pattern ("*.*"). Names are
// listed as the host has them, whatever bytes they hold.
bool findFirstIn(const std::string& hostDir, const std::string& namePattern, std::uint8_t mask,
                 FindState& state, DirEntry& entry, ListingDetail detail = ListingDetail::Full);

// ---- Existing files --------------------------------------------------------
enum class AccessMode { ReadOnly, ReadWrite };
void setAccessMode(AccessMode mode);  // how the next open of an existing file is made
AccessMode accessMode();

class StreamDecoder;  // platform/streams.h

struct FileHandle {
    int fd = -1;
    // The file's length when it was opened; of a decompressed file, the length of its text
    // once its end has been read, -1 until then.
    FilePos size = -1;
    // Set: the file is a compressed stream, and every read gives the text it decompresses
    // to (platform/streams.h).
    std::shared_ptr<StreamDecoder> decoder;
};

bool openExisting(const std::string& programPath, FileHandle& file);  // obeys the access mode
bool openExistingHost(const std::string& hostPath, FileHandle& file);  // the same, by host path
// Read only whatever the access mode: a file that is only looked at (a hit's file, while
// the mode stands at read and write for an output) never needs, nor asks for, write access.
bool openForReadingHost(const std::string& hostPath, FileHandle& file);
bool openForReading(const std::string& programPath, FileHandle& file);  // the same, by C:\ path
// How the opening of a listed file went: opened; gone, or no longer a regular file;
// refused read access; no file descriptor free in the process or the host (the file is
// there: it may be opened once one is freed).
enum class OpenResult : std::uint8_t { Opened, Gone, Unreadable, NoDescriptor };
// A file of a listing, under the access mode: by name relative to the directory its
// listing holds, or by its host path when directory is null. It is looked at before the
// open, so that nothing but a regular file is ever opened, unless checked says that was
// just done (regularFileSize); and again after it, since the name may have changed hands.
OpenResult openFileIn(const HeldDirectory* directory, const std::string& name, const std::string& hostPath,
                      FileHandle& file, bool checked = false);
// The size of that file, links followed; -1 when it is not a regular file (or not there).
FilePos regularFileSize(const HeldDirectory* directory, const std::string& name, const std::string& hostPath);
// A small text file of a listed directory, whole (at most limit bytes; false when it is
// longer, not a regular file, or cannot be read).
bool readSmallFileIn(const HeldDirectory* directory, const std::string& name, const std::string& hostPath,
                     std::size_t limit, std::string& text);
// A name against a shell wildcard pattern as the host matches them (fnmatch): * and ?,
// [...] classes, \ escaping the next character; a leading period is an ordinary character.
bool wildcardMatches(const std::string& pattern, const std::string& name);
FilePos fileLength(FileHandle& file);                                  // -1 on error
bool seekFile(FileHandle& file, FilePos position);
bool readBlock(FileHandle& file, void* buffer, int count, int& got);   // false on a read error
// count bytes from position, without moving the file's position; fewer only at its end.
bool readBlockAt(FileHandle& file, void* buffer, int count, FilePos position, int& got);
bool writeBlock(FileHandle& file, const void* buffer, int count);      // false unless all written
bool closeFile(FileHandle& file);                                       // false on error
// The host's error number (errno) of this thread's last file operation above that failed;
// 0 when none has since clearFileError.
int lastFileError();
void clearFileError();

// ---- Processors ------------------------------------------------------------
// The processors this process may run on (at least 1).
int availableProcessors();
// The file descriptors this process may still open: its limit (RLIMIT_NOFILE) less those
// open now.
int descriptorsLeft();

// ---- Text output streams ---------------------------------------------------
// Lines go out with CR LF. A disk file is written through at once; a flush syncs it, so
// that a failure the file system reports late shows there. A device stream (a printer
// port) is written without blocking: a write that the device does not accept within the
// port's write time-out fails. Every call is false once a write has failed.
struct TextStream {
    int fd = -1;
    int port = 0;         // 1..7 for a printer port's device, 0 for a disk file
    bool failed = false;  // a write has failed; later writes fail too
    bool spooled = false; // fd is a print job kept in memory for the spooler (ports.h)
    std::string replaces;  // a replacing stream (below): the file it takes the place of, until commitText
};

// new: created or truncated. append: continues at the end, over a final byte 0x1A.
// An existing file without write bit, a directory or a device is refused.
bool openTextStream(const std::string& programPath, bool append, TextStream& stream);
bool openTextStreamHost(const std::string& hostPath, bool append, TextStream& stream);  // the same, by host path
// A new file that takes the place of the existing file hostPath only once it is whole: it
// is written beside it (platform/replace.h), with its mode and owner, and renamed over it
// by commitText, so that until then the file keeps every byte (it may be the very file
// the text is read from), also when a signal ends the program. A symbolic link is
// followed: the file it leads to is replaced. Refused where openTextStreamHost refuses,
// and where the directory takes no new file.
bool openReplacingTextStream(const std::string& hostPath, TextStream& stream);
// A replacing stream's file put in place of the one it replaces (false when it cannot
// be); for every other stream, whether its writes have all succeeded. Closing a replacing
// stream before this drops its file and leaves the old one as it was.
bool commitText(TextStream& stream);
// Whether two host paths name one file (the same device and inode, links followed).
bool sameFileHost(const std::string& a, const std::string& b);
// An output-only, non-blocking open of a device (host path) for printer port 1..7.
bool openDeviceStream(const std::string& hostPath, int port, TextStream& stream);
bool writeTextLine(TextStream& stream, const std::string& line);  // line, then CR LF
bool writeTextByte(TextStream& stream, std::uint8_t byte);
bool flushText(TextStream& stream);
bool closeText(TextStream& stream);

}  // namespace tvx
