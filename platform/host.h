// Host file services in the program's own terms: existing files opened under one access
// mode, and text output streams to files and devices. With the paths (paths.h), the
// listing (listing.h) and the processors (processors.h) it makes the host's file and
// device services; this is the only layer that calls POSIX.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/listing.h"
#include "platform/paths.h"
#include "platform/processors.h"

namespace tvx {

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

bool openExisting(const HostPath& hostPath, FileHandle& file);  // obeys the access mode
// Read only whatever the access mode: a file that is only looked at (a hit's file, while
// the mode stands at read and write for an output) never needs, nor asks for, write access.
bool openForReading(const HostPath& hostPath, FileHandle& file);
// How the opening of a listed file went: opened; gone, or no longer a regular file;
// refused read access; no file descriptor free in the process or the host (the file is
// there: it may be opened once one is freed).
enum class OpenResult : std::uint8_t { Opened, Gone, Unreadable, NoDescriptor };
// What is known of a listed file before it is opened. Unknown: it is looked at first.
// RegularNow: regularFileSize has just found it a regular file (links followed).
// ListedRegular: its listing found a regular file and no link (listedRegular below), and it
// is opened without following a link: a link put in its place is refused, and what else
// could take its name unprivileged (a FIFO, a socket) the non-blocking open refuses or
// opens without effect, and the look after the open turns away.
enum class KnownFile : std::uint8_t { Unknown, RegularNow, ListedRegular };
// A file of a listing, under the access mode: by name relative to the directory its
// listing holds, or by its host path when directory is null. It is looked at before the
// open, so that nothing but a regular file is ever opened, unless known says enough (under
// read and write access it is looked at always, for its write bit); and again after it,
// since the name may have changed hands.
OpenResult openFileIn(const HeldDirectory* directory, const std::string& name, const HostPath& hostPath,
                      FileHandle& file, KnownFile known = KnownFile::Unknown);
// What a listing entry says of its file: a regular file and no link (ListedRegular), else nothing.
inline KnownFile listedRegular(const DirEntry& entry) {
    return (entry.attr & AttrArchive) != 0 && (entry.attr & AttrDirectory) == 0 && !entry.link ? KnownFile::ListedRegular
                                                                                              : KnownFile::Unknown;
}
// The size of that file, links followed; -1 when it is not a regular file (or not there).
FilePos regularFileSize(const HeldDirectory* directory, const std::string& name, const HostPath& hostPath);
// A small text file of a listed directory, whole (at most limit bytes; false when it is
// longer, not a regular file, or cannot be read).
bool readSmallFileIn(const HeldDirectory* directory, const std::string& name, const HostPath& hostPath,
                     std::size_t limit, std::string& text);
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
    HostPath replaces;  // a replacing stream (below): the file it takes the place of, until commitText
};

// new: created or truncated. append: continues at the end, over a final byte 0x1A.
// An existing file without write bit, a directory or a device is refused.
bool openTextStream(const HostPath& hostPath, bool append, TextStream& stream);
// A new file that takes the place of the existing file hostPath only once it is whole: it
// is written beside it (platform/replace.h), with its mode and owner, and renamed over it
// by commitText, so that until then the file keeps every byte (it may be the very file
// the text is read from), also when a signal ends the program. A symbolic link is
// followed: the file it leads to is replaced. Refused where openTextStream refuses,
// and where the directory takes no new file.
bool openReplacingTextStream(const HostPath& hostPath, TextStream& stream);
// A replacing stream's file put in place of the one it replaces (false when it cannot
// be); for every other stream, whether its writes have all succeeded. Closing a replacing
// stream before this drops its file and leaves the old one as it was.
bool commitText(TextStream& stream);
// Whether two host paths name one file (the same device and inode, links followed).
bool sameFile(const HostPath& a, const HostPath& b);
// An output-only, non-blocking open of a device (host path) for printer port 1..7.
bool openDeviceStream(const HostPath& hostPath, int port, TextStream& stream);
bool writeTextLine(TextStream& stream, const std::string& line);  // line, then CR LF
bool writeTextByte(TextStream& stream, std::uint8_t byte);
bool flushText(TextStream& stream);
bool closeText(TextStream& stream);

}  // namespace tvx
