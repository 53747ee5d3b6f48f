#include "engine/hitlist.h"

#include <utility>

namespace tvx {

void clearHitList(HitList& hitList) {
    for (Hit& h : hitList.hits) {
        h.score = 0;
        h.fileName.clear();
        h.hostPath.clear();
        h.viewPos = 0;
        h.windowLine = 1;
        h.matchOffset = 0;
        h.matchLine = 1;
        h.bestOffset = 0;
        h.bestLine = 1;
        h.scoredStart = 0;
        h.scoredLength = 0;
        h.markStart = -1;
        h.markEnd = -1;
        h.viewLinePos = 0;
        h.viewLine = 0;
    }
    hitList.minScore = 0;
    hitList.minSlot = 1;
    hitList.hitCount = 0;
    hitList.currentItem = -1;
}

Hit& addHit(HitList& hitList, std::int16_t score, const std::string& fileName, const std::string& hostPath,
            FilePos position) {
    Hit& h = hitList.hits[hitList.minSlot];
    h.score = score;
    h.fileName = fileName;
    h.hostPath = hostPath;
    h.viewPos = position;
    h.viewLinePos = position;
    h.viewLine = 0;

    // Strictly lower, so of equal minima the lowest-numbered slot is the next to go.
    int slot = 1;
    for (int k = 2; k <= MaxHits; ++k)
        if (hitList.hits[k].score < hitList.hits[slot].score) slot = k;
    hitList.minSlot = static_cast<std::int16_t>(slot);
    hitList.minScore = hitList.hits[slot].score;
    return h;
}

void sortHits(HitList& hitList) {
    int count = MaxHits;
    for (int k = 1; k <= MaxHits; ++k)
        if (hitList.hits[k].score == 0) {
            count = k - 1;
            break;
        }
    hitList.hitCount = static_cast<std::int16_t>(count);

    for (int k = 1; k < count; ++k) {
        int best = k;
        for (int j = k + 1; j <= count; ++j)
            if (hitList.hits[j].score > hitList.hits[best].score) best = j;
        if (best == k) continue;
        Hit& a = hitList.hits[k];
        Hit& b = hitList.hits[best];
        std::swap(a.score, b.score);
        std::swap(a.fileName, b.fileName);
        std::swap(a.hostPath, b.hostPath);
        std::swap(a.viewPos, b.viewPos);
        std::swap(a.windowLine, b.windowLine);
        std::swap(a.matchOffset, b.matchOffset);
        std::swap(a.matchLine, b.matchLine);
        std::swap(a.bestOffset, b.bestOffset);
        std::swap(a.bestLine, b.bestLine);
        std::swap(a.scoredStart, b.scoredStart);
        std::swap(a.scoredLength, b.scoredLength);
        std::swap(a.viewLinePos, b.viewLinePos);
        std::swap(a.viewLine, b.viewLine);
    }
}

}  // namespace tvx
