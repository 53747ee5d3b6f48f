#include "engine/filebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tvx {

namespace {

int viewAt(const FileBuffer& buffer) { return static_cast<int>(buffer.bytes - buffer.store.get()); }

// The view comes to show other bytes of the store than those blanksFrom speaks of: none
// are known to be blanks.
void forgetBlanks(FileBuffer& buffer) {
    if (buffer.blanksFrom >= 0) buffer.blanksFrom = FileBufferSize;
}

// The bytes of the view from offset that the store holds, reading on from its end when
// the view needs more (want bytes from position): a block as large as the store's room
// allows, up to the file's length and the read-ahead end. A failed read is an error only
// when it leaves the view short. Returns the bytes of the view from offset that are the
// file's.
int readAhead(FileBuffer& b, FileHandle& file, FilePos position, int want, bool& readError) {
    if (b.storeBase + b.storeFill < position + want) {
        if (b.storeSize - b.storeFill < ReadAheadBytes) {
            // What the store holds from the view on goes to its front.
            const int at = viewAt(b);
            std::memmove(b.store.get(), b.bytes, static_cast<std::size_t>(b.storeFill - at));
            b.storeBase += at;
            b.storeFill -= at;
            b.bytes = b.store.get();
            forgetBlanks(b);
        }
        const FilePos from = b.storeBase + b.storeFill;
        FilePos until = b.storeBase + b.storeSize;
        if (file.size >= 0) until = std::min(until, file.size);
        if (b.readAheadEnd >= 0) until = std::min(until, std::max(b.readAheadEnd, position + want));
        int got = 0;
        const bool read = until <= from || readBlockAt(file, b.store.get() + b.storeFill, static_cast<int>(until - from), from, got);
        b.storeFill += got;
        if (!read && b.storeBase + b.storeFill < position + want) readError = true;
    }
    return static_cast<int>(std::clamp<FilePos>(b.storeBase + b.storeFill - position, 0, want));
}

}  // namespace

FileBuffer::FileBuffer(ReadsAhead ahead)
    : storeSize(ahead == ReadsAhead::Yes ? FileBufferSize + ReadAheadBytes : FileBufferSize),
      readsAhead(ahead == ReadsAhead::Yes) {
    store.reset(new std::uint8_t[static_cast<std::size_t>(storeSize)]);
    bytes = store.get();
    std::memset(bytes, 0x20, FileBufferSize);
}

FileBuffer::FileBuffer(KeepingBlanks, ReadsAhead ahead) : FileBuffer(ahead) { blanksFrom = 0; }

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
        forgetBlanks(buffer);
        return;
    }
    const int end = buffer.blanksFrom < 0 ? FileBufferSize : buffer.blanksFrom;
    if (offset < end) std::memset(buffer.bytes + offset, 0x20, static_cast<std::size_t>(end - offset));
    if (buffer.blanksFrom >= 0) buffer.blanksFrom = offset;
    // The store holds the file's bytes only up to the blanks.
    if (buffer.storeValid) buffer.storeFill = std::min(buffer.storeFill, viewAt(buffer) + offset);
}

void moveToFront(FileBuffer& buffer, int from) {
    buffer.base += from;
    const int at = viewAt(buffer) + from;
    if (buffer.storeValid && at + FileBufferSize <= buffer.storeSize) {
        buffer.bytes += from;
        forgetBlanks(buffer);
        return;
    }
    // A view at the store's front moved within itself keeps its blanks where they were
    // (the bytes moved onto them are blanks too); any other move brings other bytes in.
    if (buffer.storeValid || viewAt(buffer) != 0) forgetBlanks(buffer);
    // The view's bytes from, and what the store holds after them, go to the store's front.
    const int end = buffer.storeValid ? std::max(buffer.storeFill, viewAt(buffer) + FileBufferSize) : viewAt(buffer) + FileBufferSize;
    std::memmove(buffer.store.get(), buffer.store.get() + at, static_cast<std::size_t>(end - at));
    buffer.bytes = buffer.store.get();
    if (buffer.storeValid) {
        buffer.storeBase += at;
        buffer.storeFill = std::max(0, buffer.storeFill - at);
    }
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
    // A decoder's text is read as it is asked for; a first block only as far as the view,
    // so that a file left out by its first block is read no further.
    const bool ahead = buffer.readsAhead && !file.decoder && offset > 0 && buffer.storeValid &&
                       position == buffer.storeBase + viewAt(buffer) + offset &&
                       buffer.storeFill >= viewAt(buffer) + offset;
    if (ahead) {
        if (want > 0) total = readAhead(buffer, file, position, want, readError);
    } else {
        if (offset == 0 && buffer.bytes != buffer.store.get()) {
            buffer.bytes = buffer.store.get();
            forgetBlanks(buffer);
        }
        if (want > 0 && !readBlockAt(file, buffer.bytes + offset, want, position, total)) readError = true;
        buffer.storeValid = buffer.readsAhead && !file.decoder && offset == 0 && !readError;
        buffer.storeBase = position;
        buffer.storeFill = total;
    }
    blankFrom(buffer, offset + total);
    return total;
}

}  // namespace tvx
