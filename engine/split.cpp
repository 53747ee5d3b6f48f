#include "engine/split.h"

#include <algorithm>

#include "engine/layout.h"
#include "engine/lines.h"

namespace tvx {

namespace {

// Bytes read before and after the ones looked through: the layout's view of a byte takes in
// the few around it (a CR before an LF, a UTF-8 sequence).
constexpr int LookMargin = 2 * MaxSequenceLength;

// The first line start in [from, from + look) of the file, or from.
FilePos lineStartNear(FileHandle& file, FilePos size, FilePos from, int look) {
    const FilePos first = std::max<FilePos>(from - LookMargin, 0);
    const FilePos last = std::min<FilePos>(from + look + LookMargin, size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(last - first));
    int got = 0;
    if (bytes.empty() || !readBlockAt(file, bytes.data(), static_cast<int>(bytes.size()), first, got)) return from;
    for (FilePos p = std::max<FilePos>(from, 1); p < from + look && p < first + got; ++p) {
        const int before = static_cast<int>(p - 1 - first);
        if (layoutClass(bytes.data(), before, got) == CarriageReturn || lineFeedEndsLine(bytes.data(), before, got))
            return p;
    }
    return from;
}

}  // namespace

std::vector<FilePos> formattedRangeStarts(FileHandle& file, FilePos size, FilePos rangeBytes) {
    std::vector<FilePos> starts{0};
    if (!splitsFormatted(size, rangeBytes)) return starts;
    const int look = static_cast<int>(std::min<FilePos>(LineStartLook, rangeBytes / 2));
    for (FilePos from = rangeBytes; from < size; from += rangeBytes) starts.push_back(lineStartNear(file, size, from, look));
    return starts;
}

RangeMeeting::RangeMeeting(const std::vector<FilePos>& starts, std::int64_t range, FileHandle& file,
                           FilePos storedLength, int tabWidth, bool stopAtNul, ReadingControl& control)
    : starts_(starts), file_(file), storedLength_(storedLength), tabWidth_(tabWidth), stopAtNul_(stopAtNul),
      control_(control), buffer_(std::make_unique<FileBuffer>()), target_(range) {}

// The chain of range target from its first window, read as that range's worker reads it.
void RangeMeeting::aim(std::int64_t target) {
    target_ = target;
    looked_ = 0;
    lineEnds_ = 0;
    const FilePos start = starts_[static_cast<std::size_t>(target)];
    const std::size_t next = static_cast<std::size_t>(target) + 1;
    lookEnd_ = start + ((next < starts_.size() ? starts_[next] : storedLength_) - start) / MeetingShare;
    FileBuffer& b = *buffer_;
    b.base = chainBufferBase(start);
    b.stopAtNul = stopAtNul_;
    b.nulAt = -1;
    w_ = WindowState{};
    w_.windowStart = w_.showPos = static_cast<int>(start - b.base);
    bool error = false;
    stopAtFirstNul(b, 0, readWindow(b, file_, b.base, 0, error));
    alive_ = !error;
    if (alive_) {
        nextFormattedWindow(w_, b, file_, knownTextEnd(b, file_, storedLength_), tabWidth_, control_);
        alive_ = !w_.diskError && !w_.stopped;
    }
}

// The chain's next window.
void RangeMeeting::step() {
    if (w_.lastWindow || ++looked_ >= MeetingWindows || shownAt() >= lookEnd_) {
        alive_ = false;
        return;
    }
    FileBuffer& b = *buffer_;
    lineEnds_ += countLineEnds(b.bytes + w_.showPos, w_.nextShowPos - w_.showPos);
    w_.windowStart = w_.nextStart;
    w_.showPos = w_.nextShowPos;
    nextFormattedWindow(w_, b, file_, knownTextEnd(b, file_, storedLength_), tabWidth_, control_);
    alive_ = !w_.diskError && !w_.stopped;
}

bool RangeMeeting::meets(FilePos windowStart, FilePos showPos, FilePos linesBefore) {
    // The chain to meet is the one of the last range this window has reached the start of;
    // an earlier one, passed without a meeting, is searched through by this range's chain.
    std::int64_t reached = target_;
    while (reached + 1 < static_cast<std::int64_t>(starts_.size()) && showPos >= starts_[static_cast<std::size_t>(reached + 1)])
        ++reached;
    if (reached != target_) aim(reached);
    while (alive_ && shownAt() < showPos) step();
    if (!alive_ || shownAt() != showPos || scoredFrom() != windowStart) return false;
    handover_ = Handover{target_, showPos, linesBefore - lineEnds_};
    return true;
}

}  // namespace tvx
