#include "engine/filebuffer.h"

#include <cstdint>
#include <cstring>

namespace tvx {

FileBuffer::FileBuffer() { std::memset(bytes, 0x20, sizeof bytes); }
FileBuffer::FileBuffer(KeepingBlanks) : FileBuffer() { blanksFrom = 0; }

FilePos knownTextEnd(const FileBuffer& buffer, const FileHandle& file, FilePos fileSize) {
    FilePos end = fileSize;
    if (file.decoder) end = file.size >= 0 ? file.size : INT64_MAX;
    if (buffer.nulAt >= 0 && buffer.nulAt < end) end = buffer.nulAt;
    return end;
}

void stopAtFirstNul(FileBuffer& buffer, int from, int count) {
    if (!buffer.stopAtNul || count <= 0 || buffer.nulAt >= 0) return;
    const void* nul = std::memchr(buffer.bytes + from, 0, static_cast<std::size_t>(count));
    if (!nul) return;
    const int at = static_cast<int>(static_cast<const std::uint8_t*>(nul) - buffer.bytes);
    buffer.nulAt = buffer.base + at;
    blankFrom(buffer, at);
}

void blankFrom(FileBuffer& buffer, int offset) {
    if (offset >= FileBufferSize) {
        if (buffer.blanksFrom >= 0) buffer.blanksFrom = FileBufferSize;
        return;
    }
    const int end = buffer.blanksFrom < 0 ? FileBufferSize : buffer.blanksFrom;
    if (offset < end) std::memset(buffer.bytes + offset, 0x20, static_cast<std::size_t>(end - offset));
    if (buffer.blanksFrom >= 0) buffer.blanksFrom = offset;
}

int readWindow(FileBuffer& buffer, FileHandle& file, FilePos position, int offset, bool& readError) {
    readError = false;
    if (offset < 0) offset = 0;
    int want = FileBufferSize - offset;
    // Of a file whose length is known, only what it holds is asked for: once that has
    // come, no further read is needed to find the end.
    if (want > 0 && file.size >= 0 && file.size - position < want)
        want = position < file.size ? static_cast<int>(file.size - position) : 0;
    int total = 0;
    if (want > 0 && !readBlockAt(file, buffer.bytes + offset, want, position, total)) readError = true;
    blankFrom(buffer, offset + total);
    return total;
}

}  // namespace tvx
