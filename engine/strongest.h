// The line of a window that matters to its reader: the one holding the most letters that
// the viewer flags as strong matches, the first of equal ones. An editor is sent there,
// and the batch tool's lines give it, rather than the window's first matched byte, which
// is often a stray weak letter some lines before the match.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/match.h"

namespace tvx {

struct StrongestMatch {
    int index = 0;     // the window byte of that line's first strong letter (0 when none)
    int lineEnds = 0;  // the LF bytes before it in the window
};

// w holds the levels of a marked scoreWindow of the fold of bytes[0..length-1]; lines end
// at LF. The letters counted are those above the threshold of "Flag only strong matches",
// so when no match is above the medium strength, every matched letter counts.
StrongestMatch strongestMatch(const MatchWindow& w, const std::uint8_t* bytes, int length);

// The runs of window bytes first..last (inclusive) whose level is above threshold, as
// [start, end) pairs of window indexes, in order.
std::vector<std::pair<int, int>> markedRuns(const MatchWindow& w, int first, int last, int threshold);

}  // namespace tvx
