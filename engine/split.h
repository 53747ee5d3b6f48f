// A big file searched in Formatted windows by several workers at once.
//
// Formatted windows follow one another: each window's two starts, where its display begins
// (showPos) and where its scoring begins (windowStart), come from the layout of the window
// before. The file is still cut into ranges, each searched by a worker of its own: the first
// from the file's first byte, every later one from a line start near its share's first byte,
// as if a window began there. The later chains are guesses. The chain of the first range is
// the true one, and it hands the file over to the next range's chain at the first window the
// two have in common; up to there the earlier range's worker goes on past its range's end.
// The chain it hands over to is then the true one, and so on. Where the two do not meet in
// the later chain's first windows (MeetingWindows of them, in the first 1 / MeetingShare of
// its range), the earlier worker goes on through that range, whose guess is dropped, and
// looks for a meeting in the range after it.
//
// Why one window in common is enough. A window's display start fixes the twelve rows it lays
// out: the layout from a byte depends only on the bytes from there on and the few before it
// that a CR or a UTF-8 sequence needs, never on the window before, and a refill keeps every
// byte the layout looks at in the buffer, wherever the buffer began. The rows fix the
// window's end and the next window's two starts; the scoring start, with the rows, fixes the
// bytes scored. So when two chains have a window with the same two starts, that window is
// the same in both, and so are the next window's starts, and by induction every later
// window: from there on the chains are one. (Two windows with the same display start and
// different scoring starts are followed by the same window: the chains meet one later.)
//
// Why line starts. The layout starts afresh after every line end (a CR, or an LF that does
// not follow one), so a window that lays out across a line start has, from there on, the
// rows of a layout begun at it, and its next display start is one of those rows' starts. Two
// chains over the same lines differ only in which rows their windows take: a window steps 11
// rows, or 9 or 10 where it ends at a sentence end, and in most text the sentence ends soon
// bring both onto the same row. Where every window steps alike (no sentence end on rows 10
// to 12, or one on every row 12), chains that begin a number of rows apart that 11 does not
// divide never meet, and the file is searched range after range by one worker.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filebuffer.h"
#include "engine/search_loop.h"
#include "engine/search_sink.h"
#include "platform/host.h"

namespace tvx {

// A file is split when it holds RangesAtLeast shares of a worker (SearchOptions::rangeBytes).
constexpr FilePos RangesAtLeast = 4;
constexpr int LineStartLook = 4096;  // bytes of a share looked through for a line start
constexpr int MeetingWindows = 1024;   // windows of a later chain compared with the one before
constexpr FilePos MeetingShare = 4;    // within this part of its range (its first quarter)

constexpr bool splitsFormatted(FilePos size, FilePos rangeBytes) {
    return rangeBytes > 0 && size >= RangesAtLeast * rangeBytes;
}

// The starts of a file's ranges: 0, then for each later share of rangeBytes the first line
// start among its first bytes (LineStartLook of them, at most half the share), or the share's
// first byte when none is there. Read through file into a buffer of its own; a read that
// fails leaves the shares' first bytes (the workers meet the failure themselves).
std::vector<FilePos> formattedRangeStarts(FileHandle& file, FilePos size, FilePos rangeBytes);

// Where the buffer of a chain that begins at start begins: bytes kept before it, as a refill keeps.
constexpr FilePos chainBufferBase(FilePos start) { return start > FormattedKeptBefore ? start - FormattedKeptBefore : 0; }

// Where a range's chain hands the file over to a later range's.
struct Handover {
    std::int64_t range = -1;  // the range whose chain goes on from there; -1: none yet
    FilePos at = 0;           // the display start of the first window in common
    FilePos lineEnds = 0;     // the LF bytes from the handing range's start to the later range's
};

// The later chains as the worker of one range meets them: each is laid out again here, window
// by window, just as that range's worker lays it out, and compared with this range's.
class RangeMeeting {
public:
    RangeMeeting(const std::vector<FilePos>& starts, std::int64_t range, FileHandle& file, FilePos storedLength,
                 int tabWidth, bool stopAtNul, ReadingControl& control);
    // This range's chain's next window, by its two starts (file positions), with the LF bytes
    // from the range's start to its display start: true when it is a window of a later
    // range's chain, which goes on from it (handover()).
    bool meets(FilePos windowStart, FilePos showPos, FilePos linesBefore);
    const Handover& handover() const { return handover_; }

private:
    void aim(std::int64_t target);
    void step();
    FilePos shownAt() const { return buffer_->base + w_.showPos; }
    FilePos scoredFrom() const { return buffer_->base + w_.windowStart; }

    const std::vector<FilePos>& starts_;
    FileHandle& file_;
    FilePos storedLength_;
    int tabWidth_;
    bool stopAtNul_;
    ReadingControl& control_;
    std::unique_ptr<FileBuffer> buffer_;
    WindowState w_;
    std::int64_t target_;   // the range whose chain is laid out here
    bool alive_ = false;    // it may still meet this range's
    int looked_ = 0;        // its windows laid out
    FilePos lookEnd_ = 0;   // a meeting is looked for before here
    FilePos lineEnds_ = 0;  // the LF bytes from its start to its window's display start
    Handover handover_;
};

}  // namespace tvx
