// The buffer through which a file is read, shared by the search loop and the results viewer.
#pragma once
#include <cstdint>

#include "platform/host.h"

namespace tvx {

constexpr int FileBufferSize = 25600;

// FileBuffer[k] holds the file's byte at offset bufferBase + k; every byte after the data
// read holds a blank, so a window running past the end of a file sees blanks.
extern std::uint8_t FileBuffer[FileBufferSize];
extern FilePos bufferBase;

}  // namespace tvx
