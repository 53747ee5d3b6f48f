#include "engine/strongest.h"

#include <cstring>

#include "engine/lines.h"

namespace tvx {

StrongestMatch strongestMatch(const MatchWindow& w, const std::uint8_t* bytes, int length) {
    const int threshold = highlightThreshold(FlagLevel::Strong, w);
    if (length > WindowCells) length = WindowCells;
    // Line by line, from one LF to the next: the strong letters of a line are counted in
    // one pass the compiler makes wide; only the best line is looked through for its first.
    int bestCount = 0, bestStart = 0, bestLineEnds = 0;
    for (int start = 0, lineEnds = 0; start <= length; ++lineEnds) {
        const void* lf = std::memchr(bytes + start, LineFeed, static_cast<std::size_t>(length - start));
        const int end = lf ? static_cast<int>(static_cast<const std::uint8_t*>(lf) - bytes) : length;
        int count = 0;
        for (int k = start; k < end; ++k) count += w.levels[k] > threshold ? 1 : 0;
        // Strictly more: of equal lines the first stays.
        if (count > bestCount) {
            bestCount = count;
            bestStart = start;
            bestLineEnds = lineEnds;
        }
        start = end + 1;
    }
    StrongestMatch best;
    if (bestCount > 0) {
        int first = bestStart;
        while (w.levels[first] <= threshold) ++first;
        best = {first, bestLineEnds};
    }
    return best;
}

std::vector<std::pair<int, int>> markedRuns(const MatchWindow& w, int first, int last, int threshold) {
    std::vector<std::pair<int, int>> runs;
    for (int k = first; k <= last; ++k) {
        if (w.levels[k] <= threshold) continue;
        int end = k + 1;
        while (end <= last && w.levels[end] > threshold) ++end;
        runs.emplace_back(k, end);
        k = end;
    }
    return runs;
}

}  // namespace tvx
