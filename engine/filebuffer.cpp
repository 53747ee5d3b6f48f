#include "engine/filebuffer.h"

#include <cstring>

namespace tvx {

std::uint8_t FileBuffer[FileBufferSize];
FilePos bufferBase = 0;

namespace {
struct BlankFileBuffer {
    BlankFileBuffer() { std::memset(FileBuffer, 0x20, sizeof FileBuffer); }
} blankFileBuffer;
}  // namespace

}  // namespace tvx
