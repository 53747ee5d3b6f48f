// The buffer through which a file is read. The search session and the results viewer each
// own one, so that reading for the one never moves the other's window.
#pragma once
#include <cstdint>

#include "platform/host.h"

namespace tvx {

constexpr int FileBufferSize = 25600;

// bytes[k] holds the file's byte at offset base + k; every byte after the data read holds
// a blank, so a window running past the end of a file sees blanks.
struct FileBuffer {
    std::uint8_t bytes[FileBufferSize];
    FilePos base = 0;
    // A search that leaves binary files out reads a file's text up to its first NUL byte:
    // stopAtNul set, a refill blanks the buffer from the first NUL it brings, whose file
    // offset becomes nulAt (-1: none met).
    bool stopAtNul = false;
    FilePos nulAt = -1;
    // Kept by an owner whose every write into bytes goes through readWindow, blankFrom or a
    // move within the buffer (the search session): bytes[blanksFrom..] are blanks already,
    // so a blanking stops there, and a small file costs only what it held. -1: not kept,
    // every blanking runs to the buffer's end.
    int blanksFrom = -1;
    FileBuffer();
    enum KeepingBlanks { KeepsBlanks };
    explicit FileBuffer(KeepingBlanks);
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
// data read becomes a blank. Returns the number of bytes read.
int readWindow(FileBuffer& buffer, FileHandle& file, FilePos position, int offset, bool& readError);

// bytes[offset..] become blanks (bytes before offset may hold anything: a direct write
// that ends there, followed by this call, keeps blanksFrom true).
void blankFrom(FileBuffer& buffer, int offset);

}  // namespace tvx
