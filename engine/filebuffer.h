// The buffer through which a file is read. The search session and the results viewer each
// own one, so that reading for the one never moves the other's window.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/host.h"

namespace tvx {

constexpr int FileBufferSize = 25600;
// A buffer that reads ahead asks the host for this many bytes beyond its view at a time:
// a read of 25,600 bytes costs about a quarter more per byte in the kernel than one of
// 128 KiB, and the store stays small enough to be in the processor's second-level cache
// when the fold reads what the read just wrote.
constexpr int ReadAheadBytes = 128 * 1024;

// bytes[k] holds the file's byte at offset base + k; every byte after the data read holds
// a blank, so a window running past the end of a file sees blanks.
//
// bytes is a view of FileBufferSize bytes into the buffer's store. A buffer made with
// ReadsAhead::Yes reads a plain file in blocks larger than the view, and moving the view
// on (moveToFront) then costs no copy while the store holds the bytes: the view slides
// along the store, and reads are only made when it runs past what was read. What the
// view shows is the same either way, byte for byte.
enum class ReadsAhead : std::uint8_t { No, Yes };
struct FileBuffer {
    std::uint8_t* bytes;
    FilePos base = 0;
    // A search that leaves binary files out reads a file's text up to its first NUL byte:
    // stopAtNul set, a refill blanks the buffer from the first NUL it brings, whose file
    // offset becomes nulAt (-1: none met).
    bool stopAtNul = false;
    FilePos nulAt = -1;
    // Nothing is read ahead from this file offset on (-1: no such end), for a search of
    // one range of a file; what the view needs is still read.
    FilePos readAheadEnd = -1;
    // Kept by an owner whose every write into bytes goes through readWindow, blankFrom or a
    // move within the buffer (the search session): bytes[blanksFrom..] are blanks already,
    // so a blanking stops there, and a small file costs only what it held. -1: not kept,
    // every blanking runs to the buffer's end.
    int blanksFrom = -1;

    enum KeepingBlanks { KeepsBlanks };
    explicit FileBuffer(ReadsAhead ahead = ReadsAhead::No);
    explicit FileBuffer(KeepingBlanks, ReadsAhead ahead = ReadsAhead::No);
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // The store: the view is store + (base - storeBase); store[0..storeFill) hold the
    // file's bytes from storeBase as last read, while storeValid.
    std::unique_ptr<std::uint8_t[]> store;
    int storeSize;
    bool readsAhead;
    bool storeValid = false;
    FilePos storeBase = 0;
    int storeFill = 0;
};

// Where the text read through buffer ends, as far as is known: fileSize, or for a file
// read through its decoder the length of its text once that is known (none before), or
// the first NUL byte when the reading stops there.
FilePos knownTextEnd(const FileBuffer& buffer, const FileHandle& file, FilePos fileSize);
// The bytes [from, from + count) of the buffer, just read: when the buffer stops at a NUL
// and one is among them, it and all after it become blanks, and nulAt its offset.
void stopAtFirstNul(FileBuffer& buffer, int from, int count);

// Reads the file from position into bytes[offset..], as much as there is room for (and,
// when the handle knows the file's length, no further than that); every byte after the
// data read becomes a blank. Returns the number of bytes read. With offset above 0,
// position is base + offset: the bytes before offset are the ones moveToFront kept.
int readWindow(FileBuffer& buffer, FileHandle& file, FilePos position, int offset, bool& readError);

// bytes[from..] become bytes[0..] and base moves on by from, ahead of a readWindow at
// FileBufferSize - from.
void moveToFront(FileBuffer& buffer, int from);

// bytes[offset..] become blanks (bytes before offset may hold anything: a direct write
// that ends there, followed by this call, keeps blanksFrom true).
void blankFrom(FileBuffer& buffer, int offset);

}  // namespace tvx
