// Compressed files read as the text they hold: a file opened with startDecoding gives, to
// every read of host.h (readBlockAt, readBlock, seekFile, fileLength), the bytes its stream
// decompresses to, at the positions of that text. The stream is decompressed front to back
// as it is read; a read behind what was decompressed starts again from the beginning.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace tvx {

enum class Compression : std::uint8_t { None, Gzip, Bzip2, Xz, Lzma, Zstd };

// By the name's ending, letter case ignored: .gz (and .tgz), .bz2, .xz, .lzma, .zst.
Compression compressionOfName(std::string_view name);

// How far a decompressed stream has been read.
enum class StreamState : std::uint8_t {
    Reading,
    Ended,      // its end was reached as it should be
    Damaged,    // it ended early (truncated) or held what is no stream: its text stops there
    OverLimit,  // it expanded past expansionLimit: its text stops there
};

// A stream is read no further than this many bytes of text: 64 times its stored size,
// and at least 1 GiB, so a small file that expands without end (a decompression bomb)
// costs a bounded time.
constexpr FilePos MinExpansionLimit = FilePos{1} << 30;
constexpr FilePos ExpansionFactor = 64;
FilePos expansionLimit(FilePos storedSize);

// Makes an opened file read as the text its stream decompresses to; its size becomes -1
// until the end of that text is reached. False, and the file left as it was, when kind is
// None or no decoder could be set up.
bool startDecoding(FileHandle& file, Compression kind);
// Opened for reading by host path, then decompressed as kind says (None: as it is).
bool openForReadingAs(const std::string& hostPath, Compression kind, FileHandle& file);

StreamState streamState(const FileHandle& file);  // Reading for a plain file
// Of a decompressed file: the stored file's own size, and the stored bytes its reading has
// used so far (what a progress display follows). Of a plain file: its size, and 0.
FilePos storedSize(const FileHandle& file);
FilePos storedBytesUsed(const FileHandle& file);

// The reads of host.h on a decompressed file. position -1: at the file's own position,
// which moves on; else from position, which leaves it where it was. False on an error of
// the stored file's reading (a damaged stream is no error: its text just ends).
bool readDecoded(FileHandle& file, void* buffer, int count, FilePos position, int& got);
bool seekDecoded(FileHandle& file, FilePos position);
FilePos decodedLength(FileHandle& file);  // the whole text read through; -1 on an error

}  // namespace tvx
