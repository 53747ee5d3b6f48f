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
    FileBuffer();
};

// Reads the file from position into bytes[offset..], as much as there is room for (and,
// when the handle knows the file's length, no further than that); every byte after the
// data read becomes a blank. Returns the number of bytes read.
int readWindow(FileBuffer& buffer, FileHandle& file, FilePos position, int offset, bool& readError);

// bytes[offset..] become blanks.
void blankFrom(FileBuffer& buffer, int offset);

}  // namespace tvx
