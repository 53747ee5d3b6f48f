#include "engine/strongest.h"

#include "engine/lines.h"

namespace tvx {

StrongestMatch strongestMatch(const MatchWindow& w, const std::uint8_t* bytes, int length) {
    const int threshold = highlightThreshold(FlagLevel::Strong, w);
    StrongestMatch best;
    int bestCount = 0, count = 0, first = -1, lineEnds = 0;
    if (length > WindowCells) length = WindowCells;
    for (int k = 0; k <= length; ++k) {
        if (k == length || bytes[k] == LineFeed) {
            // Strictly more: of equal lines the first stays.
            if (count > bestCount) {
                bestCount = count;
                best = {first, lineEnds};
            }
            count = 0;
            first = -1;
            ++lineEnds;
            continue;
        }
        if (w.levels[k] > threshold) {
            if (first < 0) first = k;
            ++count;
        }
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
