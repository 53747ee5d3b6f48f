// Updating a program file that may be running, and writing a small file of the user's.
// Linux refuses to open a running executable for writing, and an in-place write that
// stops midway leaves a damaged program, so a file is updated by writing a whole new copy
// beside it and renaming it over the old one.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/host.h"

namespace tvx {

// Opens an existing file for an update by replaceFileRange. Under the read-and-write
// access mode it refuses exactly what openExisting refuses there (not a regular file, no
// write bit, no write permission), but the handle itself only reads, so a running program
// file can be opened. Under the read-only access mode it is openExisting.
bool openForUpdate(const HostPath& hostPath, FileHandle& file);

// The file with count bytes from position base replaced by data: the same bytes an
// in-place write at base would leave. The new copy keeps the permission bits (and owner
// where allowed), is flushed to disk and renamed over the file; a symbolic link is
// followed and the file it names is replaced. On any failure the file stays as it was.
bool replaceFileRange(const HostPath& hostPath, FilePos base, const void* data, int count);

// A file written piece by piece in place of another: a new, empty copy beside target (an
// absolute path, its symbolic links followed), named .NAME.XXXXXX, with the mode (and
// the owner where allowed) given; removeUnfinishedCopy knows it until putCopyInPlace or
// dropCopy. -1 when it cannot be made. One copy at a time.
int createCopyBeside(const HostPath& target, mode_t mode, uid_t owner, gid_t group);
// The copy flushed to disk and renamed over target, the directory flushed after; the
// descriptor stays open. On failure the copy is dropped and target stays as it was.
bool putCopyInPlace(int fd, const HostPath& target);
// The copy removed, target as it was; the descriptor is the caller's to close.
void dropCopy();

// Removes the new copy (.NAME.XXXXXX beside the file) while replaceFileRange or a
// createCopyBeside has one that is not yet renamed over the file. Async-signal-safe (one unlink of a name prepared
// before the copy was made): for the signal handlers that end the program.
void removeUnfinishedCopy();

// Tests: called once the new copy exists and is known to removeUnfinishedCopy, before
// anything is written to it; nullptr for none.
void setCopyCreatedHook(void (*hook)());

// Whether replaceFileRange can replace the file for this user: the file (a symbolic link
// followed) and its directory have a write bit, and access(W_OK) lets this user write
// them. Without the file it is false.
bool mayReplaceFile(const HostPath& hostPath);

// Whether the program file (a symbolic link followed) is this user's own to change: it
// belongs to the effective user and lies outside the places where packages and the
// administrator install programs (isInstalledPlace). False without the file.
bool isUsersOwnProgramFile(const HostPath& hostPath);
// An absolute host path, links resolved, in /usr or /opt (or below them).
bool isInstalledPlace(const HostPath& hostPath);

// A new file at hostPath (absolute) holding the count bytes of data, written the same way
// as a replacement: a new file beside it, flushed to disk and renamed over whatever is
// there. Missing directories above it are made first, for this user alone (0700); the
// file gets the usual 0666 less the umask. On failure no file changes.
bool writeNewFile(const HostPath& hostPath, const void* data, int count);

}  // namespace tvx
