// The per-file search loop: how each file is cut into windows through a FileBuffer.
#pragma once
#include <cstdint>

#include "engine/filebuffer.h"
#include "engine/search_sink.h"
#include "platform/host.h"

namespace tvx {

constexpr int StreamWindowLength = 960;
constexpr int StreamWindowStep = 880;  // consecutive Stream windows share 80 bytes
// Bytes kept before a Formatted window's display start when the buffer is refilled: the
// layout looks back at a few of them (a CR, the rest of a UTF-8 sequence).
constexpr int FormattedKeptBefore = 100;

// The number of Stream windows of a file of fileSize > 0 bytes: window k starts at 880 k,
// and the first that reaches past the file's end is its last.
constexpr std::int64_t streamWindowCount(FilePos fileSize) {
    return fileSize < StreamWindowLength - 1 ? 1 : (fileSize - (StreamWindowLength - 1)) / StreamWindowStep + 2;
}

// Window state of one file, in FileBuffer indexes.
struct WindowState {
    int windowStart = 0, windowEnd = 0;  // the range scored next, inclusive
    int showPos = 0;                     // where the window's display begins
    int nextStart = 0, nextShowPos = 0;  // the following window, set by the cutter
    bool lastWindow = false;
    bool diskError = false;
    bool stopped = false;  // the search was stopped before a read
    // With countsLines, the LF bytes before showPos are kept: those before lineMark are in
    // lineEnds, the rest are counted when asked (settleLineEnds), and by the cutters before
    // a refill moves them out of the buffer. Counted so, a window that reaches no hit costs
    // no count of its own, and the bytes are counted a refill at a time.
    bool countsLines = false;
    int lineMark = 0;
    FilePos lineEnds = 0;
};

// The LF bytes before w.showPos (the counting begun with lineMark at the first window's
// showPos), all counted into w.lineEnds.
FilePos settleLineEnds(WindowState& w, const FileBuffer& buffer);

// The window cutters: set windowEnd, nextStart, nextShowPos and the three flags, refilling
// the buffer (and moving its base) when the window would run past it. control is asked
// before each refill whether to read on. fileSize: the file's size; the text's end as the
// buffer and the file know it (knownTextEnd) may lie before it.
void nextStreamWindow(WindowState& w, FileBuffer& buffer, FileHandle& file, FilePos fileSize, ReadingControl& control);
// A Stream window whose 960 bytes are in the buffer and the text: its end and the next one's start.
inline void placeStreamWindow(WindowState& w) {
    w.windowEnd = w.windowStart + StreamWindowLength - 1;
    w.nextStart = w.windowEnd - (StreamWindowLength - StreamWindowStep - 1);
    w.nextShowPos = w.nextStart;
}
// nextStreamWindow, with the common window (in the buffer, not the last) taken inline: the
// per-file loop asks for one every 880 bytes.
inline void nextStreamWindowInline(WindowState& w, FileBuffer& buffer, FileHandle& file, FilePos fileSize,
                                   ReadingControl& control) {
    if (FileBufferSize - w.windowStart < StreamWindowLength ||
        buffer.base + w.windowStart + (StreamWindowLength - 1) > knownTextEnd(buffer, file, fileSize)) {
        nextStreamWindow(w, buffer, file, fileSize, control);
        return;
    }
    w.stopped = w.diskError = w.lastWindow = false;
    placeStreamWindow(w);
}
void nextFormattedWindow(WindowState& w, FileBuffer& buffer, FileHandle& file, FilePos fileSize, int tabWidth,
                         ReadingControl& control);

}  // namespace tvx
