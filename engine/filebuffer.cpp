#include "engine/filebuffer.h"

#include <cstring>

namespace tvx {

FileBuffer::FileBuffer() { std::memset(bytes, 0x20, sizeof bytes); }

void blankFrom(FileBuffer& buffer, int offset) {
    if (offset < FileBufferSize) std::memset(buffer.bytes + offset, 0x20, FileBufferSize - offset);
}

int readWindow(FileBuffer& buffer, FileHandle& file, FilePos position, int offset, bool& readError) {
    readError = false;
    if (offset < 0) offset = 0;
    int room = FileBufferSize - offset;
    int total = 0;
    if (room > 0) {
        if (!seekFile(file, position)) {
            readError = true;
        } else {
            // A regular file delivers all it has in one read; keep asking until it has no more.
            while (total < room) {
                int got = 0;
                if (!readBlock(file, buffer.bytes + offset + total, room - total, got)) {
                    readError = true;
                    break;
                }
                if (got <= 0) break;
                total += got;
            }
        }
    }
    blankFrom(buffer, offset + total);
    return total;
}

}  // namespace tvx
